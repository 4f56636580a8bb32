/*
 * Checks the mind map at two levels: first the bare view state that holds scale, translation and
 * collapsed ids, then a real 800 by 600 widget driven through taps and toolbar clicks. The state
 * tests feed in sizes and parsed outlines and read the numbers back. The widget tests set an
 * outline, find a card or badge through the current layout and transform, tap there, and compare
 * the ids still laid out. Ids are paths of child indexes: "0" is the root and "0.2" its third
 * child.
 */
#include "app/ui/mind_map/mind_map_view.h"

#include "app/ui/mind_map/mind_map_canvas_toolbar.h"
#include "app/ui/mind_map/mind_map_card.h"
#include "app/ui/mind_map/mind_map_view_state.h"
#include "tests/ui/ui_fixture.h"

#include <QTest>
#include <QToolButton>

namespace {

using namespace Qt::StringLiterals;

TEST(MindMapViewStateTest, ZoomInStepsBy118UpTo22AndZoomOutStopsAt035)
{
    MindMapViewState state;
    // Each value is the last one times 1.18. The fifth product would be about 2.288, so it is cut
    // to 2.2 and still counts as a change; the sixth call changes nothing and returns false.
    const qreal steps[] = {1.18, 1.3924, 1.643032, 1.93877776, 2.2};
    for (qreal expected : steps) {
        EXPECT_TRUE(state.zoomBy(1.18));
        EXPECT_NEAR(state.scale(), expected, 1e-9);
    }
    EXPECT_FALSE(state.zoomBy(1.18)) << "at the limit nothing changes";
    // Ends because zoomBy() returns false once the scale no longer changes. From 2.2, eleven steps
    // give about 0.368, the twelfth would give 0.313 and is held at 0.35, and the thirteenth
    // reports no change.
    while (state.zoomBy(0.85)) {
    }
    EXPECT_NEAR(state.scale(), 0.35, 1e-12);
    EXPECT_EQ(state.translation(), QPointF(0, 0)) << "the canvas's top-left corner stays";
}

// The expected numbers follow from taking 40 off the view's width and height, scaling to the
// tighter side within 0.45 to 1, then centring with at least 24 left and top. A 1000 by 400 canvas
// in 800 by 600 gives 760 / 1000 = 0.76; centring gives x = 20, raised to 24, and y = (600 - 304)
// / 2 = 148.
struct FitCase {
    const char *name;
    QSizeF view;
    QSizeF canvas;
    qreal scale;
    QPointF translation;
};

class FitTest : public testing::TestWithParam<FitCase> {};

TEST_P(FitTest, ScalesAndCentresTheCanvas)
{
    MindMapViewState state;
    // Starts from another scale, so a reset that multiplied into the old value instead of
    // replacing it would show.
    state.zoomBy(2);
    state.resetView(GetParam().view, GetParam().canvas);
    EXPECT_NEAR(state.scale(), GetParam().scale, 1e-12);
    EXPECT_NEAR(state.translation().x(), GetParam().translation.x(), 1e-9);
    EXPECT_NEAR(state.translation().y(), GetParam().translation.y(), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Views, FitTest,
    testing::Values(FitCase{"SmallCanvasIsCentredAtFullSize", {800, 600}, {480, 320}, 1, {160, 140}},
                    FitCase{"WideCanvasShrinksToTheViewWidth", {800, 600}, {1000, 400}, 0.76, {24, 148}},
                    FitCase{"NeverBelow045KeptAt24FromTheLeft", {800, 600}, {2000, 400}, 0.45, {24, 210}},
                    FitCase{"TallCanvasShrinksByHeight", {800, 600}, {500, 1120}, 0.5, {275, 24}}),
    [](const testing::TestParamInfo<FitCase> &info) { return std::string(info.param.name); });

TEST(MindMapViewStateTest, PanningStopsAt600BeyondTheCanvasEdges)
{
    MindMapViewState state;
    state.panBy({5000, -5000}, {800, 600}, {1000, 1000});
    // To the right the canvas may move 600. Upwards the limit is the view height less the canvas
    // and the margin: 600 - (1000 + 600) = -1000.
    EXPECT_EQ(state.translation(), QPointF(600, 600 - 1600));
}

TEST(MindMapViewStateTest, CollapseBranchesHidesEveryLevelBelowDepthOneAndExpandAllClears)
{
    MindMapViewState state;
    state.expandOrCollapseAll(parseMindMapMarkdown(u"# R\n- a\n- b"_s));
    EXPECT_TRUE(state.collapsed().isEmpty()) << "only leaves below the root: nothing to collapse";

    const MindMapNode deep = parseMindMapMarkdown(u"# R\n- a\n  - a1\n    - a2\n- b\n- c\n  - c1"_s);
    state.expandOrCollapseAll(deep);
    // The node "0.0.0" has a child too but is not listed: it already disappears with its collapsed
    // parent. The leaf "0.1" has nothing to hide.
    EXPECT_EQ(state.collapsed(), (QSet<QString>{u"0.0"_s, u"0.2"_s}));
    state.expandOrCollapseAll(deep);
    EXPECT_TRUE(state.collapsed().isEmpty());
}

class MindMapViewWidgetTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        view = std::make_unique<MindMapView>();
        view->resize(800, 600);
    }
    // The view goes before the base fixture is torn down, the reverse of the order in SetUp().
    void TearDown() override
    {
        view.reset();
        UiFixture::TearDown();
    }

