#pragma once

#include <QMimeData>
#include <functional>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QWidget;

// The drop side of a sidebar widget that takes drags by a rule: the widget
// forwards its drag events here, and is highlighted (repainted) while an
// acceptable drag hovers over it. The rule is asked again on the drop.
class SidebarDropTarget {
public:
    explicit SidebarDropTarget(QWidget *owner);

    // Decides whether a drag may land; no rule = the widget takes no drops.
    void setRule(std::function<bool(const QMimeData *)> accepts);
    bool highlighted() const { return m_highlighted; }

    void enter(QDragEnterEvent *event);
    void move(QDragMoveEvent *event);
    void leave();
    // Whether the drop was taken (the caller then acts on the mime data).
    bool drop(QDropEvent *event);

private:
    void _setHighlighted(bool highlighted);

    QWidget *m_owner;
    std::function<bool(const QMimeData *)> m_accepts;
    bool m_highlighted = false;
};
