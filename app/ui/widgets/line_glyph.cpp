/*
 * Draws the interface's small line icons from code, in one colour and at whatever size is asked.
 * Each shape is written in the coordinates of a 24 by 24 grid; draw() picks the shape for a kind,
 * and paint() scales the grid to the target box before calling it. The widget's paintEvent() and
 * icon() both go through paint(), so a glyph looks the same in a view and on a button. Shapes set
 * their own pen and brush and leave them changed, and paint() restores the painter afterwards.
 */
#include "app/ui/widgets/line_glyph.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>
#include <cmath>

namespace {

// The side of the square the shapes are drawn in; pen widths are in these units too.
constexpr double grid = 24.0;

QPen line(const QColor &color, double width = 1.8)
{
    // Round caps and joins let separately drawn strokes meet without notches.
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Outlined shapes: the pen of the given width, no fill.
void stroke(QPainter &p, const QColor &color, double width = 1.8)
{
    p.setPen(line(color, width));
    p.setBrush(Qt::NoBrush);
}

// Solid shapes: filled, without an outline.
void fill(QPainter &p, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
}

// A point on a circle, with angles counterclockwise from three o'clock as drawArc() counts them.
// The sine is subtracted because y grows downwards: radius 7.5 at 90 degrees around (12, 12) gives
// (12, 4.5).
QPointF polar(const QPointF &center, double radius, double degrees)
{
    const double radians = qDegreesToRadians(degrees);
    return {center.x() + radius * std::cos(radians), center.y() - radius * std::sin(radians)};
}

// A four-pointed star with curved sides.
QPainterPath sparkle(QPointF c, double r)
{
    QPainterPath path;
    path.moveTo(c.x(), c.y() - r);
    // The control point of each side is the centre itself, which pulls the sides inwards and
    // leaves four thin points.
    path.quadTo(c.x(), c.y(), c.x() + r, c.y());
    path.quadTo(c.x(), c.y(), c.x(), c.y() + r);
    path.quadTo(c.x(), c.y(), c.x() - r, c.y());
    path.quadTo(c.x(), c.y(), c.x(), c.y() - r);
    return path;
}

// An arc with an open arrow head at one end, pointing along the arc.
void openArrowArc(QPainter &p, const QRectF &circle, double startDeg, double spanDeg, bool headAtEnd)
{
    // QPainter counts arc angles in sixteenths of a degree.
    p.drawArc(circle, int(startDeg * 16), int(spanDeg * 16));
    // The radius is taken from the width alone, so circle has to be square for the head to sit on
    // the arc.
    const QPointF tip = polar(circle.center(), circle.width() / 2, headAtEnd ? startDeg + spanDeg : startDeg);
    // The head points out of the arc, along the tangent at its end. For start 140 and span -290
    // with the head at the start, this is 140 + 90 = 230 degrees, down to the left.
    const double along = (headAtEnd ? startDeg + spanDeg : startDeg) + (spanDeg > 0 ? 1 : -1) * (headAtEnd ? 90 : -90);
    // Both strokes of the head run from the tip to points 3.2 behind it and 2.6 to either side.
    const QPointF back = polar(tip, 3.2, along + 180);
    p.drawLine(tip, polar(back, 2.6, along + 90));
    p.drawLine(tip, polar(back, 2.6, along - 90));
}

// An arc with a solid arrow head at its end.
void solidArrowArc(QPainter &p, const QColor &color, double startDegrees)
{
    const QPointF center(12, 12);
    const double radius = 7.5;
    const double span = 140;
    stroke(p, color, 1.9);
    // The arc spans 140 degrees, so two of them half a turn apart leave a gap of 40 degrees before
    // each start.
    p.drawArc(QRectF(center.x() - radius, center.y() - radius, radius * 2, radius * 2), int(startDegrees * 16),
              int(span * 16));
    const QPointF tip = polar(center, radius, startDegrees + span);
    // The span is positive, so the direction of travel at the end is a quarter turn ahead of the
    // end's own angle.
    const double along = startDegrees + span + 90;
    const QPointF back = polar(tip, 3.2, along + 180);
    QPainterPath head;
    // The point reaches 1.2 beyond the arc's end, so the thick round cap of the arc stays behind
    // it.
    head.moveTo(polar(tip, 1.2, along));
    head.lineTo(polar(back, 2.4, along + 90));
    head.lineTo(polar(back, 2.4, along - 90));
    head.closeSubpath();
    // A thin outline in the same colour rounds the corners of the filled head.
    p.setPen(line(color, 1.0));
    p.setBrush(color);
    p.drawPath(head);
}

void bolt(QPainter &p, const QColor &color)
{
    QPainterPath path;
    path.moveTo(13.5, 2.5);
    path.lineTo(5, 13.5);
    path.lineTo(11.5, 13.5);
    path.lineTo(10.5, 21.5);
    path.lineTo(19, 10.5);
    path.lineTo(12.5, 10.5);
    path.closeSubpath();
    // The fill makes the shape and the round-joined outline softens its corners.
    p.setPen(line(color, 1.2));
    p.setBrush(color);
    p.drawPath(path);
}

void folder(QPainter &p, const QColor &color)
{
    QPainterPath path;
    path.moveTo(3, 6.5);
    // Each rounded corner is a quadratic curve with its control point where the sharp corner would
    // be.
    path.quadTo(3, 5, 4.5, 5);
    path.lineTo(9.2, 5);
    path.lineTo(11.2, 7.2);
    path.lineTo(19.5, 7.2);
    path.quadTo(21, 7.2, 21, 8.7);
    path.lineTo(21, 17.5);
    path.quadTo(21, 19, 19.5, 19);
    path.lineTo(4.5, 19);
    path.quadTo(3, 19, 3, 17.5);
    path.closeSubpath();
    stroke(p, color);
    p.drawPath(path);
}

void document(QPainter &p, const QColor &color, bool lines)
{
    QPainterPath page;
    page.moveTo(6, 3);
    page.lineTo(14, 3);
    page.lineTo(19, 8);
    page.lineTo(19, 21);
    page.lineTo(6, 21);
    page.closeSubpath();
    stroke(p, color);
    p.drawPath(page);
    // The folded corner: these two lines complete a triangle with the slanted edge of the page.
    p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(14, 8), QPointF(19, 8)}));
    // NewDocument leaves the text lines out, because draw() puts a plus in their place.
    if (lines) {
        p.drawLine(QPointF(9, 13), QPointF(16, 13));
        p.drawLine(QPointF(9, 17), QPointF(14, 17));
    }
}

