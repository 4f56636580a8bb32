#pragma once

#include "app/data/notes/project_tree.h"
#include "app/ui/widgets/sidebar_drop_target.h"

#include <QMimeData>
#include <QPoint>
#include <QWidget>
#include <functional>

class QAbstractButton;

// One row of the Spaces tree: indent by depth, a chevron when the Space has
// children, the name, and at the right either "+" (while the pointer is
// over a Space that may get a child) or the pending-proposal badge and the
// note count. An active row is a drag source of its Space and a drop
// target; an archived row is dimmed and neither. The row decides nothing:
// it reports clicks and drops and asks its drop rule.
class SpaceRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 30;
    // The opacity of a row while it is being dragged.
    static constexpr double draggedOpacity = 0.38;
    // Drags of Spaces carry the Space's uuid (UTF-8) under this type.
    static const QString mimeType;

    struct Look {
        bool selected = false;
        bool dimmed = false;   // archived
        bool expanded = false; // its children are shown
        bool mayAddChild = false;
        int pendingCount = 0; // badge when above 0
    };

    SpaceRow(const ProjectTreeNode &node, const Look &look, QWidget *parent = nullptr);

    const ProjectTreeNode &node() const { return m_node; }
    const Look &look() const { return m_look; }
    // The rule asked while something is dragged over the row; none: the row
    // takes no drops.
    void setDropRule(std::function<bool(const QMimeData *)> accepts);
    bool dropHighlighted() const { return m_drop.highlighted(); }
    // The pointer is over the row (kept by the section across rebuilds).
    void setHovered(bool hovered);
    bool hovered() const { return m_hovered; }
    bool dragging() const { return m_dragging; }
    // The "+" button, shown while hovered when the Space may get a child.
    QAbstractButton *addButton() const { return m_add; }

    // The card that follows the pointer while the row is dragged, and where
    // the pointer holds it.
    QPixmap dragCard(QPoint *hotSpot) const;
    // The name the card shows, whole unless it is wider than the card allows,
    // and (width) the width it takes there.
    QString dragCardName(int *width = nullptr) const;
    // The Space uuid a drag carries, or empty.
    static QString draggedSpace(const QMimeData *mime);

    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();
    void chevronClicked();
    void addChildClicked();
    void contextMenuRequested(const QPoint &globalPos);
    void hoverChanged(bool hovered);
    void dropped(const QMimeData *mime);
    void dragStarted();
    void dragFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect _chevronBox() const;
    void _startDrag();
    void _placeAddButton();

    ProjectTreeNode m_node;
    Look m_look;
    SidebarDropTarget m_drop{this};
    QAbstractButton *m_add = nullptr;
    bool m_hovered = false;
    bool m_dragging = false;
    bool m_pressed = false;
    QPoint m_pressAt;
};
