#pragma once

#include "app/data/notes/note.h"
#include "app/ui/widgets/sidebar_drop_target.h"
#include "app/ui/home/sidebar_rules.h"

#include <QWidget>
#include <functional>

class QMimeData;

// One entry of the sidebar's navigation by note kind: the label and, at the
// right, the count. The chosen entry sits on the alternate card colour with
// a strong, semi-bold label. An entry that takes drops is highlighted in the
// accent colours while an acceptable drag hovers over it.
class SidebarNavEntry : public QWidget {
    Q_OBJECT
public:
    explicit SidebarNavEntry(QWidget *parent = nullptr);

    const SidebarRules::NavEntry &entry() const { return m_entry; }
    void setEntry(const SidebarRules::NavEntry &entry);
    bool isActive() const { return m_entry.active; }
    bool isDropHighlighted() const { return m_drop.highlighted(); }

    // Decides whether a drag may land here; no rule = takes no drops.
    void setDropRule(std::function<bool(const QMimeData *)> accepts);

    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();
    void dropped(const QMimeData *mime);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    SidebarRules::NavEntry m_entry;
    SidebarDropTarget m_drop{this};
};