void mindMap(QPainter &p, const QColor &color)
{
    p.setPen(line(color));
    p.setBrush(color);
    p.drawEllipse(QPointF(5, 12), 2.4, 2.4);
    p.drawEllipse(QPointF(19, 5), 2.2, 2.2);
    p.drawEllipse(QPointF(19, 12), 2.2, 2.2);
    p.drawEllipse(QPointF(19, 19), 2.2, 2.2);
    p.setBrush(Qt::NoBrush);
    // The connectors end at x 7 and 17, just inside the dots' edges, so no gap shows between line
    // and dot.
    p.drawLine(QPointF(7, 12), QPointF(17, 12));
    // One stroke makes the bracket: out of the top dot, down the trunk at x 11 and into the bottom
    // dot.
    p.drawPolyline(QPolygonF({QPointF(17, 5), QPointF(11, 5), QPointF(11, 19), QPointF(17, 19)}));
}

void book(QPainter &p, const QColor &color)
{
    stroke(p, color);
    QPainterPath left;
    // Both pages start at the top of the spine and end at its foot. The paths stay open, and the
    // spine is drawn once, as a line of its own.
    left.moveTo(12, 6.5);
    left.cubicTo(9.5, 4.8, 6, 4.5, 3, 5);
    left.lineTo(3, 18.5);
    left.cubicTo(6, 18, 9.5, 18.3, 12, 20);
    QPainterPath right;
    right.moveTo(12, 6.5);
    right.cubicTo(14.5, 4.8, 18, 4.5, 21, 5);
    right.lineTo(21, 18.5);
    right.cubicTo(18, 18, 14.5, 18.3, 12, 20);
    p.drawPath(left);
    p.drawPath(right);
    p.drawLine(QPointF(12, 6.5), QPointF(12, 20));
}

