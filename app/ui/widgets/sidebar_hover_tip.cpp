/*
 * Watches a widget's events to time its tooltip: entering starts the timer, while leaving, a press
 * or hiding cancels it and removes a shown tip. After a press the tip waits for the next enter.
 */
#include "app/ui/widgets/sidebar_hover_tip.h"

#include <QCursor>
#include <QEvent>
#include <QToolTip>

void SidebarHoverTip::install(QWidget *widget, int delayMs)
{
    widget->installEventFilter(new SidebarHoverTip(widget, delayMs));
}

SidebarHoverTip::SidebarHoverTip(QWidget *widget, int delayMs)
    : QObject(widget)
    , m_widget(widget)
    , m_delayMs(delayMs)
    , m_timer(Clock::instance().createTimer())
{
}

bool SidebarHoverTip::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // Ours comes on its own schedule.
        return true;
    case QEvent::Enter:
        m_timer->start(m_delayMs, [this] { show(); });
        break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Hide:
        m_timer->cancel();
        QToolTip::hideText();
        break;
    default:
        break;
    }
    // The base returns false, so the widget still gets these events.
    return QObject::eventFilter(watched, event);
}

void SidebarHoverTip::show()
{
    // Checked again because things may have changed during the delay; an empty text shows nothing.
    if (!m_widget || !m_widget->isVisible() || !m_widget->underMouse() || m_widget->toolTip().isEmpty())
        return;
    QToolTip::showText(QCursor::pos(), m_widget->toolTip(), m_widget);
}
