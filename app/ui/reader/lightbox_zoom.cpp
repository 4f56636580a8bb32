/*
 * Keeps the zoom and shift of an image in one transform whose m11 is the current scale, which each
 * gesture reads before it acts.
 */
#include "app/ui/reader/lightbox_zoom.h"

#include <algorithm>

void LightboxZoom::doubleTap(QPointF point)
{
    if (scale() > 1.2) {
        m_transform.reset();
        return;
    }
    // Moved by -1.5 times the point, then scaled by 2.5: the point stays put.
    m_transform = QTransform(2.5, 0, 0, 2.5, -1.5 * point.x(), -1.5 * point.y());
}

LightboxZoom::TapOutcome LightboxZoom::tapOnImage() const
{
    return scale() <= 1.05 ? TapOutcome::Close : TapOutcome::ToggleChrome;
}

void LightboxZoom::zoomBy(qreal factor, QPointF point)
{
    const qreal target = std::clamp(scale() * factor, 1.0, 5.0);
    if (target <= 1.0) {
        m_transform.reset();
        return;
    }
    // At 2.5 times a factor of 4 asks for 10, is clamped to 5 and so applies 2. Qt applies the
    // leftmost matrix first: point moves to the origin, is scaled there and moves back.
    const qreal applied = target / scale();
    m_transform = m_transform * QTransform::fromTranslate(-point.x(), -point.y()) * QTransform::fromScale(applied, applied)
                  * QTransform::fromTranslate(point.x(), point.y());
}

void LightboxZoom::panBy(QPointF delta)
{
    if (scale() > 1.0)
        m_transform = m_transform * QTransform::fromTranslate(delta.x(), delta.y());
}
