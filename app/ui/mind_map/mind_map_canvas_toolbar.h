#pragma once

#include "app/ui/theme/rebuildable.h"

#include <QWidget>

class QToolButton;

// The floating toolbar of the mind-map canvas: zoom out, zoom in, fit to
// view, and expand all (while anything is collapsed) or collapse branches.
class MindMapCanvasToolbar : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    enum class Button { ZoomOut, ZoomIn, Fit, ExpandOrCollapse };

    explicit MindMapCanvasToolbar(QWidget *parent = nullptr);

    // Turns the fourth button into "Expand All" (true) or "Collapse Branches".
    void setAnyCollapsed(bool anyCollapsed);
    QToolButton *button(Button which) const;

    void rebuild() override;

Q_SIGNALS:
    void triggered(MindMapCanvasToolbar::Button which);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *m_buttons[4] = {};
    bool m_anyCollapsed = false;
};
