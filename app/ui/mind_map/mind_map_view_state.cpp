/*
 * Keeps the pan and zoom of a canvas as one uniform scale plus a translation, next to the set of
 * collapsed node ids. Zooming, fitting and panning each work out a new scale and translation and
 * replace the whole transform through _set(), so no rotation or shear can build up. View and
 * canvas sizes come from the caller on each call and are not stored.
 */
#include "app/ui/mind_map/mind_map_view_state.h"

#include <algorithm>
#include <cmath>

namespace {

// The translation on one axis after a pan, kept where the view still shows
// only canvas and margin; a view larger than that range keeps its place.
qreal _clampAxis(qreal wanted, qreal current, qreal viewLength, qreal canvasLength, qreal scale)
{
    // The margin scales with the zoom. View 800, canvas 1000 and scale 1 allow translations from
    // -800 to 600; canvas 400 at scale 0.35 gives 450 to 210, an empty range that std::clamp must
    // not be given.
    const qreal margin = MindMapViewState::boundaryMargin * scale;
    const qreal lowest = viewLength - (canvasLength * scale + margin);
    const qreal highest = margin;
    if (lowest > highest)
        return current;
    return std::clamp(wanted, lowest, highest);
}

} // namespace

qreal MindMapViewState::scale() const
{
    return std::max(std::hypot(m_transform.m11(), m_transform.m12()),
                    std::hypot(m_transform.m21(), m_transform.m22()));
}

void MindMapViewState::_set(qreal scale, QPointF translation)
{
    m_transform = QTransform(scale, 0, 0, scale, translation.x(), translation.y());
}

bool MindMapViewState::zoomBy(qreal factor)
{
    const qreal current = scale();
    const qreal next = std::clamp(current * factor, minScale, maxScale);
    if (next == current)
        return false;
    _set(next, translation());
    return true;
}

void MindMapViewState::zoomAround(qreal factor, QPointF anchor)
{
    const qreal current = scale();
    const qreal next = std::clamp(current * factor, minScale, maxScale);
    if (next == current)
        return;
    // On one axis, anchor 300, translation 100 and scale 1 give canvas point 200; at scale 2 the
    // translation becomes 300 - 400 = -100.
    const QPointF canvasPoint = (anchor - translation()) / current;
    _set(next, anchor - canvasPoint * next);
}

void MindMapViewState::resetView(QSizeF view, QSizeF canvas)
{
    // The floor of 1.0 keeps an empty canvas from dividing by zero. View 840 x 640 with canvas
    // 1600 x 600 gives sx 0.5 and sy 1, so scale 0.5; centring gives x 20, raised to 24, and y
    // 170.
    const qreal sx = (view.width() - 40) / std::max(canvas.width(), 1.0);
    const qreal sy = (view.height() - 40) / std::max(canvas.height(), 1.0);
    const qreal s = std::clamp(std::min({1.0, sx, sy}), minFitScale, 1.0);
    _set(s, QPointF(std::max(24.0, (view.width() - canvas.width() * s) / 2),
                    std::max(24.0, (view.height() - canvas.height() * s) / 2)));
}

void MindMapViewState::panBy(QPointF delta, QSizeF view, QSizeF canvas)
{
    const qreal s = scale();
    const QPointF at = translation();
    _set(s, QPointF(_clampAxis(at.x() + delta.x(), at.x(), view.width(), canvas.width(), s),
                    _clampAxis(at.y() + delta.y(), at.y(), view.height(), canvas.height(), s)));
}

void MindMapViewState::toggleCollapse(const QString &id)
{
    // remove() returns false when the id was not in the set, which is the case where it has to be
    // added.
    if (!m_collapsed.remove(id))
        m_collapsed.insert(id);
}

void MindMapViewState::expandOrCollapseAll(const MindMapNode &root)
{
    if (!m_collapsed.isEmpty()) {
        m_collapsed.clear();
        return;
    }
    for (const MindMapNode &child : root.children) {
        if (!child.children.isEmpty())
            m_collapsed.insert(child.id);
    }
}
