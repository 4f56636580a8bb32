/*
 * Draws the sidebar glyph, either as a widget of its own or into a box on a painter the caller
 * supplies. Both ways go through the static paint(), which has a SidebarIconPainter derive the
 * geometry from the box and then draw it. The widget adds the stored colour and collapsed flag,
 * whose setters schedule a repaint.
 */
#include "app/ui/shell/sidebar_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

// The glyph's geometry for one box: the frame keeps a thin stroke at small
// sizes and does not get heavy at large ones.
class SidebarIconPainter {
public:
    // A 15-pixel box gives 15 * 0.088 = 1.32, within the limits; 10 pixels would give 0.88 and is
    // raised to 1.15, 20 would give 1.76 and is cut to 1.5.
    explicit SidebarIconPainter(const QRectF &box)
        : m_stroke(std::clamp(box.width() * 0.088, 1.15, 1.5))
    {
        // A stroke is centred on its path, so half its width is kept free at the left and right to
        // hold the outline inside the box.
        m_frame = QRectF(box.left() + m_stroke / 2, box.top() + box.height() * 0.12, box.width() - m_stroke,
                         box.height() * 0.76);
        m_radius = box.width() * 0.18;
        m_dividerX = m_frame.left() + m_frame.width() * 0.35;
    }

    void paint(QPainter &painter, const QColor &color, bool collapsed) const
    {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath frame;
        frame.addRoundedRect(m_frame, m_radius, m_radius);
        if (!collapsed) {
            QColor tint = color;
            tint.setAlphaF(0.16);
            // The clip rounds the tint's left corners. It has to be off again before the outline
            // is drawn, or the outer half of the stroke would be cut away.
            painter.setClipPath(frame);
            painter.fillRect(QRectF(m_frame.left(), m_frame.top(), m_dividerX - m_frame.left(), m_frame.height()),
                             tint);
            painter.setClipping(false);
        }
        QPen pen(color, m_stroke);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(frame);
        painter.drawLine(QPointF(m_dividerX, m_frame.top()), QPointF(m_dividerX, m_frame.bottom()));
        painter.restore();
    }

private:
    double m_stroke;
    QRectF m_frame;
    double m_radius = 0;
    double m_dividerX = 0;
};

} // namespace

SidebarIcon::SidebarIcon(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SidebarIcon::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void SidebarIcon::setCollapsed(bool collapsed)
{
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    update();
}

void SidebarIcon::paint(QPainter &painter, const QRectF &box, const QColor &color, bool collapsed)
{
    SidebarIconPainter(box).paint(painter, color, collapsed);
}

void SidebarIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(0, 0, width(), height()), m_color, m_collapsed);
}
