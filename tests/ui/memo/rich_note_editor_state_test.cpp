#include "app/ui/memo/rich_note_editor_state.h"

#include "app/ui/markdown/image_block_size.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/memo/block_description.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace Qt::StringLiterals;

DocBlock text(const QString &value)
{
    return DocBlock{.text = value};
}
DocBlock bullet(const QString &value)
{
    return DocBlock{.kind = BlockKind::Bullet, .text = value};
}
DocBlock todo(const QString &value, bool checked = false)
{
    return DocBlock{.kind = BlockKind::Todo, .checked = checked, .text = value};
}
// The text defaults to empty because an ordered block's number comes from its position in the run,
// not from its text.
DocBlock ordered(const QString &value = QString())
{
    return DocBlock{.kind = BlockKind::Ordered, .text = value};
}
DocBlock image(const QString &name = u"p.png"_s)
{
    return DocBlock{.kind = BlockKind::Image, .image = name};
}
DocBlock audio()
{
    return DocBlock{.kind = BlockKind::Audio, .audio = u"r.m4a"_s, .audioMs = 3000};
}

// What the text field does on a user edit: store the value, then report it.
EditorChange edit(RichNoteEditorState &state, int index, const QString &value, qsizetype caret)
{
    // onChanged gets only an index, so the new text must already be in the entry when it is
    // called. The reverse order would make it judge the old text.
    state.entry(index).setValue(value, TextSelection::collapsed(caret));
    return state.onChanged(index);
}

TEST(RichNoteEditorState, LoadsEveryBlockAndSelectsTheFirst)
{
    // The last block has text on purpose: a trailing blank text block would be dropped by doc(),
    // and the round trip would no longer compare equal.
    const NoteDoc doc({todo(u"a"_s, true), image(), audio(), ordered(u"b"_s)});
    const RichNoteEditorState state(doc);
    EXPECT_EQ(state.count(), 4);
    EXPECT_EQ(state.selectedIndex(), 0);
    EXPECT_EQ(state.doc(), doc);
    EXPECT_FALSE(state.showsHint(0));

    const RichNoteEditorState blank(NoteDoc::blank());
    EXPECT_EQ(describe(blank), QStringList{u"text:"_s});
    EXPECT_TRUE(blank.showsHint(0));
}

// Input blocks and the strings that describe() should give for the document read back from the
// state.
struct DocCase {
    const char *name;
    QList<DocBlock> blocks;
    QStringList expected;
};

class DocGetter : public testing::TestWithParam<DocCase> {};

TEST_P(DocGetter, DropsTrailingBlankTextBlocks)
{
    const RichNoteEditorState state{NoteDoc(GetParam().blocks)};
    EXPECT_EQ(describe(state.doc()), GetParam().expected);
    // Trimming happens only in the document handed out. The state keeps its trailing blank blocks,
    // so a line the user has just opened does not vanish when the document is read.
    EXPECT_EQ(state.count(), GetParam().blocks.size()); // reading changes nothing
}

// Only plain text blocks at the end are trimmed, and the ideographic space U+3000 and U+FEFF count
// as blank. A blank list item stays, and so does a blank line with a bold range. An all-blank note
// keeps one block, so a document is never empty. In ImageStays the blank line after the image
// goes, which lets a note end in an image.
INSTANTIATE_TEST_SUITE_P(
    Table, DocGetter,
    testing::Values(
        DocCase{"TrailingBlankLinesGo", {text(u"a"_s), text(QString()), text(u" \u3000\uFEFF"_s)}, {u"text:a"_s}},
        DocCase{"InnerAndLeadingBlankLinesStay",
                {text(QString()), text(u"a"_s), text(QString()), text(u"b"_s)},
                {u"text:"_s, u"text:a"_s, u"text:"_s, u"text:b"_s}},
        DocCase{"AllBlankKeepsOne", {text(QString()), text(u" "_s), text(QString())}, {u"text:"_s}},
        DocCase{"BlankListItemStays", {text(u"a"_s), bullet(QString())}, {u"text:a"_s, u"bullet:"_s}},
        DocCase{"BoldBlankLineStays",
                {text(u"a"_s), DocBlock{.text = u" "_s, .bold = {{0, 1}}}},
                {u"text:a"_s, u"text: "_s}},
        DocCase{"ImageStays", {image(), text(QString())}, {u"image:"_s}}),
    [](const testing::TestParamInfo<DocCase> &info) { return std::string(info.param.name); });

