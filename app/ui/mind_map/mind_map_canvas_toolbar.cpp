/*
 * Lays out a row of four icon buttons on a rounded card and reports clicks through the single
 * signal triggered, with the button's enum value as argument. The constructor creates the buttons
 * and rebuild() gives them icons and tooltips, so rebuild() can run again whenever colours or
 * language change. The fourth button's look depends on m_anyCollapsed, which setAnyCollapsed
 * changes; the toolbar itself does no zooming or folding.
 */
#include "app/ui/mind_map/mind_map_canvas_toolbar.h"

#include "app/common/tr.h"
#include "app/ui/theme/pal.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int _iconSize = 15;

enum class Glyph { Minus, Plus, Focus, UnfoldMore, UnfoldLess };

// Draws glyph in a 15 x 15 box.
QIcon _icon(Glyph glyph)
{
    // The pixmap has 30 x 30 real pixels but a ratio of 2, so the coordinates below still run from
    // 0 to 15 and the lines stay sharp on dense screens.
    const qreal ratio = 2;
    QPixmap pixmap(QSize(_iconSize, _iconSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so it must be cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Pal::meta(), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (glyph) {
    // A plus is the minus with an upright stroke added, hence the fall through.
    case Glyph::Plus:
        painter.drawLine(QPointF(7.5, 3), QPointF(7.5, 12));
        [[fallthrough]];
    case Glyph::Minus:
        painter.drawLine(QPointF(3, 7.5), QPointF(12, 7.5));
        break;
    case Glyph::Focus:
        painter.drawPolyline(QPolygonF({{2, 5}, {2, 2}, {5, 2}}));
        painter.drawPolyline(QPolygonF({{10, 2}, {13, 2}, {13, 5}}));
        painter.drawPolyline(QPolygonF({{13, 10}, {13, 13}, {10, 13}}));
        painter.drawPolyline(QPolygonF({{5, 13}, {2, 13}, {2, 10}}));
        painter.drawEllipse(QPointF(7.5, 7.5), 2, 2);
        break;
    case Glyph::UnfoldMore:
        painter.drawPolyline(QPolygonF({{4.5, 5.5}, {7.5, 2.5}, {10.5, 5.5}}));
        painter.drawPolyline(QPolygonF({{4.5, 9.5}, {7.5, 12.5}, {10.5, 9.5}}));
        break;
    case Glyph::UnfoldLess:
        painter.drawPolyline(QPolygonF({{4.5, 2.5}, {7.5, 5.5}, {10.5, 2.5}}));
        painter.drawPolyline(QPolygonF({{4.5, 12.5}, {7.5, 9.5}, {10.5, 12.5}}));
        break;
    }
    return QIcon(pixmap);
}

} // namespace

MindMapCanvasToolbar::MindMapCanvasToolbar(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(0);
    // This array sets the order on screen, while m_buttons is indexed by enum value, so the two
    // can differ. m_buttons has four slots: another enum value needs a larger array and a place
    // here.
    const Button order[] = {Button::ZoomOut, Button::ZoomIn, Button::Fit, Button::ExpandOrCollapse};
    for (Button which : order) {
        auto *button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setIconSize(QSize(_iconSize, _iconSize));
        button->setStyleSheet(u"QToolButton { padding: 5px; border: none; border-radius: 5px; }"_s);
        // The value is captured by copy because the loop variable is gone when the click comes.
        connect(button, &QToolButton::clicked, this, [this, which] { Q_EMIT triggered(which); });
        m_buttons[int(which)] = button;
        row->addWidget(button);
    }
    rebuild();
}

QToolButton *MindMapCanvasToolbar::button(Button which) const
{
    return m_buttons[int(which)];
}

void MindMapCanvasToolbar::setAnyCollapsed(bool anyCollapsed)
{
    // An unchanged state returns early, which saves redrawing the icons.
    if (anyCollapsed == m_anyCollapsed)
        return;
    m_anyCollapsed = anyCollapsed;
    rebuild();
}

// Icons keep the colour they were drawn in and tooltips the language they were set in, so both are
// made anew here.
void MindMapCanvasToolbar::rebuild()
{
    button(Button::ZoomOut)->setIcon(_icon(Glyph::Minus));
    button(Button::ZoomOut)->setToolTip(trPair(u"缩小"_s, u"Zoom Out"_s));
    button(Button::ZoomIn)->setIcon(_icon(Glyph::Plus));
    button(Button::ZoomIn)->setToolTip(trPair(u"放大"_s, u"Zoom In"_s));
    button(Button::Fit)->setIcon(_icon(Glyph::Focus));
    button(Button::Fit)->setToolTip(trPair(u"居中适应"_s, u"Fit to View"_s));
    QToolButton *fold = button(Button::ExpandOrCollapse);
    fold->setIcon(_icon(m_anyCollapsed ? Glyph::UnfoldMore : Glyph::UnfoldLess));
    fold->setToolTip(m_anyCollapsed ? trPair(u"全部展开"_s, u"Expand All"_s)
                                    : trPair(u"收起二级分支"_s, u"Collapse Branches"_s));
    update();
}

void MindMapCanvasToolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Pal::border(), 1));
    painter.setBrush(Pal::card());
    // A 1 px pen is centred on its path. Moving the path in by half a pixel keeps the outline
    // inside: at width 100 it runs from 0.5 to 99.5 and covers 0 to 100.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}
