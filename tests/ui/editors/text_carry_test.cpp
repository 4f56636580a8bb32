/*
 * Carries caret offsets from an old text to an edited one and checks where they land. The first
 * test writes both texts with a caret marker, which _split turns into a plain text and an offset;
 * the other two work with bare offsets, over a small edit and over two long texts that share
 * little. Offset n stands between characters n - 1 and n, so the character a caret holds on to is
 * the one at n - 1.
 */
#include "app/ui/editors/text_carry.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// "|" marks the caret in before and where it must land in after.
struct Case {
    const char *name;
    QString before;
    QString after;
};

// Needs one "|" in marked. The text comes back without it, along with the offset where it stood,
// so "tw|o" gives "two" and 2. The removal works on a copy because marked is const.
std::pair<QString, qsizetype> _split(const QString &marked)
{
    const qsizetype at = marked.indexOf(u'|');
    return {QString(marked).remove(at, 1), at};
}

TEST(TextCarryTest, TheCaretKeepsToTheCharacterBeforeIt)
{
    const std::vector<Case> cases{
        {"nothing changed", u"one\ntwo|\nthree"_s, u"one\ntwo|\nthree"_s},
        {"a line inserted before the caret's line", u"one\ntwo w1 w2|\nthree"_s, u"PEER\none\ntwo w1 w2|\nthree"_s},
        {"a line inserted right above the caret's line", u"one\ntwo w1|"_s, u"one\nPEER\ntwo w1|"_s},
        {"a line inserted after the caret's line", u"one\ntwo w1|\nthree"_s, u"one\ntwo w1|\nPEER\nthree"_s},
        {"a line appended after the caret at the end", u"one\ntwo w1|"_s, u"one\ntwo w1|\nPEER line"_s},
        {"text appended to the caret's own line", u"base w1 w2|\nnext"_s, u"base w1 w2| PEER\nnext"_s},
        {"text put before the caret on its line", u"x\nbase w1 w2|\nnext"_s, u"x\nPEER base w1 w2|\nnext"_s},
        {"the caret's line rewritten around it", u"a\nbase w1 w2|\nb"_s, u"a\nPEER base w1 w2| peer\nb"_s},
        {"the word holding the caret replaced", u"alpha be|ta gamma"_s, u"alpha DELTA| gamma"_s},
        {"the text before the caret removed", u"one\ntwo\nthree|"_s, u"three|"_s},
        {"everything replaced", u"abc|"_s, u"xyz|"_s},
        {"the caret at the start", u"|one"_s, u"|PEER\none"_s},
        {"an empty text filled", u"|"_s, u"|new"_s},
        {"a text emptied", u"old|"_s, u"|"_s},
        {"Chinese text with a line inserted above", u"第一行\n第二行我写的|"_s, u"对方的行\n第一行\n第二行我写的|"_s},
        {"many lines inserted above and below", u"a\nb\nc|\nd"_s, u"0\n1\n2\na\nb\nc|\nd\n3\n4"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // In "alpha be|ta gamma" the caret is at 8. The word around it becomes DELTA, so it must
        // land behind that word, at 6 + 5 = 11.
        const auto [before, caret] = _split(c.before);
        const auto [after, expected] = _split(c.after);
        EXPECT_EQ(TextCarry(before, after).map(caret), expected);
    }
}

TEST(TextCarryTest, EveryUnchangedCharacterKeepsItsPlace)
{
    const QString before = u"# Plan\n\nalpha beta\ngamma delta\n- item one\n- item two\n"_s;
    const QString after = u"# Plan B\n\nalpha beta\nPEER line\ngamma delta\n- item one\n- item two\n- item three\n"_s;
    const TextCarry carry(before, after);
    for (qsizetype offset = 1; offset <= before.size(); ++offset) {
        const qsizetype mapped = carry.map(offset);
        ASSERT_GE(mapped, 1);
        ASSERT_LE(mapped, after.size());
        // "# Plan" and its two line ends are the first 8 characters, and " B" is inserted among
        // them, so characters are compared from the line after them on.
        if (offset > 8)
            EXPECT_EQ(after[mapped - 1], before[offset - 1]) << offset;
    }
    // Offsets outside the text are held to its ends.
    EXPECT_EQ(carry.map(-4), 0);
    EXPECT_EQ(carry.map(before.size() + 10), after.size());
}

TEST(TextCarryTest, VeryDifferentLongTextsStillMapInsideTheNewText)
{
    QString before;
    QString after;
    for (int i = 0; i < 4000; ++i) {
        before += u"old line %1\n"_s.arg(i);
        after += u"NEW %1 line\n"_s.arg(i * 7);
    }
    before += u"tail|"_s;
    after += u"tail"_s;
    const auto [text, caret] = _split(before);
    const TextCarry carry(text, after);
    EXPECT_EQ(carry.map(caret), after.size());
    // The middle of the old text has no counterpart in the new one. Both texts end in "\ntail", so
    // the changed span ends where that shared part begins.
    EXPECT_EQ(carry.map(text.size() / 2), after.lastIndexOf(u"\ntail"_s)) << "inside the one changed span: its end";
}

} // namespace
