/*
 * Checks how MarkdownHit maps points, offsets and headings to Markdown source through a list of
 * laid-out blocks. Most tests build that list by hand from block() and anchor(), so the geometry
 * is exact and a stub lambda stands in for text hit testing. The last test takes its anchors from
 * a shown MarkdownView instead, which ties the same mapping to real layout. Expected values are
 * offsets into the Markdown source, indexes into the heading list or scroll bar values.
 */
#include "app/ui/markdown/markdown_hit.h"
#include "app/ui/markdown/markdown_view.h"

#include <QScrollArea>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A negative contentStart means the content begins where the block does; a fenced code block
// passes both, since its text starts after the fence line.
MdBlock block(MdType type, qsizetype srcStart, qsizetype contentStart = -1, const QString &text = {})
{
    MdBlock b;
    b.type = type;
    b.srcStart = srcStart;
    b.contentStart = contentStart < 0 ? srcStart : contentStart;
    b.text = text;
    return b;
}

// The box starts at x 0 and is 600 wide, so tests vary only the vertical placement. Without a text
// callback the block has no text position to offer, as for an image or a rule.
MarkdownAnchor anchor(const MdBlock &b, double top, double height = 30, std::function<int(QPointF)> text = {})
{
    return {b, QRectF(0, top, 600, height), std::move(text)};
}

