#pragma once

#include "app/data/notes/mind_map.h"
#include "app/ui/mind_map/mind_map_layout.h"
#include "app/ui/mind_map/mind_map_view_state.h"
#include "app/ui/theme/rebuildable.h"

#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class MindMapCanvasToolbar;

// A mind map written as a Markdown outline, drawn as a tree growing from
// left to right: the root card at the left, each level in a column further
// right, curved edges from each parent to its children. The user drags to
// pan, zooms with Ctrl and the wheel or the toolbar, fits the canvas to the
// view, collapses and expands branches, and taps a node that carries a link
// to hand it to onTapNodeLink. The view never changes the outline.
//
// Every redraw (a new outline, selection or highlight, a zoom, a collapse)
// parses the outline and lays the tree out again. The first time the view
// has a size it fits the canvas once; later redraws never fit by themselves.
class MindMapView : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    using LinkTap = std::function<void(const MindMapNode &node)>;

    explicit MindMapView(QWidget *parent = nullptr);
    ~MindMapView() override;

    void setMarkdown(const QString &markdown);
    // The root's title when the outline has no title heading; none gives
    // "未命名导图"/"Untitled Mind Map".
    void setFallbackTitle(const std::optional<QString> &title);
    // The node shown selected (with the edges to its parent and children).
    void setSelectedId(const std::optional<QString> &id);
    // Nodes marked as new, with a "新"/"New" badge.
    void setHighlightIds(const QSet<QString> &ids);
    // Called for a tap on a node with a link; without it such a tap
    // collapses or expands the node like any other.
    void setOnTapNodeLink(LinkTap onTap);

    const MindMapNode &root() const { return m_root; }
    const MindMapLayout &layout() const { return m_layout; }
    const MindMapViewState &state() const { return m_state; }
    MindMapCanvasToolbar *toolbar() const { return m_toolbar; }

    // The toolbar's actions.
    void zoomBy(qreal factor);
    void resetView();
    void toggleCollapse(const QString &id);
    void expandOrCollapseAll();

    // A tap at a point of the view, as a click there does.
    void tapAt(QPointF viewPoint);
    // Where the card of the node with id lies in the view; none when hidden.
    std::optional<QRectF> cardRectInView(const QString &id) const;

    void rebuild() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void _redraw();
    void _placeToolbar();
    void _fitOnceSized();

    QString m_markdown;
    std::optional<QString> m_fallbackTitle;
    std::optional<QString> m_selectedId;
    QSet<QString> m_highlightIds;
    LinkTap m_onTapNodeLink;

    MindMapViewState m_state;
    MindMapNode m_root;
    MindMapLayout m_layout;
    std::unique_ptr<MindMapTextMeasurer> m_measurer;
    MindMapCanvasToolbar *m_toolbar = nullptr;

    std::optional<QPointF> m_pressAt;
    QPointF m_lastDragAt;
    bool m_dragging = false;
};
