/*
 * Draws the line icons with QPainter calls on a 24 × 24 grid, y pointing down, and wraps one of
 * them in a fixed-size widget. The static paint does the work: it maps the grid onto the target
 * box, sets one round-capped pen and switches on the kind. paintEvent passes the widget's own
 * rectangle, kind and colour to it, and other painters can call it directly. Shapes that several
 * icons share, or that need some trigonometry, come from the helpers at the top, which expect the
 * grid scaling and the pen to be set already.
 */
#include "app/ui/line_glyph.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

// A four-pointed star with its tips at distance r from c. Each side is a quadratic curve whose
// control point is the centre itself, which pulls the sides inwards.
QPainterPath sparkle(QPointF c, double r)
{
    QPainterPath path;
    path.moveTo(c.x(), c.y() - r);
    path.quadTo(c.x(), c.y(), c.x() + r, c.y());
    path.quadTo(c.x(), c.y(), c.x(), c.y() + r);
    path.quadTo(c.x(), c.y(), c.x() - r, c.y());
    path.quadTo(c.x(), c.y(), c.x(), c.y() - r);
    return path;
}

// Draws an arc with an arrow head at one end. Angles are in degrees, counter-clockwise from three
// o'clock, and a negative span runs clockwise. The circle must be square, as the radius is taken
// from its width alone.
void arrowArc(QPainter &p, const QRectF &circle, int startDeg, int spanDeg, bool headAtEnd)
{
    // drawArc counts in sixteenths of a degree.
    p.drawArc(circle, startDeg * 16, spanDeg * 16);
    const double angle = qDegreesToRadians(double(headAtEnd ? startDeg + spanDeg : startDeg));
    const QPointF c = circle.center();
    const double r = circle.width() / 2;
    // The sine is subtracted because y grows downwards while the angles turn counter-clockwise. In
    // the first Sync arc the head sits at 30 + 150 = 180°, so the tip is (12 - 8, 12) = (4, 12).
    const QPointF tip(c.x() + r * std::cos(angle), c.y() - r * std::sin(angle));
    // The head points along the arc's direction of travel.
    const double dir = angle + (spanDeg > 0 ? 1 : -1) * (headAtEnd ? M_PI / 2 : -M_PI / 2);
    // The unit vector of the heading, y flipped again. For the tip at 180° the heading is 270°,
    // straight down, and the two strokes run back up from (4, 12) to (1.4, 8.8) and (6.6, 8.8).
    const QPointF along(std::cos(dir), -std::sin(dir));
    const QPointF side(-along.y(), along.x());
    p.drawLine(tip, tip - along * 3.2 + side * 2.6);
    p.drawLine(tip, tip - along * 3.2 - side * 2.6);
}

// Lid, handle and tapering body, shared by Bin and DeleteForever. The body path stays open at the
// top because the lid line already closes it.
void drawBin(QPainter &p)
{
    p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
    p.drawLine(QPointF(9.5, 6.5), QPointF(10, 3.5));
    p.drawLine(QPointF(10, 3.5), QPointF(14, 3.5));
    p.drawLine(QPointF(14, 3.5), QPointF(14.5, 6.5));
    QPainterPath body;
    body.moveTo(6, 6.5);
    body.lineTo(7, 20.5);
    body.lineTo(17, 20.5);
    body.lineTo(18, 6.5);
    p.drawPath(body);
}

} // namespace