    // The id must belong to a card that is laid out now, since the result is dereferenced
    // unchecked.
    QPointF centreOf(const QString &id) const { return view->cardRectInView(id)->center(); }
    // Takes the badge's centre in canvas coordinates and maps it through the current zoom and pan,
    // so that tapAt() gets view coordinates. The collapsed flag is passed along because the
    // badge's rectangle is computed from it.
    QPointF badgeOf(const QString &id) const
    {
        for (const MindMapLayoutBox &box : view->layout().boxes) {
            if (box.node.id == id)
                return view->state().transform().map(
                    mindMapBadgeRect(box, view->state().isCollapsed(id)).center());
        }
        ADD_FAILURE() << "no card " << id.toStdString();
        return {};
    }
    QStringList visibleIds() const
    {
        QStringList ids;
        for (const MindMapLayoutBox &box : view->layout().boxes)
            ids << box.node.id;
        return ids;
    }

    std::unique_ptr<MindMapView> view;
};

TEST_F(MindMapViewWidgetTest, TappingALinkedNodeWithChildrenOpensTheLinkAndItsBadgeStillCollapses)
{
    view->setMarkdown(u"# R\n- [Spec](note:abc)\n  - detail"_s);
    QStringList tapped;
    view->setOnTapNodeLink([&](const MindMapNode &node) { tapped << node.id + u"→"_s + *node.noteUuid(); });

    view->tapAt(centreOf(u"0.0"_s));
    EXPECT_EQ(tapped, QStringList{u"0.0→abc"_s});
    EXPECT_EQ(visibleIds(), (QStringList{u"0"_s, u"0.0"_s, u"0.0.0"_s})) << "the link tap does not collapse";

    view->tapAt(badgeOf(u"0.0"_s));
    EXPECT_EQ(visibleIds(), (QStringList{u"0"_s, u"0.0"_s}));
    // The second box is "0.0"; its collapsed badge shows 1 for the single node it hides.
    EXPECT_EQ(mindMapBadgeText(view->layout().boxes.at(1).node, true), u"1"_s);
    view->tapAt(badgeOf(u"0.0"_s));
    EXPECT_EQ(visibleIds().size(), 3) << "the badge expands again";
    EXPECT_EQ(tapped.size(), 1);

    view->setOnTapNodeLink({});
    view->tapAt(centreOf(u"0.0"_s));
    EXPECT_EQ(visibleIds(), (QStringList{u"0"_s, u"0.0"_s})) << "without a link handler the tap collapses";
}

TEST_F(MindMapViewWidgetTest, TheToolbarsFourthButtonCollapsesBranchesThenExpandsAll)
{
    AppLocale::instance().setValue(AppLanguage::En);
    AppLocale::instance().syncWithPlatform();
    view->rebuild();
    view->setMarkdown(u"# R\n- a\n  - a1\n- b"_s);
    QToolButton *fold = view->toolbar()->button(MindMapCanvasToolbar::Button::ExpandOrCollapse);
    EXPECT_EQ(fold->toolTip(), u"Collapse Branches"_s);
    fold->click();
    EXPECT_EQ(visibleIds(), (QStringList{u"0"_s, u"0.0"_s, u"0.1"_s}));
    EXPECT_EQ(fold->toolTip(), u"Expand All"_s);
    fold->click();
    EXPECT_EQ(visibleIds().size(), 4);
    EXPECT_EQ(fold->toolTip(), u"Collapse Branches"_s);
}

TEST_F(MindMapViewWidgetTest, FitsOnceWhenFirstSizedAndNeverAgainOnANewOutline)
{
    QString wide = u"# Root\n"_s;
    for (int i = 0; i < 60; ++i)
        wide += u"- branch "_s + QString::number(i) + u"\n"_s;
    view->setMarkdown(wide);
    view->show();
    // The fit comes with events after show(), so the test waits for the scale to leave its initial
    // 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->state().scale() != 1.0; }, 30000));
    const QTransform fitted = view->state().transform();
    EXPECT_NEAR(fitted.m11(), MindMapViewState::minFitScale, 1e-9) << "60 rows are taller than the view";

    view->toolbar()->button(MindMapCanvasToolbar::Button::ZoomIn)->click();
    EXPECT_NEAR(view->state().scale(), 0.45 * 1.18, 1e-9);
    view->setMarkdown(wide + u"- one more\n"_s);
    // Lets pending events run first; a second fit waiting in the queue would otherwise be missed.
    QCoreApplication::processEvents();
    EXPECT_NEAR(view->state().scale(), 0.45 * 1.18, 1e-9) << "a new outline keeps the view";
    // The root, the 60 branches and the added one.
    EXPECT_EQ(view->layout().boxes.size(), 62);
}

} // namespace
