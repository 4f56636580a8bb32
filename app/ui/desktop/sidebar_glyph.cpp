#include "app/ui/desktop/sidebar_glyph.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

constexpr double _grid = 24.0;

QPen _line(const QColor &color, double width = 1.9)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QPointF _polar(const QPointF &center, double radius, double degrees)
{
    const double radians = qDegreesToRadians(degrees);
    return {center.x() + radius * std::cos(radians), center.y() - radius * std::sin(radians)};
}

void _bolt(QPainter &p, const QColor &color)
{
    QPainterPath bolt;
    bolt.moveTo(13.5, 2);
    bolt.lineTo(4, 13.5);
    bolt.lineTo(11.5, 13.5);
    bolt.lineTo(10.5, 22);
    bolt.lineTo(20, 10.5);
    bolt.lineTo(12.5, 10.5);
    bolt.closeSubpath();
    p.setPen(_line(color, 1.2));
    p.setBrush(color);
    p.drawPath(bolt);
}

void _moon(QPainter &p, const QColor &color)
{
    QPainterPath disc;
    disc.addEllipse(QPointF(12, 12), 8, 8);
    QPainterPath bite;
    bite.addEllipse(QPointF(16.5, 8), 7, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(disc.subtracted(bite));
}

void _sun(QPainter &p, const QColor &color)
{
    const QPointF center(12, 12);
    p.setPen(_line(color));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(center, 4, 4);
    for (int i = 0; i < 8; ++i)
        p.drawLine(_polar(center, 7, i * 45), _polar(center, 9.5, i * 45));
}

void _arrowArc(QPainter &p, const QColor &color, double startDegrees)
{
    const QPointF center(12, 12);
    const double radius = 7.5;
    const double span = 140;
    p.setPen(_line(color));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(center.x() - radius, center.y() - radius, radius * 2, radius * 2), int(startDegrees * 16),
              int(span * 16));
    // The head sits at the end of the arc and points along it.
    const QPointF tip = _polar(center, radius, startDegrees + span);
    const double along = startDegrees + span + 90;
    const QPointF back = _polar(tip, 3.2, along + 180);
    const QPointF side1 = _polar(back, 2.4, along + 90);
    const QPointF side2 = _polar(back, 2.4, along - 90);
    QPainterPath head;
    head.moveTo(_polar(tip, 1.2, along));
    head.lineTo(side1);
    head.lineTo(side2);
    head.closeSubpath();
    p.setPen(_line(color, 1.0));
    p.setBrush(color);
    p.drawPath(head);
}

void _sync(QPainter &p, const QColor &color)
{
    _arrowArc(p, color, 20);
    _arrowArc(p, color, 200);
}

void _moreVertical(QPainter &p, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (double y : {5.5, 12.0, 18.5})
        p.drawEllipse(QPointF(12, y), 1.9, 1.9);
}

void _gear(QPainter &p, const QColor &color)
{
    const QPointF center(12, 12);
    QPen teeth(color, 3.2);
    teeth.setCapStyle(Qt::FlatCap);
    p.setPen(teeth);
    for (int i = 0; i < 8; ++i)
        p.drawLine(_polar(center, 6.5, i * 45 + 22.5), _polar(center, 9.6, i * 45 + 22.5));
    p.setPen(_line(color));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(center, 6.5, 6.5);
    p.drawEllipse(center, 2.6, 2.6);
}

// A robot-like head: antenna, face with two eyes, ears.
void _agentHead(QPainter &p, const QColor &color)
{
    p.setPen(_line(color));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(5, 8, 14, 11.5), 3.5, 3.5);
    p.drawLine(QPointF(12, 8), QPointF(12, 4.8));
    p.drawLine(QPointF(3, 12.5), QPointF(3, 15.5));
    p.drawLine(QPointF(21, 12.5), QPointF(21, 15.5));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(12, 3.6), 1.5, 1.5);
    p.drawEllipse(QPointF(9.3, 13.3), 1.5, 1.5);
    p.drawEllipse(QPointF(14.7, 13.3), 1.5, 1.5);
}

void _close(QPainter &p, const QColor &color)
{
    p.setPen(_line(color, 2.0));
    p.drawLine(QPointF(6.5, 6.5), QPointF(17.5, 17.5));
    p.drawLine(QPointF(17.5, 6.5), QPointF(6.5, 17.5));
}

} // namespace

SidebarGlyph::SidebarGlyph(SidebarGlyphKind kind, int size, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SidebarGlyph::setKind(SidebarGlyphKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    update();
}

void SidebarGlyph::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void SidebarGlyph::paint(QPainter &painter, const QRectF &box, SidebarGlyphKind kind, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    painter.scale(box.width() / _grid, box.height() / _grid);
    switch (kind) {
    case SidebarGlyphKind::Bolt:
        _bolt(painter, color);
        break;
    case SidebarGlyphKind::Moon:
        _moon(painter, color);
        break;
    case SidebarGlyphKind::Sun:
        _sun(painter, color);
        break;
    case SidebarGlyphKind::Sync:
        _sync(painter, color);
        break;
    case SidebarGlyphKind::MoreVertical:
        _moreVertical(painter, color);
        break;
    case SidebarGlyphKind::Gear:
        _gear(painter, color);
        break;
    case SidebarGlyphKind::AgentHead:
        _agentHead(painter, color);
        break;
    case SidebarGlyphKind::Close:
        _close(painter, color);
        break;
    }
    painter.restore();
}

void SidebarGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(0, 0, width(), height()), m_kind, m_color);
}
