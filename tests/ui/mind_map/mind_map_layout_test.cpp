/*
 * Checks the geometry of the mind map layout against exact coordinates. An outline is parsed into
 * a tree, laid out with a measurer whose sizes are plain arithmetic rather than font metrics, and
 * compared card by card with a table. Separate tests cover where edges attach and how a chip
 * widens its card.
 */
#include "app/ui/mind_map/mind_map_layout.h"

#include "app/ui/theme/app_locale.h"

#include <QtMath>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// Every character half the style's size wide; wrapped text takes as many
// lines as its width needs, each size x line height tall.
class FixedMeasurer final : public MindMapTextMeasurer {
public:
    // With 40 characters at 12.5 px the width is 250; against a limit of 230 that makes two lines,
    // and the reported width is cut to 230. A single-line text stays one line high but is still
    // cut to the limit.
    QSizeF measure(const QString &text, const MindMapTextStyle &style, qreal maxWidth,
                   bool singleLine) const override
    {
        const qreal width = text.size() * style.pixelSize / 2;
        const int lines = singleLine || width <= maxWidth ? 1 : int(std::ceil(width / maxWidth));
        return {std::min(width, maxWidth), lines * style.pixelSize * style.lineHeight};
    }
};

// An expected card. The id is the path of child positions from the root: "0" is the root, "0.1"
// its second child.
struct Box {
    QString id;
    QRectF rect;
};

// The boxes are listed parent first, then each child with its subtree, so "0.0.0" stands before
// "0.1". An id in collapsed keeps its own card but hides everything below it, edges included.
struct LayoutCase {
    const char *name;
    QString markdown;
    QSet<QString> collapsed;
    QList<Box> boxes;
    QSizeF canvas;
    int edges;
};

// The numbers follow from a 44 margin, 46 between columns and 14 between siblings. Three leaves
// take 3 x 34 + 2 x 14 = 130, so the root's middle is at 44 + 65 = 109 and its top at 89. The
// columns start at 44, at 44 + 110 + 46 = 200 and at 200 + 88 + 46 = 334. The canvas ends 88
// beyond the rightmost card, 334 + 88 + 88 = 510, and is at least 480 x 320.
class LayoutTableTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTableTest, PlacesEveryVisibleCardAndSizesTheCanvas)
{
    const LayoutCase &c = GetParam();
    // "Map" is the root's title when the outline has no heading of its own.
    const MindMapLayout layout =
        layoutMindMapTree(parseMindMapMarkdown(c.markdown, u"Map"_s), c.collapsed, FixedMeasurer());
    // Fatal, because the loop below indexes both lists by the same position.
    ASSERT_EQ(layout.boxes.size(), c.boxes.size());
    for (qsizetype i = 0; i < c.boxes.size(); ++i) {
        EXPECT_EQ(layout.boxes.at(i).node.id, c.boxes.at(i).id) << i;
        const QRectF got = layout.boxes.at(i).rect;
        const QRectF want = c.boxes.at(i).rect;
        // Positions come from sums of fractions such as 53.275, so they are compared with a
        // tolerance.
        EXPECT_NEAR(got.x(), want.x(), 1e-9) << c.boxes.at(i).id.toStdString();
        EXPECT_NEAR(got.y(), want.y(), 1e-9) << c.boxes.at(i).id.toStdString();
        EXPECT_NEAR(got.width(), want.width(), 1e-9) << c.boxes.at(i).id.toStdString();
        EXPECT_NEAR(got.height(), want.height(), 1e-9) << c.boxes.at(i).id.toStdString();
    }
    EXPECT_EQ(layout.size, c.canvas);
    EXPECT_EQ(layout.edges.size(), c.edges);
}

