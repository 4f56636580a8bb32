#pragma once

#include "app/data/memory/memory_scene.h"

#include <QAbstractButton>

// One scene in the sidebar's memory section: its icon, its display name and,
// at the right, the number of pending cards as a badge when there are any,
// else the number of active cards. A click chooses the scene; the row takes
// no drops, cannot be dragged and has no menu.
class MemorySceneNavRow : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int rowHeight = 30;

    MemorySceneNavRow(const MemoryScene &scene, bool selected, QWidget *parent = nullptr);

    const MemoryScene &scene() const { return m_scene; }
    bool selected() const { return m_selected; }
    // What stands at the right end, and whether it is the pending badge.
    QString trailingText() const;
    bool showsBadge() const { return m_scene.pendingCount > 0; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MemoryScene m_scene;
    bool m_selected;
};
