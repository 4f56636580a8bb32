/*
 * Draws each icon as vector shapes on a 24 by 24 grid with y growing downwards. Painting maps that
 * grid onto the caller's box, then one switch picks the shape and sets the pen and brush it needs.
 * An icon is the same painting done on a transparent pixmap. The shape code changes the painter
 * freely and relies on the save and restore around it.
 */
#include "app/ui/desktop/note_list_glyph.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// The width is in grid units and shrinks with the icon: 1.8 becomes 1.2 pixels in a 16 pixel box.
QPen _line(const QColor &color, double width = 1.8)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// The page has its top right corner cut from (14, 3) to (19, 8). Without lines its middle stays
// free for the plus of NewDocument.
void _document(QPainter &p, const QColor &color, bool lines)
{
    QPainterPath page;
    page.moveTo(6, 3);
    page.lineTo(14, 3);
    page.lineTo(19, 8);
    page.lineTo(19, 21);
    page.lineTo(6, 21);
    page.closeSubpath();
    p.setPen(_line(color));
    p.setBrush(Qt::NoBrush);
    p.drawPath(page);
    // Together with the cut edge this makes the folded corner a triangle.
    p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(14, 8), QPointF(19, 8)}));
    if (lines) {
        p.drawLine(QPointF(9, 13), QPointF(16, 13));
        p.drawLine(QPointF(9, 17), QPointF(14, 17));
    }
}

// Only the head can be filled; the needle is a plain stroke either way.
void _pin(QPainter &p, const QColor &color, bool filled)
{
    QPainterPath head;
    head.moveTo(8, 3);
    head.lineTo(16, 3);
    head.lineTo(15, 10);
    head.lineTo(18, 14);
    head.lineTo(6, 14);
    head.lineTo(9, 10);
    head.closeSubpath();
    p.setPen(_line(color));
    p.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
    p.drawPath(head);
    p.drawLine(QPointF(12, 14), QPointF(12, 21));
}

