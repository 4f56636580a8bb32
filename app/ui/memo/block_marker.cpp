/*
 * Draws the check box, dot or number in front of a list item and reports clicks on the check box.
 * setMarker() stores what to show and asks for a repaint; paintEvent() lines the drawing up with
 * BlockTextField::firstLine(), so that marker and text share a baseline and a middle. A click
 * changes no state here: the tick shows only after the owner calls setMarker() again.
 */
#include "app/ui/memo/block_marker.h"

#include "app/ui/memo/block_text_field.h"
#include "app/ui/theme/pal.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

constexpr int _width = 24;
constexpr double _box = 17;
constexpr double _dot = 5;

} // namespace

BlockMarker::BlockMarker(QWidget *parent)
    : QWidget(parent)
{
    // 24 wide by 26 high: the line height of 25.8 rounded up.
    setFixedSize(sizeHint());
}

void BlockMarker::setMarker(BlockKind kind, bool checked, int number)
{
    if (m_kind == kind && m_checked == checked && m_number == number)
        return;
    m_kind = kind;
    m_checked = checked;
    m_number = number;
    setCursor(kind == BlockKind::Todo ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

QString BlockMarker::numberText() const
{
    return m_kind == BlockKind::Ordered ? QString::number(m_number) + QLatin1Char('.') : QString();
}

QSize BlockMarker::sizeHint() const
{
    return {_width, qCeil(BlockTextField::lineHeight)};
}

void BlockMarker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BlockTextField::FirstLine line = BlockTextField::firstLine();
    const double middle = line.middle;
    switch (m_kind) {
    case BlockKind::Todo: {
        const QRectF box(0, middle - _box / 2, _box, _box);
        if (m_checked) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Pal::accent());
            painter.drawRoundedRect(box, 4, 4);
            // A check mark 12 across, centred in the box.
            QPainterPath check;
            const QPointF c = box.center();
            check.moveTo(c.x() - 4.5, c.y() + 0.2);
            check.lineTo(c.x() - 1.5, c.y() + 3.2);
            check.lineTo(c.x() + 4.5, c.y() - 3.2);
            painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(check);
        } else {
            painter.setPen(QPen(Pal::marker(), 1.2));
            painter.setBrush(Qt::NoBrush);
            // Inset by half the 1.2 pen, so the outline's outer edge meets the edge of the filled
            // box and ticking does not change its size.
            painter.drawRoundedRect(box.adjusted(0.6, 0.6, -0.6, -0.6), 4, 4);
        }
        break;
    }
    case BlockKind::Bullet:
        painter.setPen(Qt::NoPen);
        painter.setBrush(Pal::marker());
        painter.drawEllipse(QRectF(10, middle - _dot / 2, _dot, _dot));
        break;
    case BlockKind::Ordered: {
        QFont font = this->font();
        font.setPixelSize(14);
        painter.setFont(font);
        painter.setPen(Pal::marker());
        // Right-aligned 7 from the edge, on the text's baseline.
        const QString number = numberText();
        // The number ends at x = 17 (24 - 7) whatever its width: more digits grow to the left.
        const double advance = QFontMetricsF(font).horizontalAdvance(number);
        painter.drawText(QPointF(_width - 7 - advance, line.baseline), number);
        break;
    }
    default:
        break;
    }
}

void BlockMarker::mousePressEvent(QMouseEvent *event)
{
    if (m_kind == BlockKind::Todo && event->button() == Qt::LeftButton) {
        Q_EMIT toggleRequested();
        // Not passed on to QWidget, which would ignore the press and let it reach the parent;
        // presses on other markers do go that way.
        return;
    }
    QWidget::mousePressEvent(event);
}
