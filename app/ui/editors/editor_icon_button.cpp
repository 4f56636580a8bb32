/*
 * Paints the small header buttons of the editors from vector strokes, without image files. A paint
 * runs in a fixed order: the highlight goes first, in widget coordinates, then the painter is
 * shifted so that the glyph's box sits in the middle, then the glyph is stroked over it. The two
 * drawing steps are free functions, so another button can use them with its own painter. The
 * button itself keeps just a glyph and an active flag, and changing them schedules a repaint.
 */
#include "app/ui/editors/editor_icon_button.h"

#include "app/ui/theme/pal.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

constexpr int _icon = 16;
constexpr int _margin = 6;
constexpr double _radius = 6;
constexpr double _stroke = 1.5;

// Ten points, 36 degrees apart, alternate between the outer radius 7 and the inner radius 3. The
// first angle is -90 degrees, which points up because y grows downwards: i = 0 gives the tip (8,
// 1.6).
QPolygonF _star()
{
    QPolygonF points;
    // Set below the middle of the box, since a star reaches further up than down: the tips span
    // about 1.6 to 14.3.
    const QPointF centre(8, 8.6);
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? 7.0 : 3.0;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        points << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    return points;
}

// A four-pointed spark centred at centre, reach from the centre to a tip.
QPainterPath _spark(QPointF centre, double reach)
{
    // The control points lie this far from the centre on both axes, which pulls the sides inwards.
    // At 0.5 of the reach they would be straight and the shape a diamond.
    const double waist = reach * 0.28;
    QPainterPath path;
    path.moveTo(centre + QPointF(0, -reach));
    path.quadTo(centre + QPointF(waist, -waist), centre + QPointF(reach, 0));
    path.quadTo(centre + QPointF(waist, waist), centre + QPointF(0, reach));
    path.quadTo(centre + QPointF(-waist, waist), centre + QPointF(-reach, 0));
    path.quadTo(centre + QPointF(-waist, -waist), centre + QPointF(0, -reach));
    return path;
}

} // namespace

void drawEditorButtonHover(QPainter &painter, const QAbstractButton &button)
{
    if (!button.isDown() && !button.underMouse())
        return;
    QColor highlight = Pal::text();
    highlight.setAlphaF(button.isDown() ? 0.14 : 0.07);
    // The caller goes on drawing with the same painter, so pen and brush are put back.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(highlight);
    painter.drawRoundedRect(QRectF(button.rect()), _radius, _radius);
    painter.restore();
}

