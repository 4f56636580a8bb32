/*
 * Tests the document outline at two levels: the arithmetic of followOffset() alone, then the shown
 * widget. The widget tests drive it from outside: a ValueNotifier<int> names the active heading,
 * the outline marks that row and scrolls only if it is out of view, and a click comes back through
 * the callback as a source offset. The last test covers headings wider than the column.
 */
#include "app/ui/document/doc_outline.h"
#include "tests/ui/ui_fixture.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(DocOutlineTest, FollowingScrollsOnlyForRowsOutOfView)
{
    // rowTop counts from the top of the visible area and rowOffset from the top of the whole list,
    // so -40 and 200 mean a list scrolled by 240. A nullopt target leaves the scroll position
    // alone.
    struct Case {
        const char *name;
        double rowTop;
        double rowOffset;
        std::optional<double> target;
    };
    // A 300 high area, 20 high rows, 1000 of scroll range.
    const std::vector<Case> cases{
        {"fully visible", 100, 100, std::nullopt},
        {"touching the bottom", 280, 280, std::nullopt},
        {"below the visible part", 400, 400, 400 - 0.3 * 280},
        {"above the visible part", -40, 200, 200 - 0.3 * 280},
        {"clamped at the top", -5, 20, 0},
        {"clamped at the end", 2000, 2000, 1000},
    };
    // A row out of view lands with 30 % of the free height above it: 400 - 0.3 * (300 - 20) = 316.
    // The result is held to 0..1000, so 20 - 84 gives 0 and 2000 - 84 gives 1000.
    for (const Case &c : cases)
        EXPECT_EQ(DocOutline::followOffset(c.rowTop, 20, 300, c.rowOffset, 1000), c.target) << c.name;
}

class DocOutlineWidgetTest : public UiFixture {};

TEST_F(DocOutlineWidgetTest, MarksFollowsAndJumpsByOffset)
{
    QList<MdHeading> headings;
    for (int i = 0; i < 40; ++i)
        headings.append({1 + i % 3, u"Heading %1"_s.arg(i), qsizetype(i * 100 + 7)});
    ValueNotifier<int> active(-1);
    QList<qsizetype> jumps;
    DocOutline outline(headings, &active, [&jumps](qsizetype offset) { jumps.append(offset); });
    outline.resize(DocOutline::panelWidth, 300);
    outline.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&outline));
    EXPECT_EQ(outline.width(), 180);
    EXPECT_EQ(outline.activeRow(), -1);

    active.setValue(2);
    EXPECT_EQ(outline.activeRow(), 2);
    EXPECT_FALSE(outline.isFollowing()) << "a visible row does not scroll the list";

    active.setValue(99);
    EXPECT_EQ(outline.activeRow(), -1) << "beyond the list: nothing marked";
    EXPECT_FALSE(outline.isFollowing());

    active.setValue(35);
    EXPECT_EQ(outline.activeRow(), 35);
    EXPECT_TRUE(outline.isFollowing()) << "a row below the visible part is brought into view";

    QTest::mouseClick(outline.rows()[3], Qt::LeftButton);
    EXPECT_EQ(jumps, QList<qsizetype>{307}) << "the heading's source offset, not its index";

    outline.setHeadings(headings.mid(0, 5));
    EXPECT_EQ(outline.rows().size(), 5);
}

TEST_F(DocOutlineWidgetTest, LongHeadingsAreCutAndShownWholeInTheirTooltip)
{
    const QString longText = u"A heading far longer than the narrow outline column can show on one line"_s;
    ValueNotifier<int> active(0);
    DocOutline outline({{1, longText, 0}, {2, u"Short"_s, 50}}, &active, {});
    outline.resize(DocOutline::panelWidth, 300);
    QTextDocument tip; // tooltips hold the heading as escaped rich text
    tip.setHtml(outline.rows()[0]->toolTip());
    EXPECT_EQ(tip.toPlainText(), longText);
    EXPECT_LE(outline.rows()[0]->sizeHint().width(), DocOutline::panelWidth);
}

} // namespace
