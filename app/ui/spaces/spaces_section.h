#pragma once

#include "app/data/notes/project_tree.h"
#include "app/ui/theme/rebuildable.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class DesktopHomeState;
class QAbstractButton;
class QMenu;
class QMimeData;
class QScrollArea;
class QVBoxLayout;
class SpaceRow;
class SpacesActions;

// The Spaces section of the sidebar: a header (chevron, "Spaces" with the
// count while collapsed, "+"), then either the "+ New Space" link or a
// scrolling list of the tree's rows, the archived group's row and, while
// that group is open, the archived rows. Spaces are dragged onto rows or
// onto the header (the top level); documents onto rows. What happens is
// SpacesActions' work; the rules are SpacesTreeRules'.
class SpacesSection : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    SpacesSection(DesktopHomeState &state, SpacesActions &actions, QWidget *parent = nullptr);
    ~SpacesSection() override;

    // The most the row list may take before it scrolls.
    void setMaxListHeight(int height);
    // Reads the Spaces and the view state again. While a row is being
    // dragged the rows stay as they are and follow once the drag ends.
    void refresh();
    void rebuild() override;

    // Parts as shown (tests).
    QString headerText() const;
    QWidget *header() const;
    QAbstractButton *headerAddButton() const;
    QAbstractButton *emptyLink() const;
    QAbstractButton *archivedToggle() const;
    QScrollArea *listArea() const;
    // Active rows first, then archived ones, in display order.
    QList<SpaceRow *> rows() const { return m_rows; }
    SpaceRow *row(const QString &uuid) const;
    // The context menu of a row, with each item's value in its data (the
    // caller runs and deletes it).
    QMenu *createContextMenu(const ProjectTreeNode &node, QWidget *parent) const;

private:
    struct Parts;

    void _buildRows();
    SpaceRow *_addRow(const ProjectTreeNode &node, bool dimmed);
    bool _acceptsOnRow(const QMimeData *mime, const QString &uuid) const;
    bool _acceptsOnHeader(const QMimeData *mime) const;
    void _droppedOnRow(const QMimeData *mime, const Project &project);
    void _openContextMenu(const ProjectTreeNode &node, const QPoint &globalPos);
    void _hoverFromPointer();
    void _fitListHeight();

    DesktopHomeState &m_state;
    SpacesActions &m_actions;
    std::unique_ptr<Parts> d;
    QList<SpaceRow *> m_rows;
    QString m_hovered;
    int m_maxListHeight = 224;
    bool m_dragRunning = false;
    bool m_refreshAfterDrag = false;
};