LineGlyph::LineGlyph(LineGlyphKind kind, int size, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
{
    setFixedSize(size, size);
    // Mouse events pass through to the widget beneath, which is what keeps a row clickable under
    // its icon.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LineGlyph::setColor(const QColor &color)
{
    // An unchanged colour schedules no repaint, so callers may set it repeatedly.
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

void LineGlyph::paint(QPainter &painter, const QRectF &box, LineGlyphKind kind, const QColor &color)
{
    QPainter &p = painter;
    // The pen, brush, scaling and render hint set below are undone by the restore at the end. A
    // case must therefore leave the switch with break, not return.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    // The pen is scaled along with the grid: in a 16 px box the 1.7 line comes out about 1.13 px
    // wide. A box that is not square stretches the glyph and its strokes.
    p.scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(color, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // There is no default case, so a new kind draws nothing until it gets a case here.
    switch (kind) {
    case LineGlyphKind::Sliders:
        for (const auto &[y, knob] : {std::pair{6.0, 15.0}, {12.0, 8.0}, {18.0, 13.0}}) {
            // The track stops at the knob's edge on both sides, because the unfilled circle would
            // show a line running through it. For the knob at 15 the pieces are 4 to 12.8 and 17.2
            // to 20.
            p.drawLine(QPointF(4, y), QPointF(knob - 2.2, y));
            p.drawLine(QPointF(knob + 2.2, y), QPointF(20, y));
            p.drawEllipse(QPointF(knob, y), 2.2, 2.2);
        }
        break;
    case LineGlyphKind::Sparkle:
        p.drawPath(sparkle(QPointF(10, 13), 7.5));
        p.drawPath(sparkle(QPointF(18.5, 5.5), 3));
        break;
    case LineGlyphKind::AgentHead: {
        QPainterPath head;
        head.moveTo(8, 21);
        head.lineTo(8, 17);
        head.cubicTo(4.5, 15.5, 3.5, 12, 4, 9.5);
        head.cubicTo(5, 4.5, 9, 3, 12.5, 3);
        head.cubicTo(17, 3, 20, 6.5, 19.5, 10.5);
        head.lineTo(21, 14);
        head.lineTo(19, 14.5);
        head.lineTo(19, 17);
        head.cubicTo(19, 18.5, 17.5, 19, 15, 18.5);
        head.lineTo(15, 21);
        p.drawPath(head);
        p.drawPath(sparkle(QPointF(12, 10), 3.2));
        break;
    }
    case LineGlyphKind::BookmarkPlus: {
        QPainterPath mark;
        mark.moveTo(6, 21);
        mark.lineTo(6, 5);
        mark.quadTo(6, 3, 8, 3);
        mark.lineTo(16, 3);
        mark.quadTo(18, 3, 18, 5);
        mark.lineTo(18, 21);
        mark.lineTo(12, 16.5);
        // Closing the path draws the second half of the notch, from (12, 16.5) back to (6, 21).
        mark.closeSubpath();
        p.drawPath(mark);
        p.drawLine(QPointF(12, 6.5), QPointF(12, 12.5));
        p.drawLine(QPointF(9, 9.5), QPointF(15, 9.5));
        break;
    }
    case LineGlyphKind::Sync:
        // The arcs cover 30° to 180° and 210° to 360°, leaving two gaps of 30° that separate each
        // head from the other arc.
        arrowArc(p, QRectF(4, 4, 16, 16), 30, 150, true);
        arrowArc(p, QRectF(4, 4, 16, 16), 210, 150, true);
        break;
    case LineGlyphKind::Bin:
        drawBin(p);
        break;
    case LineGlyphKind::DeleteForever:
        drawBin(p);
        p.drawLine(QPointF(9.8, 10.5), QPointF(14.2, 15.5));
        p.drawLine(QPointF(14.2, 10.5), QPointF(9.8, 15.5));
        break;
    case LineGlyphKind::Moon: {
        QPainterPath moon;
        moon.addEllipse(QPointF(12, 12), 8, 8);
        QPainterPath bite;
        bite.addEllipse(QPointF(16.5, 8), 7, 7);
        // Subtracting the paths first leaves one crescent outline; drawing the two circles would
        // show both in full.
        p.drawPath(moon.subtracted(bite));
        break;
    }
    case LineGlyphKind::Sun:
        p.drawEllipse(QPointF(12, 12), 4, 4);
        for (int i = 0; i < 8; ++i) {
            // Eight rays 45° apart, each from radius 7 to 9.5; the first runs from (19, 12) to
            // (21.5, 12).
            const double a = i * M_PI / 4;
            p.drawLine(QPointF(12 + 7 * std::cos(a), 12 + 7 * std::sin(a)),
                       QPointF(12 + 9.5 * std::cos(a), 12 + 9.5 * std::sin(a)));
        }
        break;
    case LineGlyphKind::AutoBrightness: {
        p.drawEllipse(QPointF(12, 12), 8, 8);
        QPainterPath half;
        half.moveTo(12, 4);
        // Half a turn counter-clockwise from the top, through the left, to the bottom. Closing it
        // adds the diameter, so the left half is filled.
        half.arcTo(QRectF(4, 4, 16, 16), 90, 180);
        half.closeSubpath();
        p.setBrush(color);
        p.drawPath(half);
        break;
    }
    case LineGlyphKind::Close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case LineGlyphKind::Folder: {
        QPainterPath folder;
        folder.moveTo(3, 18.5);
        folder.lineTo(3, 6);
        folder.quadTo(3, 4.5, 4.5, 4.5);
        folder.lineTo(9, 4.5);
        folder.lineTo(11, 7);
        folder.lineTo(19.5, 7);
        folder.quadTo(21, 7, 21, 8.5);
        folder.lineTo(21, 18.5);
        folder.quadTo(21, 20, 19.5, 20);
        folder.lineTo(4.5, 20);
        folder.quadTo(3, 20, 3, 18.5);
        p.drawPath(folder);
        break;
    }
    case LineGlyphKind::Bolt: {
        QPainterPath bolt;
        bolt.moveTo(13.5, 2.5);
        bolt.lineTo(5, 13.5);
        bolt.lineTo(11.5, 13.5);
        bolt.lineTo(10.5, 21.5);
        bolt.lineTo(19, 10.5);
        bolt.lineTo(12.5, 10.5);
        bolt.closeSubpath();
        p.drawPath(bolt);
        break;
    }
    case LineGlyphKind::Page: {
        QPainterPath page;
        page.moveTo(14, 3);
        page.lineTo(6.5, 3);
        page.quadTo(5, 3, 5, 4.5);
        page.lineTo(5, 19.5);
        page.quadTo(5, 21, 6.5, 21);
        page.lineTo(17.5, 21);
        page.quadTo(19, 21, 19, 19.5);
        page.lineTo(19, 8);
        // Closing from (19, 8) to (14, 3) cuts the corner diagonally; the two lines that follow
        // add the folded flap.
        page.closeSubpath();
        p.drawPath(page);
        p.drawLine(QPointF(14, 3), QPointF(14, 8));
        p.drawLine(QPointF(14, 8), QPointF(19, 8));
        p.drawLine(QPointF(8.5, 13), QPointF(15.5, 13));
        p.drawLine(QPointF(8.5, 16.5), QPointF(15.5, 16.5));
        break;
    }
    case LineGlyphKind::Tree:
        p.drawRoundedRect(QRectF(3, 9.5, 6, 5), 1.2, 1.2);
        p.drawRoundedRect(QRectF(15, 3.5, 6, 5), 1.2, 1.2);
        p.drawRoundedRect(QRectF(15, 15.5, 6, 5), 1.2, 1.2);
        p.drawLine(QPointF(9, 12), QPointF(12, 12));
        p.drawLine(QPointF(12, 6), QPointF(12, 18));
        p.drawLine(QPointF(12, 6), QPointF(15, 6));
        p.drawLine(QPointF(12, 18), QPointF(15, 18));
        break;
    case LineGlyphKind::Search:
        p.drawEllipse(QPointF(10.5, 10.5), 6, 6);
        p.drawLine(QPointF(15, 15), QPointF(20, 20));
        break;
    case LineGlyphKind::Restore:
        // The arc runs clockwise from 140° with the head at its start. The heading is 140 + 90 =
        // 230°, pointing away from the arc, so the arrow reads as turning back.
        arrowArc(p, QRectF(4, 4, 16, 16), 140, -290, false);
        p.drawLine(QPointF(12, 8), QPointF(12, 12));
        p.drawLine(QPointF(12, 12), QPointF(15, 14));
        break;
    case LineGlyphKind::Info:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
        // The brush is set only after the ring is drawn, so the ring stays hollow and just the dot
        // is filled.
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 7.8), 0.6, 0.6);
        break;
    case LineGlyphKind::Alert:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 7), QPointF(12, 13));
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 16.5), 0.6, 0.6);
        break;
    }
    p.restore();
}
