/*
 * Draws three quarters of a circle, turned by a looping animation whose value is the angle and
 * whose changes ask for a repaint.
 */
#include "app/ui/widgets/progress_ring.h"

#include "app/ui/theme/pal.h"

#include <QPainter>

ProgressRing::ProgressRing(int diameter, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
{
    setObjectName(QStringLiteral("ProgressRing"));
    // Two spare pixels on each side hold the half of the pen, 1.1, that falls outside the circle.
    setMinimumSize(diameter + 4, diameter + 4);
    m_spin.setStartValue(0.0);
    m_spin.setEndValue(360.0);
    m_spin.setDuration(900);
    m_spin.setLoopCount(-1);
    connect(&m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ProgressRing::showEvent(QShowEvent *)
{
    m_spin.start();
}

void ProgressRing::hideEvent(QHideEvent *)
{
    m_spin.stop();
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double r = m_diameter / 2.0;
    const QRectF ring(width() / 2.0 - r, height() / 2.0 - r, m_diameter, m_diameter);
    QPen pen(Pal::accent(), 2.2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Angles are in sixteenths of a degree and grow anticlockwise, so the minus turns the ring
    // clockwise: at 90 the arc starts at -1440.
    painter.drawArc(ring, int(-m_spin.currentValue().toDouble() * 16), 270 * 16);
}
