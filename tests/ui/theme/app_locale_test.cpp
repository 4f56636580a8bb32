/*
 * Checks how the language choice is read from the stored preferences, combined with the platform's
 * locale and boiled down to the English flag that AppLocale::isEn() reports. The tests drive the
 * AppLocale singleton through the fixture's prefs and platformLocale: they set a starting choice,
 * change the stored text or the platform locale, then call load(), setLanguage() or
 * syncWithPlatform(). The singleton is shared state, so the rows of both tables set their own
 * starting choice before acting. The last test follows the flag into the shared words of trPair()
 * and L10n.
 */
#include "app/ui/theme/app_locale.h"

#include "app/ui/theme/l10n.h"
#include "app/common/tr.h"
#include "tests/ui/ui_fixture.h"

#include <QSignalSpy>

namespace {

const QString kKey = QStringLiteral("app_language");

using AppLocaleTest = UiFixture;

TEST_F(AppLocaleTest, LoadReadsChoiceAndPlatformLanguage)
{
    struct Case {
        const char *name;
        // nullopt leaves the key out of the store, which is a different case from a stored empty
        // string.
        std::optional<QString> stored;
        std::optional<QLocale> platform;
        AppLanguage language;
        bool english;
        bool readFails = false;
    };
    // An explicit "en" or "zh" wins over the platform. Under System a Chinese locale of either
    // script gives Chinese and another real locale gives English, so ja_JP is English; with no
    // locale, or the C locale, the result is Chinese.
    const std::vector<Case> cases{
        {"en ignores a Chinese platform", QStringLiteral("en"), QLocale(QStringLiteral("zh_CN")), AppLanguage::En,
         true},
        {"zh ignores an English platform", QStringLiteral("zh"), QLocale(QStringLiteral("en_US")), AppLanguage::Zh,
         false},
        {"unknown text follows system", QStringLiteral("fr"), QLocale(QStringLiteral("en_US")), AppLanguage::System,
         true},
        {"empty text follows system", QStringLiteral(""), QLocale(QStringLiteral("zh_TW")), AppLanguage::System, false},
        {"no value follows system", std::nullopt, QLocale(QStringLiteral("zh_Hans_CN")), AppLanguage::System, false},
        {"traditional script", QStringLiteral("system"), QLocale(QStringLiteral("zh_Hant_HK")), AppLanguage::System,
         false},
        {"japanese", QStringLiteral("system"), QLocale(QStringLiteral("ja_JP")), AppLanguage::System, true},
        {"french", QStringLiteral("system"), QLocale(QStringLiteral("fr_FR")), AppLanguage::System, true},
        {"no platform locale", QStringLiteral("system"), std::nullopt, AppLanguage::System, false},
        {"C locale counts as none", QStringLiteral("system"), QLocale::c(), AppLanguage::System, false},
        {"failed read follows system", QStringLiteral("zh"), QLocale(QStringLiteral("en_GB")), AppLanguage::System,
         true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from Zh makes the rows that expect En or System fail if load() leaves the old
        // value in place.
        AppLocale::instance().setValue(AppLanguage::Zh);
        prefs.values.clear();
        if (c.stored)
            prefs.values.insert(kKey, *c.stored);
        // In the failed-read row "zh" is stored, yet System and English are expected: the choice
        // falls back and en_GB then decides the flag.
        prefs.failReads = c.readFails;
        platformLocale = c.platform;

        AppLocale::instance().load();

        EXPECT_EQ(AppLocale::instance().value(), c.language);
        EXPECT_EQ(AppLocale::isEn(), c.english);
    }
}

TEST_F(AppLocaleTest, SyncWithPlatformPrefersGivenLocaleAndNotifiesNobody)
{
    AppLocale::instance().setValue(AppLanguage::System);
    platformLocale = QLocale(QStringLiteral("zh_CN"));
    QSignalSpy spy(&AppLocale::instance(), &ValueNotifierBase::changed);

    // The argument outranks platformLocale, which still says zh_CN; the call without an argument
    // goes back to zh_CN and clears the flag again.
    AppLocale::instance().syncWithPlatform(QLocale(QStringLiteral("en_GB")));
    EXPECT_TRUE(AppLocale::isEn());
    AppLocale::instance().syncWithPlatform();
    EXPECT_FALSE(AppLocale::isEn());
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(AppLocaleTest, SetLanguageNotifiesOnceAndStoresText)
{
    struct Case {
        AppLanguage from;
        AppLanguage to;
        QString stored;
        bool english;
    };
    platformLocale = QLocale(QStringLiteral("en_US"));
    // The rows with equal from and to still expect one notification, since choosing a language
    // announces itself even when the choice stays the same.
    const std::vector<Case> cases{
        {AppLanguage::Zh, AppLanguage::En, QStringLiteral("en"), true},
        {AppLanguage::En, AppLanguage::En, QStringLiteral("en"), true},
        {AppLanguage::En, AppLanguage::Zh, QStringLiteral("zh"), false},
        {AppLanguage::Zh, AppLanguage::System, QStringLiteral("system"), true},
        {AppLanguage::System, AppLanguage::System, QStringLiteral("system"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        AppLocale::instance().setValue(c.from);
        // Both set-up calls come before the spy exists, so the count covers setLanguage() alone.
        AppLocale::instance().syncWithPlatform();
        prefs.values.clear();
        QSignalSpy spy(&AppLocale::instance(), &ValueNotifierBase::changed);

        AppLocale::instance().setLanguage(c.to);

        EXPECT_EQ(spy.count(), 1);
        EXPECT_EQ(AppLocale::isEn(), c.english);
        // value() gives an empty string for a missing key, so a skipped write fails here too.
        EXPECT_EQ(prefs.values.value(kKey), c.stored);
    }
}

TEST_F(AppLocaleTest, ChoosingSystemAgainRereadsPlatformLanguage)
{
    platformLocale = QLocale(QStringLiteral("zh_CN"));
    AppLocale::instance().setLanguage(AppLanguage::System);
    ASSERT_FALSE(AppLocale::isEn());

    platformLocale = QLocale(QStringLiteral("en_US"));
    // The choice is System both times; what moves the flag is the new platform locale read by the
    // second call.
    AppLocale::instance().setLanguage(AppLanguage::System);
    EXPECT_TRUE(AppLocale::isEn());
}

TEST_F(AppLocaleTest, FailedWriteStillAppliesLanguage)
{
    // A store that refuses the write must not stop the choice from taking effect in memory.
    prefs.failWrites = true;
    AppLocale::instance().setLanguage(AppLanguage::En);
    EXPECT_EQ(AppLocale::instance().value(), AppLanguage::En);
    EXPECT_TRUE(AppLocale::isEn());
}

TEST_F(AppLocaleTest, MaterialLocaleFollowsExplicitChoiceOnly)
{
    AppLocale::instance().setValue(AppLanguage::En);
    EXPECT_EQ(AppLocale::instance().materialLocale()->language(), QLocale::English);
    AppLocale::instance().setValue(AppLanguage::Zh);
    EXPECT_EQ(AppLocale::instance().materialLocale()->language(), QLocale::Chinese);
    // System gives an empty optional, not the language it resolves to.
    AppLocale::instance().setValue(AppLanguage::System);
    EXPECT_FALSE(AppLocale::instance().materialLocale().has_value());
}

TEST_F(AppLocaleTest, TrPairAndSharedWordsFollowTheFlag)
{
    AppLocale::instance().setLanguage(AppLanguage::Zh);
    EXPECT_EQ(trPair(QStringLiteral("中"), QString()), QStringLiteral("中"));
    EXPECT_EQ(L10n::deleteWord(), QStringLiteral("删除"));
    EXPECT_EQ(L10n::langSystem(), QStringLiteral("跟随系统"));

    AppLocale::instance().setLanguage(AppLanguage::En);
    // The second string is returned as it is, even when empty; there is no falling back to the
    // Chinese one.
    EXPECT_EQ(trPair(QStringLiteral("中"), QString()), QString());
    EXPECT_EQ(L10n::deleteWord(), QStringLiteral("Delete"));
    EXPECT_EQ(L10n::langSystem(), QStringLiteral("System"));
}

} // namespace
