/*
 * Pairs left presses, keeping the first one's time and point between calls.
 */
#include "app/ui/document/preview_double_click.h"

#include <QLineF>

bool PreviewDoubleClick::press(Qt::MouseButtons buttons, qint64 atMs, QPointF point)
{
    if (buttons != Qt::MouseButtons(Qt::LeftButton))
        return false;
    const bool isDouble = m_lastAtMs && m_lastPoint && atMs >= *m_lastAtMs && atMs - *m_lastAtMs < windowMs &&
                          QLineF(*m_lastPoint, point).length() < slopPx;
    if (isDouble) {
        reset();
        return true;
    }
    // A press too late or too far off becomes the new first press: of presses at 0, 400 and 600
    // ms, the last two pair.
    m_lastAtMs = atMs;
    m_lastPoint = point;
    return false;
}

void PreviewDoubleClick::reset()
{
    m_lastAtMs.reset();
    m_lastPoint.reset();
}