// One user edit that puts line breaks into a block. The typed value replaces the whole text of the
// block at index, just as the text field would report it.
struct SplitCase {
    const char *name;
    QList<DocBlock> blocks;
    int index;
    QString typed; // the block's text after the user's edit
    QStringList expected;
    int focus; // the block given the caret (at 0)
};

class Split : public testing::TestWithParam<SplitCase> {};

TEST_P(Split, LineBreaksStartNewBlocks)
{
    const SplitCase &c = GetParam();
    RichNoteEditorState state{NoteDoc(c.blocks)};
    const EditorChange change = edit(state, c.index, c.typed, 0);
    EXPECT_EQ(describe(state), c.expected);
    EXPECT_TRUE(change.edited);
    EXPECT_TRUE(change.redraw);
    ASSERT_NE(change.focus, nullptr);
    EXPECT_EQ(state.indexOf(change.focus), c.focus);
    EXPECT_EQ(change.caret, 0);
    // Selection has to follow the caret, otherwise the next command would act on the block that
    // was split.
    EXPECT_EQ(state.selectedIndex(), c.focus);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Split,
    testing::Values(
        SplitCase{
            "EnterAtEndOfItemAddsEmptyItem", {bullet(u"milk"_s)}, 0, u"milk\n"_s, {u"bullet:milk"_s, u"bullet:"_s}, 1},
        SplitCase{"EnterInEmptyItemEndsTheList",
                  {bullet(u"milk"_s), bullet(QString())},
                  1,
                  u"\n"_s,
                  {u"bullet:milk"_s, u"text:"_s, u"text:"_s},
                  2},
        SplitCase{
            "EnterInMiddleCarriesTheRest", {ordered(u"abcd"_s)}, 0, u"ab\ncd"_s, {u"ordered:ab"_s, u"ordered:cd"_s}, 1},
        SplitCase{"EnterAtStartOfItemLeavesTextLineAbove",
                  {todo(u"call"_s, true)},
                  0,
                  u"\ncall"_s,
                  {u"text:"_s, u"todo:call"_s},
                  1},
        SplitCase{"BlankHeadCountsAsEmpty", {bullet(u" "_s)}, 0, u" \n"_s, {u"text: "_s, u"text:"_s}, 1},
        SplitCase{"PasteIntoEmptyTodoGivesOneItemPerLine",
                  {text(u"x"_s), todo(QString())},
                  1,
                  u"a\nb\nc"_s,
                  {u"text:x"_s, u"todo:a"_s, u"todo:b"_s, u"todo:c"_s},
                  2},
        SplitCase{"NewItemsStartUnchecked", {todo(u"a"_s, true)}, 0, u"a\nb"_s, {u"todo+:a"_s, u"todo:b"_s}, 1},
        SplitCase{"TextBlockSplitsIntoText",
                  {text(u"ab"_s), text(u"z"_s)},
                  0,
                  u"a\n\nb"_s,
                  {u"text:a"_s, u"text:"_s, u"text:b"_s, u"text:z"_s},
                  1}),
    [](const testing::TestParamInfo<SplitCase> &info) { return std::string(info.param.name); });

TEST(RichNoteEditorState, SplitCutsBoldRangesAtTheBreak)
{
    RichNoteEditorState state{NoteDoc({DocBlock{.text = u"abcdef"_s, .bold = {{1, 4}, {4, 6}}}})};
    edit(state, 0, u"abc\ndef"_s, 4);
    // The head "abc" has three characters, so the range {1, 4} is cut to {1, 3}. The new block
    // "def" starts without bold, although those letters were bold before.
    EXPECT_EQ(state.entry(0).bold(), (QList<BoldRange>{{1, 3}}));
    EXPECT_TRUE(state.entry(1).bold().isEmpty());
}