// Root "Map"/"R": 110 x 40 (its minimum). A short depth-1 or deeper title:
// 88 x 34 (text 17.55 or 16.875 high, padded by 16, then the minimum).
INSTANTIATE_TEST_SUITE_P(
    Trees, LayoutTableTest,
    testing::Values(
        LayoutCase{"EmptyOutlineIsALoneRootOnTheSmallestCanvas", u""_s, {}, {{u"0"_s, {44, 44, 110, 40}}},
                   {480, 320}, 0},
        LayoutCase{"ThreeLeavesMakeA130HighSlotWithTheRootCentred",
                   u"# R\n- a\n- b\n- c"_s,
                   {},
                   {{u"0"_s, {44, 89, 110, 40}},
                    {u"0.0"_s, {200, 44, 88, 34}},
                    {u"0.1"_s, {200, 92, 88, 34}},
                    {u"0.2"_s, {200, 140, 88, 34}}},
                   {480, 320},
                   3},
        LayoutCase{"ADeeperLevelTakesTheNextColumn",
                   u"# R\n- a\n  - b\n- c"_s,
                   {},
                   {{u"0"_s, {44, 65, 110, 40}},
                    {u"0.0"_s, {200, 44, 88, 34}},
                    {u"0.0.0"_s, {334, 44, 88, 34}},
                    {u"0.1"_s, {200, 92, 88, 34}}},
                   {510, 320},
                   3},
        LayoutCase{"ACollapsedBranchHidesItsSubtreeAndEdges",
                   u"# R\n- a\n  - b\n- c"_s,
                   {u"0.0"_s},
                   {{u"0"_s, {44, 65, 110, 40}}, {u"0.0"_s, {200, 44, 88, 34}}, {u"0.1"_s, {200, 92, 88, 34}}},
                   {480, 320},
                   2},
        LayoutCase{"ACollapsedRootLeavesOneCard", u"# R\n- a\n- b"_s, {u"0"_s}, {{u"0"_s, {44, 44, 110, 40}}},
                   {480, 320}, 0},
        // 25 more for the chip's line: 17.55 + 25 + 16 high.
        LayoutCase{"ALinkAddsTheChipLine",
                   u"# R\n- [Spec](note:abc)"_s,
                   {},
                   {{u"0"_s, {44, 53.275, 110, 40}}, {u"0.0"_s, {200, 44, 88, 58.55}}},
                   {480, 320},
                   1},
        // 40 characters of 6.25 px: 250 px, wrapped at 230 into two lines.
        LayoutCase{"ALongTitleWrapsAt230",
                   u"# R\n- a\n  - "_s + QString(40, u'w'),
                   {},
                   {{u"0"_s, {44, 48.875, 110, 40}},
                    {u"0.0"_s, {200, 51.875, 88, 34}},
                    {u"0.0.0"_s, {334, 44, 258, 2 * 16.875 + 16}}},
                   {680, 320},
                   2}),
    [](const testing::TestParamInfo<LayoutCase> &info) { return std::string(info.param.name); });

TEST(MindMapLayoutTest, EdgesRunFromTheParentsRightMiddleToTheChildSlotsLeftMiddle)
{
    const MindMapLayout layout =
        layoutMindMapTree(parseMindMapMarkdown(u"# R\n- a\n- b\n- c"_s), {}, FixedMeasurer());
    ASSERT_EQ(layout.edges.size(), 3);
    // The middles of the children: their tops at 44, 92 and 140, plus half of 34.
    const qreal ends[] = {61, 109, 157};
    for (int i = 0; i < 3; ++i) {
        const MindMapLayoutEdge &edge = layout.edges.at(i);
        EXPECT_EQ(edge.parentId, u"0"_s);
        EXPECT_EQ(edge.childId, u"0."_s + QString::number(i));
        // The root's right edge is at 44 + 110 = 154 and its middle at 89 + 20 = 109. All three
        // edges leave from this one point.
        EXPECT_EQ(edge.start, QPointF(154, 109));
        EXPECT_EQ(edge.end, QPointF(200, ends[i]));
    }
}

TEST(MindMapLayoutTest, AChipWithoutLabelReadsViewArticleAndWidensItsCard)
{
    AppLocale::instance().setValue(AppLanguage::En);
    AppLocale::instance().syncWithPlatform();
    // The link's label is a single space, which must count as no label.
    const MindMapNode node = parseMindMapMarkdown(u"- x [ ](file:a.md)"_s).children.first();
    EXPECT_EQ(mindMapChipLabel(node), u"View Article"_s);
    // "View Article": 12 x 5.25 = 63 wide, + 26 = 89; the card adds 22 + 6.
    EXPECT_DOUBLE_EQ(measureMindMapNode(node, FixedMeasurer()).width(), 89 + 28);
    // There is no fixture to put the language back, so the test does it itself. The checks above
    // are not fatal, so this runs even if one fails.
    AppLocale::instance().setValue(AppLanguage::Zh);
    AppLocale::instance().syncWithPlatform();
}

} // namespace