// Positions count rendered characters, offsets count code units of the raw text. In "a **bold** c"
// position 3 lies after the "b", which is raw index 4, hence offset 5. A position past the end
// clamps to the text's length.
TEST(MarkdownHitTest, RawOffsetSkipsMarkupAndCountsFormulasOnce)
{
    struct Case {
        QString text;
        int position;
        qsizetype offset;
    };
    const std::vector<Case> cases{
        {u"abc"_s, 1, 1},
        {u"a **bold** c"_s, 3, 5},  // inside the bold run: past the opening "**"
        {u"a **bold** c"_s, 2, 2},  // the boundary belongs to the plain run before
        {u"x $y$ z"_s, 3, 4},       // just after a formula: the end of its TeX, before the "$"
        {u"x $y^2$ z"_s, 3, 4},     // a formula is one position: one code unit into its TeX
        {u"x $y^2$ z"_s, 4, 8},
        {u"abc"_s, 99, 3},
        {u""_s, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MarkdownHit::rawOffsetIn(c.text, c.position), c.offset) << c.text.toStdString() << " @" << c.position;
}

TEST(MarkdownHitTest, SourceOffsetUnderAPoint)
{
    // The stubs ignore the point and return a fixed rendered position, so the expected sums depend
    // on the mapping alone.
    const QList<MarkdownAnchor> anchors{
        anchor(block(MdType::hr, 0), 0, 1),
        anchor(block(MdType::paragraph, 5, 5, u"a **b** c"_s), 20, 30, [](QPointF) { return 3; }),
        anchor(block(MdType::image, 20), 80, 200),
        anchor(block(MdType::code, 40, 48, u"l1\nl2\nl3"_s), 300, 80, [](QPointF) { return 7; }),
    };
    EXPECT_EQ(MarkdownHit::sourceOffsetAt(nullptr, {1, 1}), std::nullopt);
    const QList<MarkdownAnchor> none;
    EXPECT_EQ(MarkdownHit::sourceOffsetAt(&none, {1, 1}), std::nullopt);
    EXPECT_EQ(MarkdownHit::sourceOffsetAt(&anchors, {10, 100}), 20) << "an image gives the start of its line";
    EXPECT_EQ(MarkdownHit::sourceOffsetAt(&anchors, {10, 0.5}), 0) << "a rule gives its start";
    EXPECT_EQ(MarkdownHit::sourceOffsetAt(&anchors, {10, 350}), 48 + 7) << "code maps one to one";
    // Rendered position 3 in "a **b** c" is raw offset 5, added to the content start 5.
    EXPECT_EQ(MarkdownHit::sourceOffsetAt(&anchors, {10, 30}), 5 + 5) << "bold maps past its opening marker";
    // The paragraph ends at 50 and the image starts at 80: y 55 is 5 away from the one and 25 from
    // the other, and y 75 is the reverse.
    EXPECT_EQ(MarkdownHit::sourceOffsetAt(&anchors, {10, 55}), 5 + 5) << "a gap nearer the paragraph";
    EXPECT_EQ(MarkdownHit::sourceOffsetAt(&anchors, {10, 75}), 20) << "a gap nearer the image";
}

// The point at y 110 lies in both boxes; the result is the rule's 10, not the image's 0, although
// the image comes first in the list.
TEST(MarkdownHitTest, SmallestContainingAnchorWins)
{
    const QList<MarkdownAnchor> anchors{
        anchor(block(MdType::image, 0), 0, 300),
        anchor(block(MdType::hr, 10), 100, 20),
    };
    EXPECT_EQ(MarkdownHit::sourceOffsetAt(&anchors, {5, 110}), 10);
}

TEST(MarkdownHitTest, ActiveHeading)
{
    const QRectF viewport(0, 100, 600, 400);
    struct Case {
        const char *name;
        QList<double> headingTops; // relative to the viewport's top
        int expected;
    };
    const std::vector<Case> cases{
        {"first heading below the threshold", {100, 400}, 0},
        {"last one above 72 wins", {-300, -20, 60}, 2},
        {"stops at the first one past 72", {-300, 73}, 0},
        {"exactly 72 counts", {-10, 72}, 1},
    };
    for (const Case &c : cases) {
        QList<MarkdownAnchor> anchors;
        QList<qsizetype> offsets;
        for (int i = 0; i < c.headingTops.size(); ++i) {
            anchors.append(anchor(block(MdType::h2, i * 10), viewport.top() + c.headingTops[i]));
            // Paragraphs between the headings have offsets missing from the list, so they must not
            // count as headings.
            anchors.append(anchor(block(MdType::paragraph, i * 10 + 5), viewport.top() + c.headingTops[i] + 40));
            offsets.append(i * 10);
        }
        EXPECT_EQ(MarkdownHit::headingAt(&anchors, viewport, offsets), c.expected) << c.name;
    }
    const QList<MarkdownAnchor> anchors{anchor(block(MdType::h1, 0), 0)};
    EXPECT_EQ(MarkdownHit::headingAt(nullptr, viewport, {0}), -1);
    EXPECT_EQ(MarkdownHit::headingAt(&anchors, viewport, {}), -1);
    // With no listed heading among the anchors the result stays at index 0, unlike the -1 for a
    // missing or empty list.
    EXPECT_EQ(MarkdownHit::headingAt(&anchors, viewport, {99}), 0) << "a heading not laid out is skipped";
}

TEST(MarkdownHitTest, ScrollOffsets)
{
    const QRectF viewport(0, 100, 600, 400);
    const QList<MarkdownAnchor> anchors{
        anchor(block(MdType::h1, 10), 150, 40),
        anchor(block(MdType::paragraph, 30), 200, 40),
        anchor(block(MdType::paragraph, 80), 900, 40),
    };
    // The block's top is 100 below the viewport's top; the 12 leaves a gap above it after
    // scrolling.
    EXPECT_EQ(MarkdownHit::offsetOfBlock(&anchors, viewport, 30, 1000), 1000 + 100 - 12);
    EXPECT_EQ(MarkdownHit::offsetOfBlock(&anchors, viewport, 31, 1000), std::nullopt) << "not a block start";
    EXPECT_EQ(MarkdownHit::offsetOfBlock(&anchors, std::nullopt, 30, 1000), std::nullopt);
    // Offset 35 falls in the block starting at 30, since the next starts at 80; its box from 200
    // to 240 fits the viewport's 100 to 500.
    EXPECT_EQ(MarkdownHit::offsetToReveal(&anchors, viewport, 35, 0), std::nullopt) << "fully on screen";
    EXPECT_EQ(MarkdownHit::offsetToReveal(&anchors, viewport, 0, 0), std::nullopt)
        << "before the first block: the first block, on screen";
    // The block at 900 is 800 below the viewport's top; scrolling to 750 leaves it 100 below that
    // top.
    EXPECT_EQ(MarkdownHit::offsetToReveal(&anchors, viewport, 85, 50), 50 + 800 - 100);
    const QList<MarkdownAnchor> none;
    EXPECT_EQ(MarkdownHit::offsetToReveal(&none, viewport, 0, 0), std::nullopt);
}

TEST(MarkdownHitTest, PointsInAShownViewMapToTheSource)
{
    const QString markdown = u"Intro with **bold** words\n\n```\nline one\nline two\nline three\n```\n\n---\n"_s;
    QScrollArea area;
    // The scroll area takes ownership of the view in setWidget and deletes it.
    auto *view = new MarkdownView(markdown, 15, 720, Qt::AlignLeft | Qt::AlignTop);
    area.setWidgetResizable(true);
    area.setWidget(view);
    area.resize(760, 600);
    area.show();
    view->resize(740, view->heightForWidth(740));
    const QList<MarkdownAnchor> anchors = view->anchors();
    ASSERT_EQ(anchors.size(), 3);

    // Right of a short line: the end of that line.
    const QRectF paragraph = anchors[0].rect;
    EXPECT_EQ(MarkdownHit::sourceOffsetAt(&anchors, QPointF(paragraph.right() - 2, paragraph.center().y())),
              markdown.indexOf(u"words"_s) + 5);

    // The start of the third code line.
    const QRectF code = anchors[1].rect;
    // Code line height at text size 15: 13.5 * 1.6 = 21.6.
    const double line = (15 - 1.5) * 1.6;
    // One pixel past the 12 px inset lands in the first character's left part; 2.5 lines down is
    // the middle of the third line.
    const QPointF third(code.left() + 12 + 1, code.top() + 12 + line * 2.5);
    EXPECT_EQ(MarkdownHit::sourceOffsetAt(&anchors, third), markdown.indexOf(u"line three"_s));

    // A rule gives the start of its line.
    EXPECT_EQ(MarkdownHit::sourceOffsetAt(&anchors, anchors[2].rect.center()), markdown.indexOf(u"---"_s));
}

} // namespace
