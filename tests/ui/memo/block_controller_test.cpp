/*
 * Checks the model behind one editable block: how bold ranges move when the text is edited, when
 * listeners are told, and how bold and tags are turned into flags and runs. BlockController keeps
 * the text, selection and ranges together, and setValue compares the new text with the stored one
 * to find what was edited. The two parameterised suites are tables in which a row's name becomes
 * the test's name, so names must be unique and made of letters, digits or underscores.
 */
#include "app/ui/memo/block_controller.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using Ranges = QList<BoldRange>;

// Shows flags as text, with "_" where a flag is off, so a failure can be read at a glance. There
// must be a flag for each code unit of the text.
QString bolded(const QString &text, const QList<bool> &flags)
{
    QString marks;
    for (qsizetype i = 0; i < text.size(); ++i)
        marks += flags.at(i) ? text.at(i) : QLatin1Char('_');
    return marks;
}

struct ShiftCase {
    const char *name;
    QString before;
    QString after;
    Ranges ranges;
    Ranges expected;
};

class ShiftBoldRanges : public testing::TestWithParam<ShiftCase> {};

TEST_P(ShiftBoldRanges, FollowsTheEdit)
{
    const ShiftCase &c = GetParam();
    EXPECT_EQ(shiftBoldRanges(c.ranges, c.before, c.after), c.expected);

    // The controller applies the same rule to whatever value is stored.
    BlockController block(DocBlock{.text = c.before, .bold = c.ranges});
    // The caret is put at 0 whatever the edit was, so the shift has to come from comparing the two
    // texts and not from the selection.
    block.setValue(c.after, TextSelection::collapsed(0));
    EXPECT_EQ(block.bold(), c.expected);
}

// Ranges are half-open, and the edit is what remains between the common start and end of the two
// texts. For "abcdefg" to "abXfg", "cde" became "X", so {2, 5} shrinks to {2, 3}. In the clamping
// row the end 9 lies beyond the insertion at 3 and is cut to the new length 4; cutting it to 3
// first would give {2, 3}, as typing at a range's end does not extend it. Overlapping ranges are
// neither merged nor sorted.
INSTANTIATE_TEST_SUITE_P(
    Table, ShiftBoldRanges,
    testing::Values(
        ShiftCase{"TypingAtTheEndDoesNotExtend", u"abcdefg"_s, u"abcdeXfg"_s, {{2, 5}}, {{2, 5}}},
        ShiftCase{"TypingAtTheStartExtends", u"abcdefg"_s, u"abXcdefg"_s, {{2, 5}}, {{2, 6}}},
        ShiftCase{"TypingInsideExtends", u"abcdefg"_s, u"abcXdefg"_s, {{2, 5}}, {{2, 6}}},
        ShiftCase{"DeletingTheWholeRangeDropsIt", u"abcdefg"_s, u"abfg"_s, {{2, 5}}, {}},
        ShiftCase{"ReplacingInsideResizes", u"abcdefg"_s, u"abcXYefg"_s, {{2, 5}}, {{2, 6}}},
        ShiftCase{"DeletingPartShrinks", u"abcdefg"_s, u"abefg"_s, {{2, 5}}, {{2, 3}}},
        ShiftCase{"ReplacingAroundTheRangeDropsIt", u"abcdefg"_s, u"aXg"_s, {{2, 5}}, {}},
        ShiftCase{"ReplacingExactlyTheRangeKeepsItOnTheNewText", u"abcdefg"_s, u"abXfg"_s, {{2, 5}}, {{2, 3}}},
        ShiftCase{"EditBeforeMovesRangesAfter", u"abcdefg"_s, u"XXabcdefg"_s, {{2, 5}, {6, 7}}, {{4, 7}, {8, 9}}},
        ShiftCase{"RepeatedLettersUseTheLongestPrefix", u"aaaa"_s, u"aaaaa"_s, {{0, 4}}, {{0, 4}}},
        ShiftCase{"OutOfRangeOffsetsAreClamped", u"abc"_s, u"abcd"_s, {{-2, 1}, {2, 9}}, {{0, 1}, {2, 4}}},
        ShiftCase{"OverlappingRangesStayApartInOrder",
                  u"abcdef"_s,
                  u"abcdefX"_s,
                  {{3, 6}, {0, 4}, {2, 3}},
                  {{3, 6}, {0, 4}, {2, 3}}},
        ShiftCase{"ClearingTheTextDropsEverything", u"abc"_s, QString(), {{0, 3}}, {}}),
    [](const testing::TestParamInfo<ShiftCase> &info) { return std::string(info.param.name); });

