/*
 * Checks the table of sixteen personality profiles: lookup by typed code, the order and
 * completeness of the table, and the texts that follow the interface language. The lookup hands
 * out a pointer that is null for an unknown code, so the tests assert on it before reading through
 * it. Language-dependent getters are called inside blocks that set the language first.
 */
#include "app/data/memory/mbti.h"
#include "tests/data/shown_language.h"
#include "tests/support/qt_printers.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Keeps the order of the profiles, so comparing the codes also checks how they are sorted.
QStringList codesOf(const QList<MbtiProfile> &profiles)
{
    QStringList codes;
    for (const MbtiProfile &profile : profiles)
        codes.append(profile.code);
    return codes;
}

TEST(MbtiTest, LookupByCodeTrimsUpperCasesAndRefusesAnythingElse)
{
    struct Case {
        QString input;
        QString expected; // empty: no profile
    };
    // Blanks are trimmed at the ends alone: "IN TJ" is refused although it would be a valid code
    // without the space.
    const std::vector<Case> cases = {
        {u"  intj \n"_s, u"INTJ"_s},
        {u"EsFp"_s, u"ESFP"_s},
        {u"\u3000ENFP\uFEFF"_s, u"ENFP"_s}, // the application's own blanks
        {u"ABCD"_s, {}},
        {u"INT"_s, {}},
        {u"INTJX"_s, {}},
        {u"IN TJ"_s, {}},
        {u""_s, {}},
        {u"   "_s, {}},
    };
    for (const Case &c : cases) {
        const MbtiProfile *profile = mbtiByCode(c.input);
        if (c.expected.isEmpty()) {
            EXPECT_EQ(profile, nullptr) << c.input.toStdString();
        } else {
            ASSERT_NE(profile, nullptr) << c.input.toStdString();
            EXPECT_EQ(profile->code, c.expected);
        }
    }
}

TEST(MbtiTest, SixteenDistinctProfilesFourPerFamilyInFamilyOrder)
{
    const QList<MbtiProfile> &profiles = mbtiProfiles();
    ASSERT_EQ(profiles.size(), 16);
    const QStringList codes = codesOf(profiles);
    // A set drops duplicates, so a repeated code would bring the size below 16.
    EXPECT_EQ(QSet<QString>(codes.cbegin(), codes.cend()).size(), 16);
    const MbtiFamily families[] = {MbtiFamily::Analyst, MbtiFamily::Diplomat, MbtiFamily::Sentinel,
                                   MbtiFamily::Explorer};
    // Dividing the index by 4 gives the family: 0 to 3 are Analyst, 4 to 7 Diplomat, and so on.
    // The size assertion above keeps this index inside the array of four.
    for (int i = 0; i < profiles.size(); ++i) {
        const MbtiProfile &p = profiles[i];
        EXPECT_EQ(p.family, families[i / 4]) << p.code.toStdString();
        EXPECT_EQ(p.code.size(), 4);
        for (const QString &text : {p.titleZh, p.titleEn, p.taglineZh, p.taglineEn, p.agentHintZh, p.agentHintEn})
            EXPECT_FALSE(text.isEmpty()) << p.code.toStdString();
        EXPECT_TRUE(p.taglineZh.contains(u" · "_s) && p.taglineEn.contains(u" · "_s));
    }
    EXPECT_EQ(codesOf(mbtiByFamily(MbtiFamily::Analyst)), (QStringList{u"INTJ"_s, u"INTP"_s, u"ENTJ"_s, u"ENTP"_s}));
    EXPECT_EQ(codesOf(mbtiByFamily(MbtiFamily::Explorer)), (QStringList{u"ISTP"_s, u"ISFP"_s, u"ESTP"_s, u"ESFP"_s}));
}

TEST(MbtiTest, GettersFollowTheInterfaceLanguage)
{
    // Both pointers are fetched once and used under both languages, so the getters must choose the
    // text when called, not when the profile is looked up.
    const MbtiProfile *enfp = mbtiByCode(u"ENFP"_s);
    const MbtiProfile *istj = mbtiByCode(u"ISTJ"_s);
    ASSERT_TRUE(enfp && istj);
    {
        ShownLanguage zh(false);
        EXPECT_EQ(enfp->title(), u"竞选者"_s);
        EXPECT_EQ(istj->tagline(), u"事实核验 · 稳健可靠"_s);
        EXPECT_EQ(istj->agentHint(),
                  u"看重事实依据、可验证步骤与清晰边界，偏好条理分明、务实准确，避免未经核实的臆测。"_s);
        EXPECT_EQ(mbtiFamilyLabel(MbtiFamily::Sentinel), u"守护者 · SJ"_s);
    }
    {
        ShownLanguage en(true);
        EXPECT_EQ(enfp->title(), u"Campaigner"_s);
        EXPECT_EQ(istj->tagline(), u"Fact-Checked · Reliable"_s);
        EXPECT_EQ(
            istj->agentHint(),
            u"Relies on facts, verifiable steps, and clear boundaries; prefers structured, pragmatic accuracy without unverified speculation."_s);
        EXPECT_EQ(mbtiFamilyLabel(MbtiFamily::Explorer), u"Explorer · SP"_s);
    }
}

} // namespace
