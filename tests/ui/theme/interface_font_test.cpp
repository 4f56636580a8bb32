/*
 * Checks how the interface font is put together so that Chinese text has a suitable face.
 * hanLanguage() turns a locale into the language whose Han glyph forms are wanted, families()
 * turns a desktop family, that language and an English flag into a family list, and apply() sets
 * such a list on the application. The results depend on the installed fonts, so the tests ask the
 * faces for the character and do not compare most names.
 */
#include "app/ui/theme/interface_font.h"

#include <QApplication>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

constexpr char32_t kHan = U'中';

// Whether the face itself has the character, without the faces Qt falls
// back on.
bool holdsHan(const QString &family)
{
    QFont font(family);
    font.setStyleStrategy(QFont::NoFontMerging);
    return QFontMetrics(font).inFontUcs4(kHan);
}

TEST(InterfaceFontTest, HanGlyphFormsFollowTheUsersRegion)
{
    struct Case {
        const char *locale;
        const char *language;
    };
    // The script outranks the territory, so zh_Hant_CN gets the Taiwan forms. Macau shares Hong
    // Kong's forms, and languages without Han forms of their own get the mainland ones.
    const Case cases[] = {
        {"zh_CN", "zh-cn"}, {"zh_SG", "zh-cn"}, {"zh_TW", "zh-tw"}, {"zh_Hant_CN", "zh-tw"}, {"zh_HK", "zh-hk"},
        {"zh_MO", "zh-hk"}, {"ja_JP", "ja"},    {"ko_KR", "ko"},    {"en_US", "zh-cn"},      {"de_DE", "zh-cn"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InterfaceFont::hanLanguage(QLocale(QString::fromLatin1(c.locale))), QLatin1String(c.language))
            << c.locale;
    EXPECT_EQ(InterfaceFont::hanLanguage(std::nullopt), QLatin1String("zh-cn"));
}

TEST(InterfaceFontTest, AGenericDesktopFamilyBecomesOneFaceHoldingChinese)
{
    const QStringList families = InterfaceFont::families(QStringLiteral("Sans Serif"), QStringLiteral("zh-cn"), false);
    // The generic name is replaced by the face found, not kept in front of it.
    ASSERT_EQ(families.size(), 1) << families.join(u',').toStdString();
    EXPECT_TRUE(holdsHan(families.first())) << families.first().toStdString();
}

TEST(InterfaceFontTest, ADesktopFamilyWithoutChineseStaysFirst)
{
    const QString latinOnly = QStringLiteral("DejaVu Sans");
    // Qt substitutes another face for a family that is not installed, and that one may hold
    // Chinese; the case below would then not arise.
    if (holdsHan(latinOnly))
        GTEST_SKIP() << "no face without Chinese installed under that name";
    const QStringList families = InterfaceFont::families(latinOnly, QStringLiteral("zh-cn"), false);
    // The desktop family leads so that Latin text keeps its look, and Chinese characters fall
    // through to the second face.
    ASSERT_EQ(families.size(), 2) << families.join(u',').toStdString();
    EXPECT_EQ(families.first(), latinOnly);
    EXPECT_TRUE(holdsHan(families.last())) << families.last().toStdString();
}

// Chinese faces draw ’ full-width: in English it must be about as wide as '.
TEST(InterfaceFontTest, EnglishPunctuationIsProportionalAndChineseStillHasItsFace)
{
    for (const QString &desktopFamily : {QStringLiteral("Sans Serif"), QStringLiteral("DejaVu Sans")}) {
        QFont font;
        font.setFamilies(InterfaceFont::families(desktopFamily, QStringLiteral("zh-cn"), true));
        font.setPixelSize(40);
        const QFontMetricsF metrics(font);
        const qreal curly = metrics.horizontalAdvance(QStringLiteral("’"));
        EXPECT_LT(curly, 1.5 * metrics.horizontalAdvance(QStringLiteral("'"))) << font.families().join(u',').toStdString();
        // A full-width quote would be about as wide as 中. If that is 40 pixels at this size, the
        // limit is 24.
        EXPECT_LT(curly, 0.6 * metrics.horizontalAdvance(QStringLiteral("中"))) << desktopFamily.toStdString();
        EXPECT_TRUE(holdsHan(font.families().last())) << font.families().join(u',').toStdString();
    }
}

TEST(InterfaceFontTest, ApplyKeepsTheDesktopFontsSizeAndSetsTheFamilies)
{
    const QFont before = QApplication::font();
    InterfaceFont::apply();
    const QFont after = QApplication::font();
    // The application font is shared by the whole process, so it is put back before the checks,
    // where a failed ASSERT would leave the test early.
    QApplication::setFont(before);
    EXPECT_EQ(after.pointSizeF(), before.pointSizeF());
    ASSERT_FALSE(after.families().isEmpty());
    EXPECT_TRUE(holdsHan(after.families().last())) << after.families().join(u',').toStdString();
}

} // namespace