TEST(BlockController, ShiftsOnlyWhenTheTextChangesAndFromTheLastText)
{
    BlockController block(DocBlock{.text = u"abcdefg"_s, .bold = {{2, 5}}});
    // Moving the caret leaves the text alone, so the range must not shift.
    block.setSelection(TextSelection::collapsed(3));
    EXPECT_EQ(block.bold(), (Ranges{{2, 5}}));

    // Two edits in a row: each is measured against the text before it.
    block.setValue(u"abXcdefg"_s, TextSelection::collapsed(3));
    // Y is added at 8, past the range's end at 6, so the {2, 6} from the first edit stays.
    block.setValue(u"abXcdefgY"_s, TextSelection::collapsed(9));
    EXPECT_EQ(block.bold(), (Ranges{{2, 6}}));
    EXPECT_EQ(block.selection(), TextSelection::collapsed(9));
    EXPECT_EQ(block.toBlock().text, u"abXcdefgY"_s);
}

TEST(BlockController, ListenerHearsEveryStoredValue)
{
    BlockController block;
    int calls = 0;
    // A caret move counts as a stored value too, which makes two calls. Setting an empty function
    // removes the listener, so the later edit adds none.
    block.setListener([&] { ++calls; });
    block.setValue(u"a"_s, TextSelection::collapsed(1));
    block.setSelection(TextSelection::collapsed(0));
    EXPECT_EQ(calls, 2);
    block.setListener({});
    block.setValue(u"ab"_s, TextSelection::collapsed(2));
    EXPECT_EQ(calls, 2);
}

TEST(BlockController, KeepsEveryFieldOfItsBlock)
{
    const DocBlock image{.kind = BlockKind::Image, .image = u"p.png"_s, .imgWidth = 0.5, .imgAspect = 2.0};
    // The whole block must survive the round trip, including fields that have nothing to do with
    // text; one lost here would be lost when the block is read back.
    EXPECT_EQ(BlockController(image).toBlock(), image);
    const DocBlock audio{.kind = BlockKind::Audio, .audio = u"r.m4a"_s, .audioMs = 4200};
    EXPECT_EQ(BlockController(audio).toBlock(), audio);
    const DocBlock todo{.kind = BlockKind::Todo, .checked = true, .text = u"call"_s, .bold = {{0, 2}}};
    EXPECT_EQ(BlockController(todo).toBlock(), todo);
}

TEST(BlockController, BoldFlagsClampStoredRanges)
{
    BlockController block(DocBlock{.text = u"abcdef"_s, .bold = {{-3, 1}, {4, 40}}});
    // {-3, 1} is cut to the first letter and {4, 40} to the last two.
    EXPECT_EQ(bolded(block.text(), block.boldFlags()), u"a___ef"_s);
}

struct TagCase {
    const char *name;
    QString text;
    QString tagged; // the text with untagged code units as "_"
};

class TagFlags : public testing::TestWithParam<TagCase> {};

TEST_P(TagFlags, MarksTheWholeMatch)
{
    EXPECT_EQ(bolded(GetParam().text, tagFlagsOf(GetParam().text)), GetParam().tagged);
}

// A tag includes its hash and runs up to a space, punctuation or the next hash, in ASCII or
// full-width form. Two tags that touch, as in "#a#b", are flagged throughout, so the flags do not
// show where one ends. A hash with nothing taggable after it stays unflagged.
INSTANTIATE_TEST_SUITE_P(Table, TagFlags,
                         testing::Values(TagCase{"FullWidthCommaEndsTag", u"#idea，next"_s, u"#idea_____"_s},
                                         TagCase{"TagInsideWord", u"a#b"_s, u"_#b"_s},
                                         TagCase{"LoneHashIsNoTag", u"#"_s, u"_"_s},
                                         TagCase{"HashEndsTag", u"#a#b"_s, u"#a#b"_s},
                                         TagCase{"SpaceAndPunctuationEndTags", u"#x y #z! #、"_s, u"#x___#z____"_s},
                                         TagCase{"FullWidthSpaceEndsTag", u"#中文　字"_s, u"#中文__"_s}),
                         [](const testing::TestParamInfo<TagCase> &info) { return std::string(info.param.name); });

TEST(StyledRuns, CutsAtEveryChangeOfBoldOrTag)
{
    // "ab #tag cd" with "b #t" bold: a bold tag keeps both flags.
    const QList<StyledRun> runs = styledRuns(u"ab #tag cd"_s, {{1, 5}});
    const QList<StyledRun> expected{
        {0, 1, false, false}, {1, 2, true, false}, {3, 2, true, true}, {5, 2, false, true}, {7, 3, false, false}};
    EXPECT_EQ(runs, expected);
    // Empty text gives no runs, even when a bold range is still stored for it.
    EXPECT_TRUE(styledRuns(QString(), {{0, 3}}).isEmpty());
}

} // namespace