// A block whose text the user has deleted completely. The caret value is compared only when a
// focus move is expected.
struct RemovalCase {
    const char *name;
    QList<DocBlock> blocks;
    int index;
    QStringList expected;
    int focus; // -1: no focus move
    qsizetype caret;
};

class EmptiedItem : public testing::TestWithParam<RemovalCase> {};

TEST_P(EmptiedItem, Disappears)
{
    const RemovalCase &c = GetParam();
    RichNoteEditorState state{NoteDoc(c.blocks)};
    const EditorChange change = edit(state, c.index, QString(), 0);
    EXPECT_EQ(describe(state), c.expected);
    EXPECT_TRUE(change.edited);
    // A null focus means the caret stays where it is. The table writes that as -1.
    EXPECT_EQ(change.focus ? state.indexOf(change.focus) : -1, c.focus);
    if (change.focus) {
        EXPECT_EQ(change.caret, c.caret);
        EXPECT_EQ(state.selectedIndex(), c.focus);
    }
}

// An emptied list item is removed and the caret goes to the end of the block above, so "hello"
// gives caret 5. With no block above, the next block moves up to index 0 and takes the caret at
// its end, 5 for "below". A lone item turns into an empty text block instead, as the editor needs
// one block to type in. Text blocks are not removed by emptying, because an empty line is valid
// content.
INSTANTIATE_TEST_SUITE_P(
    Table, EmptiedItem,
    testing::Values(
        RemovalCase{"CaretGoesToTheEndOfTheBlockAbove",
                    {text(u"hello"_s), todo(u"x"_s), text(u"z"_s)},
                    1,
                    {u"text:hello"_s, u"text:z"_s},
                    0,
                    5},
        RemovalCase{"FirstBlockHandsTheCaretDown", {todo(u"x"_s), text(u"below"_s)}, 0, {u"text:below"_s}, 0, 5},
        RemovalCase{"OnlyBlockBecomesEmptyText", {todo(u"x"_s, true)}, 0, {u"text:"_s}, -1, 0},
        RemovalCase{"EmptiedTextBlockStays", {text(u"a"_s), text(u"x"_s)}, 1, {u"text:a"_s, u"text:"_s}, -1, 0}),
    [](const testing::TestParamInfo<RemovalCase> &info) { return std::string(info.param.name); });

// Index 3 lies past the single block. The line break stored in block 0 shows that a stale index
// touches nothing: the count would become 2 if some other block were processed instead.
TEST(RichNoteEditorState, ChangeOfAGoneBlockIsIgnored)
{
    RichNoteEditorState state{NoteDoc({text(u"a\nb"_s)})};
    const EditorChange change = state.onChanged(3);
    EXPECT_FALSE(change.edited);
    EXPECT_EQ(state.count(), 1);
}

TEST(RichNoteEditorState, DeletingTheOnlyImageLeavesAnEmptyTextBlock)
{
    RichNoteEditorState state{NoteDoc({DocBlock{.kind = BlockKind::Image, .image = u"p.png"_s, .imgWidth = 0.5}})};
    const EditorChange change = state.removeEntry(&state.entry(0));
    EXPECT_TRUE(change.edited);
    // The block is reused rather than replaced: kind and image name are reset, while the stored
    // width of 0.5 remains.
    EXPECT_EQ(state.doc().blocks(), (QList<DocBlock>{DocBlock{.imgWidth = 0.5}}));

    RichNoteEditorState two{NoteDoc({text(u"a"_s), image()})};
    BlockController *gone = &two.entry(1);
    // Removing the image hands the focus to the block above it.
    EXPECT_EQ(two.indexOf(two.removeEntry(gone).focus), 0);
    EXPECT_EQ(describe(two), QStringList{u"text:a"_s});
    EXPECT_FALSE(two.removeEntry(gone).edited); // already gone
}

