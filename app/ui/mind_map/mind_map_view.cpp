/*
 * Shows a Markdown outline as a mind map that can be panned, zoomed, folded and tapped. A change
 * of text, selection, highlight or folding goes through _redraw, which parses the outline, lays it
 * out and schedules a repaint. Panning, fitting and wheel zooming change only the view transform
 * in m_state and repaint. The layout stays in canvas coordinates: painting applies the transform,
 * and taps go through its inverse. A left press becomes either a drag or, on release, a tap.
 */
#include "app/ui/mind_map/mind_map_view.h"

#include "app/ui/mind_map/mind_map_canvas_toolbar.h"
#include "app/ui/mind_map/mind_map_card.h"
#include "app/ui/mind_map/mind_map_font_measurer.h"
#include "app/ui/theme/pal.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>

namespace {

constexpr int _toolbarInset = 16;
// A press that moves less than this is a tap, not a drag.
constexpr qreal _dragThreshold = 4;

bool _touches(const MindMapLayoutEdge &edge, const std::optional<QString> &id)
{
    return id && (edge.parentId == *id || edge.childId == *id);
}

} // namespace

MindMapView::MindMapView(QWidget *parent)
    : QWidget(parent)
    , m_measurer(std::make_unique<MindMapFontMeasurer>())
{
    // Qt no longer clears the background with this set, so paintEvent has to fill the whole area
    // it is asked to repaint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves arrive only while a button is held down.
    setMouseTracking(false);
    m_toolbar = new MindMapCanvasToolbar(this);
    connect(m_toolbar, &MindMapCanvasToolbar::triggered, this, [this](MindMapCanvasToolbar::Button which) {
        switch (which) {
        case MindMapCanvasToolbar::Button::ZoomOut:
            zoomBy(0.85);
            break;
        case MindMapCanvasToolbar::Button::ZoomIn:
            zoomBy(1.18);
            break;
        case MindMapCanvasToolbar::Button::Fit:
            resetView();
            break;
        case MindMapCanvasToolbar::Button::ExpandOrCollapse:
            expandOrCollapseAll();
            break;
        }
    });
    // Needs the toolbar and the measurer, so it comes last.
    _redraw();
}

MindMapView::~MindMapView() = default;

void MindMapView::setMarkdown(const QString &markdown)
{
    m_markdown = markdown;
    _redraw();
}

void MindMapView::setFallbackTitle(const std::optional<QString> &title)
{
    m_fallbackTitle = title;
    _redraw();
}

void MindMapView::setSelectedId(const std::optional<QString> &id)
{
    m_selectedId = id;
    _redraw();
}

void MindMapView::setHighlightIds(const QSet<QString> &ids)
{
    m_highlightIds = ids;
    _redraw();
}

void MindMapView::setOnTapNodeLink(LinkTap onTap)
{
    m_onTapNodeLink = std::move(onTap);
}

// The order matters: the layout is built from the fresh root. Replacing m_layout invalidates
// references to its boxes, so a caller looping over them has to stop once this has run.
void MindMapView::_redraw()
{
    m_root = parseMindMapMarkdown(m_markdown, m_fallbackTitle);
    m_layout = layoutMindMapTree(m_root, m_state.collapsed(), *m_measurer);
    m_toolbar->setAnyCollapsed(!m_state.collapsed().isEmpty());
    update();
}

void MindMapView::zoomBy(qreal factor)
{
    if (m_state.zoomBy(factor))
        _redraw();
}

void MindMapView::resetView()
{
    m_state.resetView(size(), m_layout.size);
    update();
}

void MindMapView::toggleCollapse(const QString &id)
{
    // id may refer into m_layout, as it does when a badge is tapped, so it has to be used before
    // _redraw replaces the layout.
    m_state.toggleCollapse(id);
    _redraw();
}

void MindMapView::expandOrCollapseAll()
{
    m_state.expandOrCollapseAll(m_root);
    _redraw();
}

void MindMapView::tapAt(QPointF viewPoint)
{
    bool invertible = false;
    const QPointF at = m_state.transform().inverted(&invertible).map(viewPoint);
    // inverted returns the identity for a transform without an inverse, so the mapped point would
    // mean nothing.
    if (!invertible)
        return;
    // Badges reach beyond their cards, so they are looked for first.
    for (const MindMapLayoutBox &box : std::as_const(m_layout.boxes)) {
        if (!box.node.children.isEmpty() && mindMapBadgeRect(box, m_state.isCollapsed(box.node.id)).contains(at)) {
            // This replaces the list being looped over, hence the return right after it.
            toggleCollapse(box.node.id);
            return;
        }
    }
    for (const MindMapLayoutBox &box : std::as_const(m_layout.boxes)) {
        if (!box.rect.contains(at))
            continue;
        // Copied because the handler may change the outline, which would replace the box while the
        // node is still in use.
        const MindMapNode node = box.node;
        // A link takes precedence over folding, so a linked card with children folds only by its
        // badge as long as a handler is set. A card with neither link nor children ignores the
        // tap.
        if (node.linkTarget && !node.linkTarget->isEmpty() && m_onTapNodeLink)
            m_onTapNodeLink(node);
        else if (!node.children.isEmpty())
            toggleCollapse(node.id);
        return;
    }
}

