#pragma once

#include "app/data/notes/mind_map.h"

#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QTransform>

// What the mind-map canvas keeps between redraws: the view transform (a
// uniform scale and a translation; a canvas point p is drawn at
// translation + scale x p), the collapsed node ids and whether the one
// automatic fit has happened. Node ids are positions, so after an edit a
// collapsed id may name another node or none; both survive a new outline.
class MindMapViewState {
public:
    static constexpr qreal minScale = 0.35;
    static constexpr qreal maxScale = 2.2;
    // Fitting never shrinks below this, nor grows above 1.
    static constexpr qreal minFitScale = 0.45;
    // How far panning may move the canvas beyond each of its edges.
    static constexpr qreal boundaryMargin = 600;

    const QTransform &transform() const { return m_transform; }
    qreal scale() const;
    QPointF translation() const { return {m_transform.dx(), m_transform.dy()}; }

    const QSet<QString> &collapsed() const { return m_collapsed; }
    bool isCollapsed(const QString &id) const { return m_collapsed.contains(id); }
    bool isFitted() const { return m_fitted; }
    void markFitted() { m_fitted = true; }

    // Scales by factor, the result kept within minScale … maxScale; the
    // translation stays, so the canvas's top-left corner keeps its place.
    // False when at a limit nothing changed.
    bool zoomBy(qreal factor);
    // Scales by factor (kept within the limits) around the view point
    // anchor, which stays over the same canvas point.
    void zoomAround(qreal factor, QPointF anchor);
    // Fits canvas into view: scale min(1, (view - 40) / canvas) kept within
    // minFitScale … 1, the canvas centred and at least 24 from the top-left.
    void resetView(QSizeF view, QSizeF canvas);
    // Moves the canvas by delta view pixels, as far as the boundary margin
    // allows on each axis.
    void panBy(QPointF delta, QSizeF view, QSizeF canvas);

    void toggleCollapse(const QString &id);
    // Clears the collapsed set when it holds anything; otherwise collapses
    // every child of root that has children, so only the root and its
    // children stay visible.
    void expandOrCollapseAll(const MindMapNode &root);

private:
    void _set(qreal scale, QPointF translation);

    QTransform m_transform;
    QSet<QString> m_collapsed;
    bool m_fitted = false;
};
