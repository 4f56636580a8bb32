#pragma once

#include "app/ui/theme/rebuildable.h"

#include <QAbstractButton>

class SidebarIcon;

// The show/hide-sidebar button: the sidebar glyph in the meta colour. The
// sidebar shows it with collapsed false; the panes that stand first while
// the sidebar is hidden show it with collapsed true. A click is only
// announced (clicked()); the owner toggles the sidebar.
class SidebarToggleButton : public QAbstractButton, public Rebuildable {
    Q_OBJECT
public:
    explicit SidebarToggleButton(bool collapsed, QWidget *parent = nullptr);

    bool collapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed);

    // "Hide Sidebar (Ctrl+\)" or "Show Sidebar (Ctrl+\)" in the interface language.
    static QString toolTipFor(bool collapsed);

    QSize sizeHint() const override { return {26, 26}; }
    void rebuild() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SidebarIcon *m_icon;
    bool m_collapsed;
};