// Gives nothing for an id that is not laid out, which includes nodes below a collapsed one.
std::optional<QRectF> MindMapView::cardRectInView(const QString &id) const
{
    for (const MindMapLayoutBox &box : m_layout.boxes) {
        if (box.node.id == id)
            return m_state.transform().mapRect(box.rect);
    }
    return std::nullopt;
}

void MindMapView::rebuild()
{
    m_toolbar->rebuild();
    update();
}

void MindMapView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Filled before the transform is set, since the event's rectangle is in widget coordinates.
    painter.fillRect(event->rect(), Pal::page());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setTransform(m_state.transform());
    // Only what meets the repainted area is drawn: a large map mostly lies
    // outside the view.
    const QRectF visible = m_state.transform().inverted().mapRect(QRectF(event->rect())).adjusted(-20, -20, 20, 20);
    for (const MindMapLayoutEdge &edge : std::as_const(m_layout.edges)) {
        // normalized is needed because a child may lie above its parent. The margin also gives a
        // level edge some height: QRectF treats a rectangle of height 0 as meeting nothing, so the
        // edge to an only child could vanish.
        const QRectF span = QRectF(edge.start, edge.end).normalized().adjusted(-2, -2, 2, 2);
        if (span.intersects(visible))
            paintMindMapEdge(painter, edge, _touches(edge, m_selectedId));
    }
    for (const MindMapLayoutBox &box : std::as_const(m_layout.boxes)) {
        if (!box.rect.adjusted(-12, -12, 14, 12).intersects(visible))
            continue;
        MindMapCardState state;
        state.collapsed = m_state.isCollapsed(box.node.id);
        state.selected = m_selectedId && *m_selectedId == box.node.id;
        state.highlighted = m_highlightIds.contains(box.node.id);
        paintMindMapCard(painter, box, state);
    }
}

void MindMapView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _placeToolbar();
    _fitOnceSized();
}

void MindMapView::_placeToolbar()
{
    // The position below depends on the toolbar's height, so its size is settled first. In a view
    // 600 high, a toolbar of 40 lands at y = 600 - 16 - 40 = 544.
    m_toolbar->adjustSize();
    m_toolbar->move(_toolbarInset, height() - _toolbarInset - m_toolbar->height());
    m_toolbar->raise();
}

void MindMapView::_fitOnceSized()
{
    if (m_state.isFitted() || width() <= 0 || height() <= 0)
        return;
    // Marked before the timer fires, so that further resizes in the meantime do not queue a second
    // fit. A view without an area returns above and is fitted at a later resize.
    m_state.markFitted();
    // After this frame, so the view has its final size.
    QTimer::singleShot(0, this, [guard = QPointer<MindMapView>(this)] {
        if (guard)
            guard->resetView();
    });
}

void MindMapView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressAt = event->position();
    m_lastDragAt = event->position();
    m_dragging = false;
}

void MindMapView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressAt)
        return;
    // The distance is the sum of both axes: a move by (2, 1) is 3 and still a tap, (2, 2) is 4 and
    // starts a drag. Once dragging, coming back near the press point does not turn it into a tap.
    if (!m_dragging && (event->position() - *m_pressAt).manhattanLength() < _dragThreshold)
        return;
    m_dragging = true;
    setCursor(Qt::ClosedHandCursor);
    // On the first drag step m_lastDragAt is still the press point, so the distance held back by
    // the threshold is made up and the map stays under the pointer.
    m_state.panBy(event->position() - m_lastDragAt, size(), m_layout.size);
    m_lastDragAt = event->position();
    update();
}

void MindMapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressAt)
        return;
    const bool tap = !m_dragging;
    // The press is cleared before tapAt, so a link handler runs with no press pending.
    m_pressAt.reset();
    m_dragging = false;
    unsetCursor();
    if (tap)
        tapAt(event->position());
}

void MindMapView::wheelEvent(QWheelEvent *event)
{
    const QPoint steps = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        // One notch of the wheel zooms as far as the toolbar's buttons.
        const qreal factor = steps.y() > 0 ? 1.18 : steps.y() < 0 ? 0.85 : 1;
        m_state.zoomAround(factor, event->position());
    } else {
        // Devices without pixel deltas report angles, usually 120 per notch, which pans by 60 px.
        const QPointF delta = event->pixelDelta().isNull() ? QPointF(steps) / 2 : QPointF(event->pixelDelta());
        m_state.panBy(delta, size(), m_layout.size);
    }
    update();
    event->accept();
}