// Backspace pressed in block 1, with block 0 as the one above. When consumed is false, the key is
// left to the text field and the state must stay untouched.
struct BackspaceCase {
    const char *name;
    QList<DocBlock> blocks;
    TextSelection selection; // of block 1, where Backspace is pressed
    bool consumed;
    QStringList expected;
    int focus; // -1: the focus stays
    qsizetype caret;
};

class Backspace : public testing::TestWithParam<BackspaceCase> {};

TEST_P(Backspace, MergesOnlyAtTheStart)
{
    const BackspaceCase &c = GetParam();
    RichNoteEditorState state{NoteDoc(c.blocks)};
    BlockController &current = state.entry(1);
    // onBackspace receives only the block, so it reads the caret from the selection stored there.
    // This must be set first.
    current.setSelection(c.selection);
    const EditorChange change = state.onBackspace(&current);
    EXPECT_EQ(change.consumed, c.consumed);
    EXPECT_EQ(change.edited, c.consumed);
    EXPECT_EQ(describe(state), c.expected);
    EXPECT_EQ(change.focus ? state.indexOf(change.focus) : -1, c.focus);
    if (change.focus) {
        EXPECT_EQ(change.caret, c.caret);
    }
    if (c.consumed) {
        // When media above is deleted there is no focus move, but the current block slides from
        // index 1 to 0. The selected index has to move with it.
        EXPECT_EQ(state.selectedIndex(), c.focus >= 0 ? c.focus : state.indexOf(&current));
    }
}

const TextSelection kStart = TextSelection::collapsed(0);

// A merge needs a selection that touches position 0, in either direction: {0, 2} and {2, 0} count,
// {2, 1} does not. The selected text is not deleted, so "a" and "bc" give "abc". An empty block
// merges even without a selection. The upper block keeps its kind, and the caret lands on the
// seam, 6 after "hello ". An image or audio block has no text to join, so it is deleted and the
// caret stays.
INSTANTIATE_TEST_SUITE_P(
    Table, Backspace,
    testing::Values(
        BackspaceCase{"MergesIntoTheBlockAbove",
                      {text(u"hello "_s), text(u"world"_s)},
                      kStart,
                      true,
                      {u"text:hello world"_s},
                      0,
                      6},
        BackspaceCase{
            "SelectionFromTheStartCounts", {bullet(u"a"_s), text(u"bc"_s)}, {0, 2}, true, {u"bullet:abc"_s}, 0, 1},
        BackspaceCase{
            "EmptyBlockMergesWhateverTheCaret", {text(u"a"_s), todo(QString())}, {}, true, {u"text:a"_s}, 0, 1},
        BackspaceCase{"CaretInsideIsAnOrdinaryKey",
                      {text(u"a"_s), text(u"bc"_s)},
                      TextSelection::collapsed(1),
                      false,
                      {u"text:a"_s, u"text:bc"_s},
                      -1,
                      0},
        BackspaceCase{
            "BackwardSelectionToTheStartCounts", {text(u"a"_s), text(u"bc"_s)}, {2, 0}, true, {u"text:abc"_s}, 0, 1},
        BackspaceCase{"SelectionInsideIsAnOrdinaryKey",
                      {text(u"a"_s), text(u"bc"_s)},
                      {2, 1},
                      false,
                      {u"text:a"_s, u"text:bc"_s},
                      -1,
                      0},
        BackspaceCase{
            "NoSelectionIsAnOrdinaryKey", {text(u"a"_s), text(u"bc"_s)}, {}, false, {u"text:a"_s, u"text:bc"_s}, -1, 0},
        BackspaceCase{"ImageAboveIsDeleted", {image(), text(u"after"_s)}, kStart, true, {u"text:after"_s}, -1, 0},
        BackspaceCase{"AudioAboveIsDeleted", {audio(), text(QString())}, kStart, true, {u"text:"_s}, -1, 0}),
    [](const testing::TestParamInfo<BackspaceCase> &info) { return std::string(info.param.name); });