void tree(QPainter &p, const QColor &color)
{
    stroke(p, color, 1.7);
    p.drawRoundedRect(QRectF(3, 9.5, 6, 5), 1.2, 1.2);
    p.drawRoundedRect(QRectF(15, 3.5, 6, 5), 1.2, 1.2);
    p.drawRoundedRect(QRectF(15, 15.5, 6, 5), 1.2, 1.2);
    // The connectors meet the boxes at mid-height: y 12 for the left box, 6 and 18 for the right
    // ones, joined by the trunk at x 12.
    p.drawLine(QPointF(9, 12), QPointF(12, 12));
    p.drawLine(QPointF(12, 6), QPointF(12, 18));
    p.drawLine(QPointF(12, 6), QPointF(15, 6));
    p.drawLine(QPointF(12, 18), QPointF(15, 18));
}

void star(QPainter &p, const QColor &color)
{
    QPainterPath path;
    // Ten corners 36 degrees apart, starting at the top, with even ones on the outer radius and
    // odd ones on the inner.
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? 9.5 : 4.2;
        const double angle = M_PI / 2 + i * M_PI / 5;
        // The centre lies at 12.8, below the middle, because a five-pointed star reaches less far
        // down than up. It then runs from 3.3 to about 20.5.
        const QPointF point(12 + radius * std::cos(angle), 12.8 - radius * std::sin(angle));
        i == 0 ? path.moveTo(point) : path.lineTo(point);
    }
    path.closeSubpath();
    p.setPen(line(color, 1.2));
    p.setBrush(color);
    p.drawPath(path);
}

void pin(QPainter &p, const QColor &color, bool filled)
{
    QPainterPath head;
    head.moveTo(8, 3);
    head.lineTo(16, 3);
    head.lineTo(15, 10);
    head.lineTo(18, 14);
    head.lineTo(6, 14);
    head.lineTo(9, 10);
    head.closeSubpath();
    p.setPen(line(color));
    // Filled or not, the head keeps the same outline, so switching between Pin and PinOutline does
    // not shift the shape.
    p.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
    p.drawPath(head);
    p.drawLine(QPointF(12, 14), QPointF(12, 21));
}

void link(QPainter &p, const QColor &color)
{
    stroke(p, color, 2);
    p.save();
    p.translate(12, 12);
    // The two links are laid out flat around the origin, overlapping by 1 unit, and the turn tilts
    // them to rise to the right. save() and restore() keep the turn from reaching later drawing.
    p.rotate(-45);
    p.drawRoundedRect(QRectF(-9.5, -3.5, 10, 7), 3.5, 3.5);
    p.drawRoundedRect(QRectF(-0.5, -3.5, 10, 7), 3.5, 3.5);
    p.restore();
}

// Two overlapping squares: the front one whole, of the back one only what
// shows beside it.
void copy(QPainter &p, const QColor &color)
{
    stroke(p, color, 1.8);
    const QRectF front(9, 9, 11, 11);
    p.drawRoundedRect(front, 2, 2);
    QPainterPath visible;
    visible.addRect(0, 0, grid, grid);
    QPainterPath covered;
    // The covered area is the front square grown by 2, which leaves a gap between the two
    // outlines.
    covered.addRect(front.adjusted(-2, -2, 2, 2));
    p.save();
    // The back square spans 4 to 15 and the covered area starts at 7, so its left and top sides
    // show and the rest is clipped away.
    p.setClipPath(visible.subtracted(covered));
    p.drawRoundedRect(front.translated(-5, -5), 2, 2);
    p.restore();
}

void search(QPainter &p, const QColor &color)
{
    stroke(p, color, 2);
    p.drawEllipse(QPointF(10.5, 10.5), 6, 6);
    // The lens has radius 6, so its edge on the diagonal lies near 14.7 and the handle starting at
    // 15 touches it.
    p.drawLine(QPointF(15, 15), QPointF(20.5, 20.5));
}

void cross(QPainter &p, const QColor &color)
{
    stroke(p, color, 2);
    p.drawLine(QPointF(6.5, 6.5), QPointF(17.5, 17.5));
    p.drawLine(QPointF(17.5, 6.5), QPointF(6.5, 17.5));
}

