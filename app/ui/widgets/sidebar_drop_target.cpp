/*
 * Decides by a caller's rule whether drags are accepted, and keeps the highlight in step. Entering
 * asks the rule, moving reuses that answer through the highlight flag, and leaving or dropping
 * clears it.
 */
#include "app/ui/widgets/sidebar_drop_target.h"

#include <QDropEvent>
#include <QWidget>

SidebarDropTarget::SidebarDropTarget(QWidget *owner)
    : m_owner(owner)
{
}

void SidebarDropTarget::setRule(std::function<bool(const QMimeData *)> accepts)
{
    m_accepts = std::move(accepts);
    // An empty function turns drops off for the widget.
    m_owner->setAcceptDrops(bool(m_accepts));
}

void SidebarDropTarget::enter(QDragEnterEvent *event)
{
    if (m_accepts && m_accepts(event->mimeData())) {
        event->acceptProposedAction();
        _setHighlighted(true);
        return;
    }
    event->ignore();
}

void SidebarDropTarget::move(QDragMoveEvent *event)
{
    if (m_highlighted)
        event->acceptProposedAction();
    else
        event->ignore();
}

void SidebarDropTarget::leave()
{
    _setHighlighted(false);
}

bool SidebarDropTarget::drop(QDropEvent *event)
{
    // Cleared on both outcomes, as Qt sends no leave event after a drop.
    _setHighlighted(false);
    if (!m_accepts || !m_accepts(event->mimeData())) {
        event->ignore();
        return false;
    }
    event->acceptProposedAction();
    return true;
}

void SidebarDropTarget::_setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    m_owner->update();
}
