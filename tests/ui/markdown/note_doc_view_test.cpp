/*
 * Checks how a note's blocks become lines on screen, first through the static rules of
 * NoteDocLayout and then through a NoteDocView built from a whole document. The rules decide which
 * blocks are shown, how ordered items are numbered, how large pictures are and where bold and tags
 * split a text. The view test sees the same rules combined, and gives the widget its width and
 * height before it reads block rectangles.
 */
#include "app/ui/markdown/inline_text_layout.h"
#include "app/ui/markdown/note_doc_layout.h"
#include "app/ui/markdown/note_doc_view.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

DocBlock text(const QString &value)
{
    return DocBlock{.text = value};
}

// The default text keeps a block from being blank in tests that care about its kind alone.
DocBlock of(BlockKind kind, const QString &value = u"x"_s)
{
    return DocBlock{.kind = kind, .text = value};
}

TEST(NoteDocLayoutTest, TrailingBlankTextBlocksAreDropped)
{
    struct Case {
        const char *name;
        QList<DocBlock> blocks;
        qsizetype shown;
    };
    const std::vector<Case> cases{
        {"blank and spaces after text", {text(u"a"_s), text(u""_s), text(u"  \u3000"_s)}, 1},
        {"one empty block stays", {text(u""_s)}, 1},
        {"only blanks keep one", {text(u""_s), text(u" "_s)}, 1},
        {"a blank with bold stays", {text(u"a"_s), DocBlock{.text = u" "_s, .bold = {{0, 1}}}}, 2},
        {"a blank item stays", {text(u"a"_s), of(BlockKind::Bullet, u""_s)}, 2},
        {"blanks before text stay", {text(u""_s), text(u"a"_s)}, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NoteDocLayout::shownBlocks(NoteDoc(c.blocks)).size(), c.shown) << c.name;
}

TEST(NoteDocLayoutTest, OrderedItemsNumberWithinTheirRun)
{
    // 0 stands for no number. The bullet and the picture both end a run, so the ordered items
    // after them start at 1 again.
    const QList<DocBlock> blocks{of(BlockKind::Ordered), of(BlockKind::Ordered), of(BlockKind::Bullet),
                                 of(BlockKind::Ordered), of(BlockKind::Image, {}), of(BlockKind::Ordered)};
    EXPECT_EQ(NoteDocLayout::numbers(blocks), (QList<int>{1, 2, 0, 1, 0, 1}));
}

TEST(NoteDocLayoutTest, PicturesKeepTheirShareAndAtMostSixLines)
{
    struct Case {
        const char *name;
        double imgWidth;
        double aspect;
        QSizeF size;
    };
    // A line is 25.8 high, so six are 154.8. The share 0.1 is raised to 0.28 (600 × 0.28 = 168)
    // and 1.4 is cut to 1. With aspect 0.2 the height 300 / 0.2 = 1500 is capped, while the width
    // stays 300.
    const double line = 15 * 1.72;
    const std::vector<Case> cases{
        {"stored share", 0.5, 2, {300, 150}},
        {"at least 28 %", 0.1, 2, {168, 84}},
        {"at most the width", 1.4, 4, {600, 150}},
        {"no aspect: 4/3", 0.3, 0, {180, 135}},
        {"very tall: six lines", 0.5, 0.2, {300, line * 6}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NoteDocLayout::pictureSize(600, c.imgWidth, c.aspect, 15, 1.72), c.size) << c.name;
    EXPECT_TRUE(NoteDocLayout::pictureSize(0, 0.5, 1, 15, 1.72).isEmpty());
}

TEST(NoteDocLayoutTest, SpansMarkBoldAndTags)
{
    using Span = NoteDocLayout::Span;
    struct Case {
        QString text;
        QList<BoldRange> bold;
        QList<Span> spans;
    };
    // These spans hold a start and an end, not a length. An empty text still yields one default
    // span, and the bold end 99 is cut to the text's length of 5.
    const std::vector<Case> cases{
        {u""_s, {}, {Span{}}},
        {u"#work，done"_s, {}, {{0, 5, false, true}, {5, 10, false, false}}},
        {u"# heading"_s, {}, {{0, 9, false, false}}},
        {u"ab #x"_s, {{0, 99}}, {{0, 3, true, false}, {3, 5, true, true}}},
        {u"abcd"_s, {{1, 2}}, {{0, 1}, {1, 2, true}, {2, 4}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NoteDocLayout::spans(c.text, c.bold), c.spans) << c.text.toStdString();
}

class NoteDocViewTest : public UiFixture {};

TEST_F(NoteDocViewTest, ShowsBlocksInLinesWithMarkers)
{
    const NoteDoc doc({of(BlockKind::Ordered, u"one"_s), of(BlockKind::Ordered, u"two"_s), of(BlockKind::Bullet),
                       of(BlockKind::Ordered, u"again"_s), DocBlock{.kind = BlockKind::Todo, .checked = true, .text = u"done"_s},
                       DocBlock{.kind = BlockKind::Image, .image = u"missing.png"_s, .imgWidth = 0.5, .imgAspect = 2},
                       text(u""_s), text(u"  "_s)});
    NoteDocView view(doc, 15, 1.72, nullptr);
    view.resize(600, view.heightForWidth(600));
    ASSERT_EQ(view.blocks().size(), 6) << "trailing blank lines are not shown";
    EXPECT_EQ(view.markerText(1), u"2."_s);
    EXPECT_EQ(view.markerText(2), u""_s);
    EXPECT_EQ(view.markerText(3), u"1."_s);
    const double line = 15 * 1.72;
    EXPECT_NEAR(view.blockRect(0).height(), line, 0.5);
    // The picture file is missing, so the height comes from the stored values: 600 × 0.5 / 2 =
    // 150.
    EXPECT_EQ(view.blockRect(5).height(), 4 + 150 + 4) << "a picture with its margins";
    ASSERT_NE(view.textLayout(4), nullptr);
    EXPECT_EQ(view.textLayout(4)->strikes().size(), 1) << "a checked item is struck through";
    EXPECT_EQ(view.textLayout(5), nullptr);

    NoteDocView blank(NoteDoc::blank(), 15, 1.72, nullptr);
    EXPECT_NEAR(blank.heightForWidth(600), line, 1) << "one empty line";
}

} // namespace