// There is no default case, so a new enumerator draws nothing until it gets one here.
void _draw(QPainter &p, NoteListGlyph glyph, const QColor &color)
{
    switch (glyph) {
    case NoteListGlyph::Star: {
        QPainterPath star;
        for (int i = 0; i < 10; ++i) {
            // Even steps are the five tips and odd steps the notches between them.
            const double radius = i % 2 == 0 ? 9.5 : 4.2;
            // Starts straight up and turns 36 degrees a step.
            const double angle = M_PI / 2 + i * M_PI / 5;
            // The sine is subtracted because y grows downwards, so step 0 lands at (12, 3.3). The
            // lower tips reach only about 20.5, and the centre at 12.8 instead of 12 makes up for
            // that.
            const QPointF point(12 + radius * std::cos(angle), 12.8 - radius * std::sin(angle));
            i == 0 ? star.moveTo(point) : star.lineTo(point);
        }
        star.closeSubpath();
        p.setPen(_line(color, 1.2));
        p.setBrush(color);
        p.drawPath(star);
        break;
    }
    case NoteListGlyph::Pin:
        _pin(p, color, true);
        break;
    case NoteListGlyph::PinOutline:
        _pin(p, color, false);
        break;
    case NoteListGlyph::Link:
        p.setPen(_line(color, 2));
        p.setBrush(Qt::NoBrush);
        p.save();
        // With the origin at the grid's centre, the two links can be laid side by side along x and
        // turned onto the diagonal together. They overlap by one unit, from -0.5 to 0.5.
        p.translate(12, 12);
        p.rotate(-45);
        p.drawRoundedRect(QRectF(-9.5, -3.5, 10, 7), 3.5, 3.5);
        p.drawRoundedRect(QRectF(-0.5, -3.5, 10, 7), 3.5, 3.5);
        p.restore();
        break;
    case NoteListGlyph::MindMap:
        p.setPen(_line(color));
        p.setBrush(color);
        p.drawEllipse(QPointF(5, 12), 2.4, 2.4);
        p.drawEllipse(QPointF(19, 5), 2.2, 2.2);
        p.drawEllipse(QPointF(19, 12), 2.2, 2.2);
        p.drawEllipse(QPointF(19, 19), 2.2, 2.2);
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(7, 12), QPointF(17, 12));
        // One stroke makes the bracket from the top node to the bottom one. Its ends at x 17 just
        // touch the nodes, whose left edges are at 16.8.
        p.drawPolyline(QPolygonF({QPointF(17, 5), QPointF(11, 5), QPointF(11, 19), QPointF(17, 19)}));
        break;
    case NoteListGlyph::Book: {
        p.setPen(_line(color));
        p.setBrush(Qt::NoBrush);
        QPainterPath left;
        // The two pages mirror each other about x 12, so 9.5 on the left pairs with 14.5 on the
        // right. Both stay open at the spine, which is drawn once as its own line.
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
        break;
    }
    case NoteListGlyph::Document:
        _document(p, color, true);
        break;
    case NoteListGlyph::Folder: {
        QPainterPath folder;
        folder.moveTo(3, 6.5);
        folder.lineTo(9.5, 6.5);
        folder.lineTo(11.5, 8.5);
        folder.lineTo(21, 8.5);
        folder.lineTo(21, 19);
        folder.lineTo(3, 19);
        folder.closeSubpath();
        p.setPen(_line(color));
        p.setBrush(Qt::NoBrush);
        p.drawPath(folder);
        break;
    }
    case NoteListGlyph::More:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        for (const double x : {5.5, 12.0, 18.5})
            p.drawEllipse(QPointF(x, 12), 1.9, 1.9);
        break;
    case NoteListGlyph::Search:
        p.setPen(_line(color, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(10.5, 10.5), 6, 6);
        // The handle starts about 6.4 from the lens centre, which is within the stroke of the
        // radius 6 ring, so no gap shows.
        p.drawLine(QPointF(15, 15), QPointF(20.5, 20.5));
        break;
    case NoteListGlyph::Mic:
        p.setPen(_line(color));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(9, 3, 6, 11), 3, 3);
        // Qt counts angles in sixteenths of a degree, counterclockwise from three o'clock. Half a
        // turn from 180 degrees gives the lower half, which ends at y 17 where the stand begins.
        p.drawArc(QRectF(5.5, 6, 13, 11), 180 * 16, 180 * 16);
        p.drawLine(QPointF(12, 17), QPointF(12, 21));
        p.drawLine(QPointF(8.5, 21), QPointF(15.5, 21));
        break;
    case NoteListGlyph::Stop:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(6, 6, 12, 12), 2.5, 2.5);
        break;
    case NoteListGlyph::Sparkle: {
        QPainterPath big;
        // The control points lie close to the centre (10, 11), which pulls the sides inwards
        // between the four tips. The small sparkle does the same around (18, 18).
        big.moveTo(10, 3);
        big.quadTo(11, 10, 17, 11);
        big.quadTo(11, 12, 10, 19);
        big.quadTo(9, 12, 3, 11);
        big.quadTo(9, 10, 10, 3);
        QPainterPath small;
        small.moveTo(18, 14);
        small.quadTo(18.5, 17.5, 21.5, 18);
        small.quadTo(18.5, 18.5, 18, 21.5);
        small.quadTo(17.5, 18.5, 14.5, 18);
        small.quadTo(17.5, 17.5, 18, 14);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPath(big);
        p.drawPath(small);
        break;
    }
    case NoteListGlyph::Import:
        p.setPen(_line(color));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(12, 3.5), QPointF(12, 14.5));
        p.drawPolyline(QPolygonF({QPointF(7.5, 10), QPointF(12, 14.5), QPointF(16.5, 10)}));
        p.drawPolyline(QPolygonF({QPointF(4, 14), QPointF(4, 20), QPointF(20, 20), QPointF(20, 14)}));
        break;
    case NoteListGlyph::Bin:
        p.setPen(_line(color));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        p.drawPolyline(QPolygonF({QPointF(9, 6.5), QPointF(9.5, 3.5), QPointF(14.5, 3.5), QPointF(15, 6.5)}));
        // The can narrows from 12 units at the lid to 10 at the bottom.
        p.drawPolyline(QPolygonF({QPointF(6, 6.5), QPointF(7, 20.5), QPointF(17, 20.5), QPointF(18, 6.5)}));
        p.drawLine(QPointF(10, 10.5), QPointF(10, 16.5));
        p.drawLine(QPointF(14, 10.5), QPointF(14, 16.5));
        break;
    case NoteListGlyph::Memo: {
        QPainterPath bolt;
        // Each corner has a partner half a turn around (12, 12), such as (5, 13.5) and (19, 10.5).
        // Moving one alone makes the bolt lopsided.
        bolt.moveTo(13.5, 2.5);
        bolt.lineTo(5, 13.5);
        bolt.lineTo(11.5, 13.5);
        bolt.lineTo(10.5, 21.5);
        bolt.lineTo(19, 10.5);
        bolt.lineTo(12.5, 10.5);
        bolt.closeSubpath();
        p.setPen(_line(color, 1.2));
        p.setBrush(color);
        p.drawPath(bolt);
        break;
    }
    case NoteListGlyph::NewDocument:
        _document(p, color, false);
        // The plus is centred on (12.5, 14.5), as the page runs from x 6 to 19.
        p.drawLine(QPointF(12.5, 11), QPointF(12.5, 18));
        p.drawLine(QPointF(9, 14.5), QPointF(16, 14.5));
        break;
    }
}

} // namespace

namespace NoteListGlyphs {

// Leaves the painter as it was found. A box that is not square stretches the glyph.
void paint(QPainter &painter, const QRectF &box, NoteListGlyph glyph, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Must come before the scaling, or the box's offset would be scaled as well.
    painter.translate(box.topLeft());
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    _draw(painter, glyph, color);
    painter.restore();
}

QIcon icon(NoteListGlyph glyph, const QColor &color, int size)
{
    // At a ratio of 2 a size of 16 gives a pixmap of 32 by 32 pixels, still addressed as 16 by 16
    // once the ratio is set on it.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined contents, so it needs clearing first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(painter, QRectF(0, 0, size, size), glyph, color);
    // Painting has to end before the pixmap is shared with the icon.
    painter.end();
    return QIcon(pixmap);
}

} // namespace NoteListGlyphs
