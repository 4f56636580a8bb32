#pragma once

#include <QPointF>
#include <QTransform>

// The zoom of the image viewer: identity at first, 1 to 5 times, a double
// tap zooming 2.5 times around the tapped point or back to identity, and a
// tap on the image closing the viewer unless it is zoomed.
class LightboxZoom {
public:
    enum class TapOutcome { Close, ToggleChrome };

    const QTransform &transform() const { return m_transform; }
    qreal scale() const { return m_transform.m11(); }

    void doubleTap(QPointF point);
    TapOutcome tapOnImage() const;
    // Scales by factor around point, kept within 1 to 5 times.
    void zoomBy(qreal factor, QPointF point);
    void panBy(QPointF delta);

private:
    QTransform m_transform;
};