void plus(QPainter &p, const QColor &color)
{
    stroke(p, color, 2);
    p.drawLine(QPointF(12, 5), QPointF(12, 19));
    p.drawLine(QPointF(5, 12), QPointF(19, 12));
}

void dots(QPainter &p, const QColor &color, bool vertical)
{
    fill(p, color);
    for (const double at : {5.5, 12.0, 18.5})
        p.drawEllipse(vertical ? QPointF(12, at) : QPointF(at, 12), 1.9, 1.9);
}

void chevron(QPainter &p, const QColor &color, bool down)
{
    stroke(p, color, 2.1);
    QPainterPath path;
    // The two forms are the same shape with x and y exchanged, so a row that opens keeps the
    // weight of its arrow.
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

// An arrow that goes down and turns right: "under this one".
void subArrow(QPainter &p, const QColor &color)
{
    stroke(p, color, 1.9);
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

void gear(QPainter &p, const QColor &color)
{
    const QPointF center(12, 12);
    QPen teeth(color, 3.2);
    // Flat caps end the teeth squarely; other caps would lengthen each by half the pen width, 1.6.
    teeth.setCapStyle(Qt::FlatCap);
    p.setPen(teeth);
    // Eight teeth 45 degrees apart, turned by 22.5 so that none points straight up. They start on
    // the ring's radius, and the ring drawn afterwards runs over their roots.
    for (int i = 0; i < 8; ++i)
        p.drawLine(polar(center, 6.5, i * 45 + 22.5), polar(center, 9.6, i * 45 + 22.5));
    stroke(p, color, 1.9);
    p.drawEllipse(center, 6.5, 6.5);
    p.drawEllipse(center, 2.6, 2.6);
}

void sliders(QPainter &p, const QColor &color)
{
    stroke(p, color, 1.7);
    for (const auto &[y, knob] : {std::pair{6.0, 15.0}, {12.0, 8.0}, {18.0, 13.0}}) {
        // The track stops at the knob's edge on both sides, because the knob is hollow and a line
        // across it would show. For the knob at 15 it runs from 4 to 12.8 and from 17.2 to 20.
        p.drawLine(QPointF(4, y), QPointF(knob - 2.2, y));
        p.drawLine(QPointF(knob + 2.2, y), QPointF(20, y));
        p.drawEllipse(QPointF(knob, y), 2.2, 2.2);
    }
}

void pencil(QPainter &p, const QColor &color)
{
    QPainterPath path;
    path.moveTo(15.5, 4.5);
    path.lineTo(19.5, 8.5);
    path.lineTo(8.5, 19.5);
    path.lineTo(4, 20);
    path.lineTo(4.5, 15.5);
    path.closeSubpath();
    stroke(p, color);
    p.drawPath(path);
    // The band across the pencil ends exactly on its two long sides, where x + y is 20 and 28.
    p.drawLine(QPointF(13, 7), QPointF(17, 11));
}

void toTop(QPainter &p, const QColor &color)
{
    stroke(p, color, 1.9);
    // The bar stands for the top edge, and the arrow's tip stops 4.5 below it so the two stay
    // apart.
    p.drawLine(QPointF(5, 4.5), QPointF(19, 4.5));
    p.drawLine(QPointF(12, 9), QPointF(12, 20));
    QPainterPath head;
    head.moveTo(7.5, 13.5);
    head.lineTo(12, 9);
    head.lineTo(16.5, 13.5);
    p.drawPath(head);
}

// A box with a lid; the arrow in it points down to archive, up to restore.
void archive(QPainter &p, const QColor &color, bool restore)
{
    stroke(p, color);
    p.drawRoundedRect(QRectF(3.5, 4, 17, 4.5), 1.2, 1.2);
    // The body is open at the top; the lid's lower edge at 8.5 closes it.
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

// The waste bin; with slats it is the plain bin, without them it leaves room
// for the cross of "delete for ever".
void bin(QPainter &p, const QColor &color, bool slats)
{
    stroke(p, color);
    p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
    p.drawPolyline(QPolygonF({QPointF(9, 6.5), QPointF(9.5, 3.5), QPointF(14.5, 3.5), QPointF(15, 6.5)}));
    p.drawPolyline(QPolygonF({QPointF(6, 6.5), QPointF(7, 20.5), QPointF(17, 20.5), QPointF(18, 6.5)}));
    // The slats and the cross share the same room inside the bin, so one or the other is drawn.
    if (slats) {
        p.drawLine(QPointF(10, 10.5), QPointF(10, 16.5));
        p.drawLine(QPointF(14, 10.5), QPointF(14, 16.5));
    } else {
        p.drawLine(QPointF(9.8, 10.5), QPointF(14.2, 15.5));
        p.drawLine(QPointF(14.2, 10.5), QPointF(9.8, 15.5));
    }
}

void restore(QPainter &p, const QColor &color)
{
    stroke(p, color, 1.7);
    // The arc runs clockwise from upper left round to lower left, leaving 70 degrees open on the
    // left. The head sits at its start and points backwards, against the clock.
    openArrowArc(p, QRectF(4, 4, 16, 16), 140, -290, false);
    // The two hands meet in the centre of the circle.
    p.drawLine(QPointF(12, 8), QPointF(12, 12));
    p.drawLine(QPointF(12, 12), QPointF(15, 14));
}

void import(QPainter &p, const QColor &color)
{
    stroke(p, color);
    p.drawLine(QPointF(12, 3.5), QPointF(12, 14.5));
    p.drawPolyline(QPolygonF({QPointF(7.5, 10), QPointF(12, 14.5), QPointF(16.5, 10)}));
    p.drawPolyline(QPolygonF({QPointF(4, 14), QPointF(4, 20), QPointF(20, 20), QPointF(20, 14)}));
}

void mic(QPainter &p, const QColor &color)
{
    stroke(p, color);
    p.drawRoundedRect(QRectF(9, 3, 6, 11), 3, 3);
    // Starting at 180 degrees and running a further 180 counterclockwise gives the lower half of
    // the ellipse. Its lowest point is y 17, where the stand begins.
    p.drawArc(QRectF(5.5, 6, 13, 11), 180 * 16, 180 * 16);
    p.drawLine(QPointF(12, 17), QPointF(12, 21));
    p.drawLine(QPointF(8.5, 21), QPointF(15.5, 21));
}

void stop(QPainter &p, const QColor &color)
{
    fill(p, color);
    p.drawRoundedRect(QRectF(6, 6, 12, 12), 2.5, 2.5);
}

void sparkles(QPainter &p, const QColor &color)
{
    QPainterPath big;
    big.moveTo(10, 3);
    // The control points lie one unit off the centre (10, 11) on each axis, so the large star has
    // a fuller middle than sparkle() gives the small one.
    big.quadTo(11, 10, 17, 11);
    big.quadTo(11, 12, 10, 19);
    big.quadTo(9, 12, 3, 11);
    big.quadTo(9, 10, 10, 3);
    fill(p, color);
    p.drawPath(big);
    p.drawPath(sparkle(QPointF(18, 17.75), 3.75));
}

// A robot-like head: antenna, face with two eyes, ears.
void agentHead(QPainter &p, const QColor &color)
{
    stroke(p, color, 1.9);
    p.drawRoundedRect(QRectF(5, 8, 14, 11.5), 3.5, 3.5);
    p.drawLine(QPointF(12, 8), QPointF(12, 4.8));
    p.drawLine(QPointF(3, 12.5), QPointF(3, 15.5));
    p.drawLine(QPointF(21, 12.5), QPointF(21, 15.5));
    // From here the shapes are solid: the antenna's tip, which overlaps the end of its stalk, and
    // the two eyes.
    fill(p, color);
    p.drawEllipse(QPointF(12, 3.6), 1.5, 1.5);
    p.drawEllipse(QPointF(9.3, 13.3), 1.5, 1.5);
    p.drawEllipse(QPointF(14.7, 13.3), 1.5, 1.5);
}

void bookmarkPlus(QPainter &p, const QColor &color)
{
    QPainterPath mark;
    mark.moveTo(6, 21);
    mark.lineTo(6, 5);
    mark.quadTo(6, 3, 8, 3);
    mark.lineTo(16, 3);
    mark.quadTo(18, 3, 18, 5);
    mark.lineTo(18, 21);
    // The lower edge rises to 16.5 in the middle, which cuts the ribbon's notch.
    mark.lineTo(12, 16.5);
    mark.closeSubpath();
    stroke(p, color, 1.7);
    p.drawPath(mark);
    p.drawLine(QPointF(12, 6.5), QPointF(12, 12.5));
    p.drawLine(QPointF(9, 9.5), QPointF(15, 9.5));
}

void moon(QPainter &p, const QColor &color)
{
    QPainterPath disc;
    disc.addEllipse(QPointF(12, 12), 8, 8);
    QPainterPath bite;
    bite.addEllipse(QPointF(16.5, 8), 7, 7);
    fill(p, color);
    // Taking a second disc, shifted up and to the right, out of the first leaves a crescent open
    // on that side.
    p.drawPath(disc.subtracted(bite));
}

void sun(QPainter &p, const QColor &color)
{
    const QPointF center(12, 12);
    stroke(p, color, 1.9);
    p.drawEllipse(center, 4, 4);
    // Eight rays 45 degrees apart. They start at radius 7 and the disc ends at 4, so a gap stays
    // between them.
    for (int i = 0; i < 8; ++i)
        p.drawLine(polar(center, 7, i * 45), polar(center, 9.5, i * 45));
}

void autoBrightness(QPainter &p, const QColor &color)
{
    stroke(p, color, 1.7);
    p.drawEllipse(QPointF(12, 12), 8, 8);
    QPainterPath half;
    half.moveTo(12, 4);
    // From the top through the left side to the bottom; closing the path adds the diameter, so the
    // left half is filled.
    half.arcTo(QRectF(4, 4, 16, 16), 90, 180);
    half.closeSubpath();
    p.setBrush(color);
    p.drawPath(half);
}

// A ring with a bar and a dot: the dot above the bar for information, below
// it for a warning.
void ringMark(QPainter &p, const QColor &color, bool warning)
{
    stroke(p, color, 1.7);
    p.drawEllipse(QPointF(12, 12), 9, 9);
    if (warning)
        p.drawLine(QPointF(12, 7), QPointF(12, 13));
    else
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
    p.setBrush(color);
    // The pen is still on, so the dot comes out larger than its radius: 0.6 plus half of 1.7 is
    // 1.45.
    p.drawEllipse(QPointF(12, warning ? 16.5 : 7.8), 0.6, 0.6);
}

// An open eye: an almond outline around a round pupil; crossed out by a
// diagonal stroke when closed.
void eye(QPainter &p, const QColor &color, bool crossed)
{
    QPainterPath outline;
    outline.moveTo(2.5, 12);
    // A quadratic curve passes halfway to its control point, so the upper lid peaks at 7.25, not
    // 2.5. That leaves room for the pupil, which spans 9 to 15.
    outline.quadTo(12, 2.5, 21.5, 12);
    outline.quadTo(12, 21.5, 2.5, 12);
    outline.closeSubpath();
    stroke(p, color);
    p.drawPath(outline);
    p.drawEllipse(QPointF(12, 12), 3, 3);
    if (crossed)
        p.drawLine(QPointF(4, 4), QPointF(20, 20));
}

// A laptop (a screen over a base line) or a phone, in a thinner line than
// the other glyphs.
void device(QPainter &p, const QColor &color, bool laptop)
{
    stroke(p, color, 1.6);
    if (laptop) {
        p.drawRoundedRect(QRectF(4.5, 5.5, 15, 10), 1.5, 1.5);
        p.drawLine(QPointF(2.5, 18.5), QPointF(21.5, 18.5));
    } else {
        p.drawRoundedRect(QRectF(7, 3, 10, 18), 2, 2);
        // The short line near the lower edge marks the phone's front.
        p.drawLine(QPointF(11, 18), QPointF(13, 18));
    }
}

// Chooses the shape for a kind. There is no default branch, so a value outside the listed kinds
// draws nothing, and compilers can warn when a new kind is not handled here.
void draw(QPainter &p, LineGlyphKind kind, const QColor &color)
{
    using K = LineGlyphKind;
    switch (kind) {
    case K::Bolt:
        return bolt(p, color);
    case K::Folder:
        return folder(p, color);
    case K::Document:
        return document(p, color, true);
    case K::NewDocument:
        document(p, color, false);
        // The plus is centred at x 12.5, the middle of a page that runs from 6 to 19.
        p.drawLine(QPointF(12.5, 11), QPointF(12.5, 18));
        p.drawLine(QPointF(9, 14.5), QPointF(16, 14.5));
        return;
    case K::MindMap:
        return mindMap(p, color);
    case K::Book:
        return book(p, color);
    case K::Tree:
        return tree(p, color);
    case K::Star:
        return star(p, color);
    case K::Pin:
        return pin(p, color, true);
    case K::PinOutline:
        return pin(p, color, false);
    case K::Link:
        return link(p, color);
    case K::Copy:
        return copy(p, color);
    case K::Search:
        return search(p, color);
    case K::Close:
        return cross(p, color);
    case K::Plus:
        return plus(p, color);
    case K::More:
        return dots(p, color, false);
    case K::MoreVertical:
        return dots(p, color, true);
    case K::ChevronRight:
        return chevron(p, color, false);
    case K::ChevronDown:
        return chevron(p, color, true);
    case K::SubArrow:
        return subArrow(p, color);
    case K::Gear:
        return gear(p, color);
    case K::Sliders:
        return sliders(p, color);
    case K::Pencil:
        return pencil(p, color);
    case K::ToTop:
        return toTop(p, color);
    case K::Archive:
        return archive(p, color, false);
    case K::Unarchive:
        return archive(p, color, true);
    case K::Bin:
        return bin(p, color, true);
    case K::DeleteForever:
        return bin(p, color, false);
    case K::Restore:
        return restore(p, color);
    case K::Import:
        return import(p, color);
    case K::Sync:
        // The same arrow twice, half a turn apart, so each one chases the other round the circle.
        solidArrowArc(p, color, 20);
        solidArrowArc(p, color, 200);
        return;
    case K::Mic:
        return mic(p, color);
    case K::Stop:
        return stop(p, color);
    case K::Sparkle:
        return sparkles(p, color);
    case K::AgentHead:
        return agentHead(p, color);
    case K::BookmarkPlus:
        return bookmarkPlus(p, color);
    case K::Moon:
        return moon(p, color);
    case K::Sun:
        return sun(p, color);
    case K::AutoBrightness:
        return autoBrightness(p, color);
    case K::Info:
        return ringMark(p, color, false);
    case K::Alert:
        return ringMark(p, color, true);
    case K::Eye:
        return eye(p, color, false);
    case K::EyeOff:
        return eye(p, color, true);
    case K::Laptop:
        return device(p, color, true);
    case K::Phone:
        return device(p, color, false);
    }
}

} // namespace

LineGlyph::LineGlyph(LineGlyphKind kind, int size, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
{
    setFixedSize(size, size);
    // Clicks fall through to the widget below, so a glyph placed on a button or a clickable row
    // does not swallow them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LineGlyph::setKind(LineGlyphKind kind)
{
    // An unchanged kind returns early and saves a repaint.
    if (kind == m_kind)
        return;
    m_kind = kind;
    update();
}

void LineGlyph::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void LineGlyph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_kind, m_color);
}

// Fits the grid to box on a painter the caller may go on using, since its state is saved and
// restored. Pen widths scale along: in an 18 px box a 1.8 line is 1.35 px wide. A box that is not
// square stretches the glyph.
void LineGlyph::paint(QPainter &painter, const QRectF &box, LineGlyphKind kind, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    painter.scale(box.width() / grid, box.height() / grid);
    draw(painter, kind, color);
    painter.restore();
}

QIcon LineGlyph::icon(LineGlyphKind kind, const QColor &color, int size)
{
    QIcon icon;
    // One picture for normal screens and one for double density: size 16 gives pixmaps of 16 and
    // 32 pixels.
    for (const int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        // With the ratio set, the painter works in logical units, so the same box of size by size
        // fills both pixmaps.
        pixmap.setDevicePixelRatio(scale);
        // A new pixmap has undefined contents, so it must be cleared before drawing on it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(painter, QRectF(0, 0, size, size), kind, color);
        // Painting has to end before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
