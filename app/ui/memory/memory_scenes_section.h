#pragma once

#include "app/ui/theme/rebuildable.h"

#include <QList>
#include <QWidget>
#include <memory>

class DesktopHomeState;
class MemorySceneNavRow;
class MemoryScenesActions;
class QAbstractButton;
class QScrollArea;

// The memory section of the sidebar, below the Spaces: a header (chevron,
// "Memory" with the count while collapsed, "+"), then either the
// "+ New Memory Scene" link or a scrolling list of one row per live scene.
// What the clicks do is MemoryScenesActions' work.
class MemoryScenesSection : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    MemoryScenesSection(DesktopHomeState &state, MemoryScenesActions &actions, QWidget *parent = nullptr);
    ~MemoryScenesSection() override;

    // The most the row list may take before it scrolls.
    void setMaxListHeight(int height);
    // Reads the scenes and the selection again.
    void refresh();
    void rebuild() override;

    // Parts as shown (tests).
    QString headerText() const;
    QWidget *header() const;
    QAbstractButton *headerAddButton() const;
    QAbstractButton *emptyLink() const;
    QScrollArea *listArea() const;
    QList<MemorySceneNavRow *> rows() const { return m_rows; }

private:
    struct Parts;

    void _buildRows();
    void _fitListHeight();

    DesktopHomeState &m_state;
    MemoryScenesActions &m_actions;
    std::unique_ptr<Parts> d;
    QList<MemorySceneNavRow *> m_rows;
    int m_maxListHeight = 224;
};
