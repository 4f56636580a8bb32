/*
 * Draws the sidebar's icons as vector shapes on a 24 by 24 grid, so one set of coordinates serves
 * any size. SidebarGlyph::paint() maps the grid onto the target box and hands over to the drawing
 * function for the kind; the widget's paintEvent() and icon() both go through it. The drawing
 * functions set the pen and brush they need and leave them changed, relying on paint() to save and
 * restore the painter. Changing the kind or colour of a widget schedules a repaint.
 */
#include "app/ui/desktop/sidebar_glyph.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace {

constexpr double _grid = 24.0;

// Round caps reach half the pen width past a line's end, so a 1.9 wide stroke ending at 19 covers
// up to 19.95; coordinates near the grid's edge must leave room for that.
QPen _line(const QColor &color, double width = 1.9)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Angles run counterclockwise from three o'clock, as in QPainter::drawArc; y is subtracted because
// it grows downwards on screen. For centre (12, 12), radius 7 and 90 degrees the result is (12,
// 5), straight above.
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
    // A disc of radius 8 minus a circle of radius 7 shifted to the upper right leaves a crescent
    // at the lower left. With no pen, the edge is exactly that of the path.
    p.drawPath(disc.subtracted(bite));
}

void _sun(QPainter &p, const QColor &color)
{
    const QPointF center(12, 12);
    p.setPen(_line(color));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(center, 4, 4);
    // Eight rays, 45 degrees apart. They start at 7, so with half a stroke of 0.95 on both sides a
    // gap of about 1.1 stays between the circle and a ray (4.95 against 6.05).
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
    // drawArc counts in sixteenths of a degree, so the span of 140 becomes 2240; a positive span
    // runs counterclockwise.
    p.drawArc(QRectF(center.x() - radius, center.y() - radius, radius * 2, radius * 2), int(startDegrees * 16),
              int(span * 16));
    // The head sits at the end of the arc and points along it.
    const QPointF tip = _polar(center, radius, startDegrees + span);
    // The tangent at the end of a counterclockwise arc is 90 degrees ahead of the radius. For
    // start 20 the tip sits at 160 degrees and the head points along 250, down and slightly to the
    // left.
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
    // The arcs cover 20 to 160 and 200 to 340 degrees; the 40 degree gaps between them make room
    // for the arrowheads.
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
    // The half step of 22.5 degrees puts a gap, not a tooth, at the top. The ring is drawn
    // afterwards, over the teeth's inner ends.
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

void _plus(QPainter &p, const QColor &color)
{
    p.setPen(_line(color, 2.0));
    p.drawLine(QPointF(12, 5), QPointF(12, 19));
    p.drawLine(QPointF(5, 12), QPointF(19, 12));
}

void _chevron(QPainter &p, const QColor &color, bool down)
{
    p.setPen(_line(color, 2.1));
    // drawPath fills even an open path, so a brush left set by the caller would colour the
    // triangle inside the chevron.
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    if (down) {
        path.moveTo(7, 9.5);
        path.lineTo(12, 14.5);
        path.lineTo(17, 9.5);
    } else {
        path.moveTo(9.5, 7);
        path.lineTo(14.5, 12);
        path.lineTo(9.5, 17);
    }
    p.drawPath(path);
}

void _folder(QPainter &p, const QColor &color)
{
    QPainterPath folder;
    folder.moveTo(3, 6.5);
    folder.quadTo(3, 5, 4.5, 5);
    folder.lineTo(9.2, 5);
    folder.lineTo(11.2, 7.2);
    folder.lineTo(19.5, 7.2);
    folder.quadTo(21, 7.2, 21, 8.7);
    folder.lineTo(21, 17.5);
    folder.quadTo(21, 19, 19.5, 19);
    folder.lineTo(4.5, 19);
    folder.quadTo(3, 19, 3, 17.5);
    folder.closeSubpath();
    p.setPen(_line(color, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawPath(folder);
}

void _pencil(QPainter &p, const QColor &color)
{
    QPainterPath pencil;
    pencil.moveTo(15.5, 4.5);
    pencil.lineTo(19.5, 8.5);
    pencil.lineTo(8.5, 19.5);
    pencil.lineTo(4, 20);
    pencil.lineTo(4.5, 15.5);
    pencil.closeSubpath();
    p.setPen(_line(color, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawPath(pencil);
    p.drawLine(QPointF(13, 7), QPointF(17, 11));
}

void _toTop(QPainter &p, const QColor &color)
{
    p.setPen(_line(color, 1.9));
    p.drawLine(QPointF(5, 4.5), QPointF(19, 4.5));
    p.drawLine(QPointF(12, 9), QPointF(12, 20));
    QPainterPath head;
    head.moveTo(7.5, 13.5);
    head.lineTo(12, 9);
    head.lineTo(16.5, 13.5);
    p.setBrush(Qt::NoBrush);
    p.drawPath(head);
}

// A box with a lid; the arrow in it points down to archive, up to restore.
void _archive(QPainter &p, const QColor &color, bool restore)
{
    p.setPen(_line(color, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3.5, 4, 17, 4.5), 1.2, 1.2);
    // Left open at the top: the lid's lower edge at 4 + 4.5 = 8.5 closes the box.
    QPainterPath body;
    body.moveTo(5, 8.5);
    body.lineTo(5, 18.5);
    body.quadTo(5, 20, 6.5, 20);
    body.lineTo(17.5, 20);
    body.quadTo(19, 20, 19, 18.5);
    body.lineTo(19, 8.5);
    p.drawPath(body);
    QPainterPath arrow;
    if (restore) {
        arrow.moveTo(9.5, 14);
        arrow.lineTo(12, 11.5);
        arrow.lineTo(14.5, 14);
        p.drawLine(QPointF(12, 11.8), QPointF(12, 17));
    } else {
        arrow.moveTo(9.5, 14.5);
        arrow.lineTo(12, 17);
        arrow.lineTo(14.5, 14.5);
        p.drawLine(QPointF(12, 11.5), QPointF(12, 16.7));
    }
    p.drawPath(arrow);
}

void _bin(QPainter &p, const QColor &color)
{
    p.setPen(_line(color, 1.8));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
    QPainterPath lid;
    lid.moveTo(9, 6.5);
    lid.lineTo(9.5, 4);
    lid.lineTo(14.5, 4);
    lid.lineTo(15, 6.5);
    p.drawPath(lid);
    // The can is open at the top, where the rim line at 6.5 already runs; its walls lean in by one
    // unit on either side towards the bottom.
    QPainterPath can;
    can.moveTo(6, 6.5);
    can.lineTo(7, 19);
    can.quadTo(7.1, 20, 8.2, 20);
    can.lineTo(15.8, 20);
    can.quadTo(16.9, 20, 17, 19);
    can.lineTo(18, 6.5);
    p.drawPath(can);
    p.drawLine(QPointF(10.2, 10), QPointF(10.2, 16.5));
    p.drawLine(QPointF(13.8, 10), QPointF(13.8, 16.5));
}

// An arrow that goes down and turns right: "under this one".
void _subArrow(QPainter &p, const QColor &color)
{
    p.setPen(_line(color, 1.9));
    p.setBrush(Qt::NoBrush);
    QPainterPath stem;
    stem.moveTo(6, 4.5);
    stem.lineTo(6, 12.5);
    stem.quadTo(6, 15, 8.5, 15);
    stem.lineTo(19, 15);
    p.drawPath(stem);
    QPainterPath head;
    head.moveTo(15, 11);
    head.lineTo(19, 15);
    head.lineTo(15, 19);
    p.drawPath(head);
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
    // Translate first, because the box's corner is in the caller's units. For a box at (10, 20) of
    // size 12 the scale is 0.5 and grid point (12, 12) lands on (16, 26); scaling first would
    // halve the offset. Pen widths scale too, so 1.9 becomes 0.95.
    painter.translate(box.topLeft());
    painter.scale(box.width() / _grid, box.height() / _grid);
    // There is no default, so a new kind without a case here draws nothing.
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
    case SidebarGlyphKind::Plus:
        _plus(painter, color);
        break;
    case SidebarGlyphKind::ChevronRight:
    case SidebarGlyphKind::ChevronDown:
        _chevron(painter, color, kind == SidebarGlyphKind::ChevronDown);
        break;
    case SidebarGlyphKind::Folder:
        _folder(painter, color);
        break;
    case SidebarGlyphKind::Pencil:
        _pencil(painter, color);
        break;
    case SidebarGlyphKind::ToTop:
        _toTop(painter, color);
        break;
    case SidebarGlyphKind::Archive:
    case SidebarGlyphKind::Unarchive:
        _archive(painter, color, kind == SidebarGlyphKind::Unarchive);
        break;
    case SidebarGlyphKind::Bin:
        _bin(painter, color);
        break;
    case SidebarGlyphKind::SubArrow:
        _subArrow(painter, color);
        break;
    }
    painter.restore();
}

// The colour is baked into the pixmaps, so after a theme change the icon has to be made again.
QIcon SidebarGlyph::icon(SidebarGlyphKind kind, const QColor &color, int size)
{
    QIcon icon;
    for (const int scale : {1, 2}) {
        // One pixmap for ordinary and one for double-density screens: for size 14 they are 14 and
        // 28 pixels wide. The ratio is set before the painter opens, so both are painted in the
        // same 14 by 14 logical units.
        QPixmap pixmap(size * scale, size * scale);
        pixmap.setDevicePixelRatio(scale);
        // A new QPixmap holds undefined pixels, so it is cleared before anything is drawn.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(painter, QRectF(0, 0, size, size), kind, color);
        // The painter has to let go of the pixmap before the icon takes it.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void SidebarGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(0, 0, width(), height()), m_kind, m_color);
}