TEST(RichNoteEditorState, BackspaceKeepsOnlyTheUpperBlocksBold)
{
    RichNoteEditorState state{
        NoteDoc({DocBlock{.text = u"ab"_s, .bold = {{0, 2}}}, DocBlock{.text = u"cd"_s, .bold = {{0, 2}}}})};
    state.entry(1).setSelection(kStart);
    state.onBackspace(&state.entry(1));
    // The range {0, 2} still covers "ab". The lower block's range is dropped rather than shifted
    // to {2, 4}.
    EXPECT_EQ(state.doc().blocks(), (QList<DocBlock>{DocBlock{.text = u"abcd"_s, .bold = {{0, 2}}}}));
}

TEST(RichNoteEditorState, BackspaceInTheFirstBlockIsAnOrdinaryKey)
{
    // The first block is empty, which would be enough to merge anywhere else. With nothing above
    // it, the key is not consumed.
    RichNoteEditorState state{NoteDoc({text(QString()), text(u"b"_s)})};
    EXPECT_FALSE(state.onBackspace(&state.entry(0)).consumed);
    EXPECT_EQ(state.count(), 2);
}

TEST(RichNoteEditorState, OrderedRunsRestartAfterAnyOtherBlock)
{
    const RichNoteEditorState state{NoteDoc({ordered(u"7. x"_s), ordered(), ordered(), bullet(u"b"_s), ordered(),
                                             ordered(), image(), ordered(), text(u"t"_s), ordered()})};
    // Blocks that are not ordered report 0, and each of them ends the run, so the next ordered
    // block starts at 1 again. The "7." typed in the first block's text has no influence.
    EXPECT_EQ(state.orderedNumbers(), (QList<int>{1, 2, 3, 0, 1, 2, 0, 1, 0, 1}));
}

TEST(RichNoteEditorState, TodoToggleFlipsOnlyTheCheck)
{
    RichNoteEditorState state{NoteDoc({todo(u"buy"_s), bullet(u"b"_s)})};
    EXPECT_TRUE(state.toggleTodo(0).edited);
    EXPECT_EQ(describe(state), (QStringList{u"todo+:buy"_s, u"bullet:b"_s}));
    state.toggleTodo(0);
    EXPECT_FALSE(state.entry(0).checked);
    // Block 1 is a bullet, so there is no check to flip and no edit to report.
    EXPECT_FALSE(state.toggleTodo(1).edited);
}

TEST(RichNoteEditorState, ScaleStepsStopAtTheLimits)
{
    RichNoteEditorState state{NoteDoc({image()})};
    const auto steps = [&](double factor) {
        QList<double> widths;
        // The loop ends because scale() reports no edit once the limit is reached.
        while (state.scale(0, factor).edited)
            widths << state.entry(0).imgWidth;
        return widths;
    };
    const QList<double> shrunk = steps(ImageBlockSize::shrinkFactor);
    // Starts from the default width 0.78 and multiplies by 0.8 each time. The last step would give
    // about 0.2556 and is raised to the minimum 0.28.
    const QList<double> expectedShrunk{0.624, 0.4992, 0.39936, 0.319488, 0.28};
    ASSERT_EQ(shrunk.size(), expectedShrunk.size());
    for (qsizetype i = 0; i < shrunk.size(); ++i)
        EXPECT_NEAR(shrunk[i], expectedShrunk[i], 1e-12);
    EXPECT_FALSE(ImageBlockSize::canShrink(state.entry(0).imgWidth));

    // Set back by hand, since shrinking left the width at 0.28. Growing multiplies by 1.25: 0.78
    // gives 0.975, and the next step, 1.21875, is capped at 1.
    state.entry(0).imgWidth = 0.78;
    const QList<double> grown = steps(ImageBlockSize::growFactor);
    ASSERT_EQ(grown.size(), 2);
    EXPECT_NEAR(grown[0], 0.975, 1e-12);
    // Compared exactly, because this value is the limit itself and not the result of a
    // multiplication.
    EXPECT_EQ(grown[1], 1.0);
    EXPECT_FALSE(ImageBlockSize::canGrow(1.0));
}

