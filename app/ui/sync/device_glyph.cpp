/*
 * Paints a laptop or phone outline in one colour, scaled from a fixed grid to the square size
 * given at construction.
 */
#include "app/ui/sync/device_glyph.h"

#include <QPainter>

DeviceGlyph::DeviceGlyph(bool laptop, int size, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_laptop(laptop)
    , m_color(color)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DeviceGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 24-unit grid.
    const qreal unit = width() / 24.0;
    painter.scale(unit, unit);
    QPen pen(m_color, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (m_laptop) {
        painter.drawRoundedRect(QRectF(4.5, 5.5, 15, 10), 1.5, 1.5);
        painter.drawLine(QPointF(2.5, 18.5), QPointF(21.5, 18.5));
    } else {
        painter.drawRoundedRect(QRectF(7, 3, 10, 18), 2, 2);
        painter.drawLine(QPointF(11, 18), QPointF(13, 18));
    }
}