void drawEditorGlyph(QPainter &painter, EditorIconButton::Glyph glyph, const QColor &colour)
{
    using Glyph = EditorIconButton::Glyph;
    QPen pen(colour, _stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
    case Glyph::Expand:
        painter.drawPolyline(QPolygonF({{2, 6}, {2, 2}, {6, 2}}));
        painter.drawPolyline(QPolygonF({{10, 2}, {14, 2}, {14, 6}}));
        painter.drawPolyline(QPolygonF({{14, 10}, {14, 14}, {10, 14}}));
        painter.drawPolyline(QPolygonF({{6, 14}, {2, 14}, {2, 10}}));
        break;
    case Glyph::Collapse:
        painter.drawPolyline(QPolygonF({{2, 6}, {6, 6}, {6, 2}}));
        painter.drawPolyline(QPolygonF({{10, 2}, {10, 6}, {14, 6}}));
        painter.drawPolyline(QPolygonF({{14, 10}, {10, 10}, {10, 14}}));
        painter.drawPolyline(QPolygonF({{6, 14}, {6, 10}, {2, 10}}));
        break;
    case Glyph::Speaker: {
        painter.drawPolygon(QPolygonF({{1.5, 6}, {4.5, 6}, {8.5, 2.5}, {8.5, 13.5}, {4.5, 10}, {1.5, 10}}));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so
        // this runs from -60 to +60 degrees and bulges to the right.
        painter.drawArc(QRectF(7, 5, 5, 6), -60 * 16, 120 * 16);
        painter.drawArc(QRectF(6.5, 2.5, 8.5, 11), -60 * 16, 120 * 16);
        break;
    }
    case Glyph::Stop:
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(3, 3, 10, 10), 2, 2);
        break;
    case Glyph::Document: {
        QPainterPath page;
        page.moveTo(3, 1.5);
        page.lineTo(9.5, 1.5);
        page.lineTo(13, 5);
        page.lineTo(13, 14.5);
        page.lineTo(3, 14.5);
        page.closeSubpath();
        painter.drawPath(page);
        painter.drawPolyline(QPolygonF({{9.5, 1.5}, {9.5, 5}, {13, 5}}));
        painter.drawLine(QPointF(5.5, 8.5), QPointF(10.5, 8.5));
        painter.drawLine(QPointF(5.5, 11.5), QPointF(10.5, 11.5));
        break;
    }
    case Glyph::Star:
        painter.drawPolygon(_star());
        break;
    case Glyph::StarFilled:
        painter.setBrush(colour);
        painter.drawPolygon(_star());
        break;
    case Glyph::Outline:
        for (const double y : {3.5, 8.0, 12.5}) {
            painter.drawPoint(QPointF(2.5, y));
            // The middle row starts further right, as an indented entry. Comparing doubles is
            // exact here, as y comes from the same literal.
            painter.drawLine(QPointF(y == 8.0 ? 7.5 : 5.5, y), QPointF(14, y));
        }
        break;
    case Glyph::Export:
        painter.drawPolyline(QPolygonF({{2.5, 9}, {2.5, 14}, {13.5, 14}, {13.5, 9}}));
        painter.drawLine(QPointF(8, 10.5), QPointF(8, 1.5));
        painter.drawPolyline(QPolygonF({{4.5, 5}, {8, 1.5}, {11.5, 5}}));
        break;
    case Glyph::SplitPane:
        painter.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 2, 2);
        painter.drawLine(QPointF(8, 2.5), QPointF(8, 13.5));
        break;
    case Glyph::Code:
        painter.drawPolyline(QPolygonF({{5, 4}, {1.5, 8}, {5, 12}}));
        painter.drawPolyline(QPolygonF({{11, 4}, {14.5, 8}, {11, 12}}));
        painter.drawLine(QPointF(9.5, 2.5), QPointF(6.5, 13.5));
        break;
    case Glyph::Book:
        painter.drawPolyline(QPolygonF({{8, 4}, {5, 2.5}, {1.5, 2.5}, {1.5, 12.5}, {5, 12.5}, {8, 14}}));
        painter.drawPolyline(QPolygonF({{8, 4}, {11, 2.5}, {14.5, 2.5}, {14.5, 12.5}, {11, 12.5}, {8, 14}}));
        painter.drawLine(QPointF(8, 4), QPointF(8, 14));
        break;
    case Glyph::Sparkle:
        painter.drawPath(_spark({6.5, 9.5}, 5.5));
        // Set after the large spark, so that one stays an outline and the small one is filled.
        painter.setBrush(colour);
        painter.drawPath(_spark({12.5, 3.5}, 2.5));
        break;
    }
}

EditorIconButton::EditorIconButton(Glyph glyph, QWidget *parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
{
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint on enter and leave, which the highlight depends on.
    setAttribute(Qt::WA_Hover);
    // A click leaves the keyboard focus where it was, such as in the editor's text.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void EditorIconButton::setLook(Glyph glyph, const QString &tooltip, bool active)
{
    m_glyph = glyph;
    m_active = active;
    setToolTip(tooltip);
    update();
}

QSize EditorIconButton::sizeHint() const
{
    return {_icon + 2 * _margin, _icon + 2 * _margin};
}

void EditorIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawEditorButtonHover(painter, *this);
    painter.translate((width() - _icon) / 2.0, (height() - _icon) / 2.0);
    // Colours are read from Pal at each paint, so rebuild() needs no more than update().
    drawEditorGlyph(painter, m_glyph, m_active ? Pal::accentText() : Pal::meta());
}
