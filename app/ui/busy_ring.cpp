/*
 * Draws a rotating three-quarter arc. An endless animation supplies the angle, each change of it
 * requests a repaint, and paintEvent reads the current value. Showing and hiding the widget start
 * and stop it, so a hidden ring asks for no repaints.
 */
#include "app/ui/busy_ring.h"

#include "app/ui/pal.h"

#include <QPainter>

BusyRing::BusyRing(QWidget *parent)
    : QWidget(parent)
{
    m_spin.setStartValue(0.0);
    m_spin.setEndValue(360.0);
    m_spin.setDuration(900);
    // -1 repeats without end; one turn takes 900 ms.
    m_spin.setLoopCount(-1);
    connect(&m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void BusyRing::showEvent(QShowEvent *)
{
    m_spin.start();
}

void BusyRing::hideEvent(QHideEvent *)
{
    m_spin.stop();
}

void BusyRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(width() / 2.0 - 9, height() / 2.0 - 9, 18, 18);
    QPen pen(Pal::accent(), 2.2);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // drawArc counts sixteenths of a degree, counterclockwise when positive, so the minus turns
    // the ring clockwise: 90 degrees starts at -1440. The span of 4320 leaves a quarter open.
    painter.drawArc(ring, int(-m_spin.currentValue().toDouble() * 16), 270 * 16);
}