TEST(ImageBlockSize, ButtonsAndWidthFollowTheLimits)
{
    // 0.30 * 0.8 is 0.24, which is raised to the minimum 0.28.
    EXPECT_EQ(ImageBlockSize::scaled(0.30, 0.8), 0.28);
    EXPECT_FALSE(ImageBlockSize::canShrink(0.281));
    EXPECT_TRUE(ImageBlockSize::canShrink(0.2811));
    EXPECT_FALSE(ImageBlockSize::canGrow(0.999));
    // The product 0.2252 is raised to 0.28, only 0.0015 away from the start.
    EXPECT_FALSE(ImageBlockSize::scaled(0.2815, 0.8).has_value()); // moves by under 0.002

    EXPECT_DOUBLE_EQ(ImageBlockSize::boxWidth(1000, 0.78), 780);
    // Fractions are held between 0.28 and 1 before they are multiplied: 0.1 counts as 0.28 and 3
    // as 1.
    EXPECT_DOUBLE_EQ(ImageBlockSize::boxWidth(1000, 0.1), 280);
    EXPECT_DOUBLE_EQ(ImageBlockSize::boxWidth(1000, 3), 1000);
    EXPECT_DOUBLE_EQ(ImageBlockSize::boxWidth(0, 0.78), 0);
    EXPECT_DOUBLE_EQ(ImageBlockSize::boxHeight(400, 2), 200);
    // Aspect is width divided by height. An aspect of 0 cannot be divided by, so 4:3 is used: 400
    // * 3 / 4 = 300.
    EXPECT_DOUBLE_EQ(ImageBlockSize::boxHeight(400, 0), 300);
}

// A block's stored width and aspect may have been written by another device
// with any number: the box stays within bounds a height can be computed in.
TEST(ImageBlockSize, AnyStoredAspectGivesABoundedBox)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Finite positive aspects are limited to between 1/50 and 50, so a width of 500 gives heights
    // from 10 to 25000. Zero, negative, infinite and NaN aspects fall back to 4:3, which gives
    // 375. A fraction that is NaN or infinite takes the full width of 1000.
    const struct {
        const char *what;
        double fraction;
        double aspect;
        double width;
        double height;
    } cases[] = {
        {"a tiny aspect", 0.5, 1e-9, 500, 500 * 50},
        {"a huge aspect", 0.5, 1e9, 500, 10},
        {"an aspect of 0", 0.5, 0, 500, 375},
        {"a negative aspect", 0.5, -2, 500, 375},
        {"an aspect that is not a number", 0.5, nan, 500, 375},
        {"an infinite aspect", 0.5, inf, 500, 375},
        {"a width that is not a number", nan, 2, 1000, 500},
        {"an infinite width", inf, 2, 1000, 500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const double width = ImageBlockSize::boxWidth(1000, c.fraction);
        EXPECT_DOUBLE_EQ(width, c.width);
        // The height is worked out from the width just returned, so a bad fraction that slipped
        // through would show up here too.
        EXPECT_DOUBLE_EQ(ImageBlockSize::boxHeight(width, c.aspect), c.height);
    }
}

TEST(RichNoteEditorState, ImageTapTogglesTheSelection)
{
    RichNoteEditorState state{NoteDoc({text(u"a"_s), image()})};
    state.toggleSelected(1);
    EXPECT_EQ(state.selectedIndex(), 1);
    state.toggleSelected(1);
    // A second tap leaves no block selected, which is reported as -1.
    EXPECT_EQ(state.selectedIndex(), -1);
    EXPECT_TRUE(state.select(0).redraw);
    // Block 0 is already selected by the line above, so selecting it again asks for no redraw.
    EXPECT_FALSE(state.select(0).redraw);
}

} // namespace
