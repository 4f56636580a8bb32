#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

// The show/hide-sidebar glyph, 15 × 15: a rounded frame split by a vertical
// line at 35 % of its width; while the sidebar is shown (collapsed false) the
// column left of the line is tinted with the colour at 16 % opacity.
class SidebarIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int size = 15;

    explicit SidebarIcon(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    // Each setter repaints only when the value changes.
    void setColor(const QColor &color);
    bool collapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed);

    // Draws the glyph into box (any size; the proportions scale with it).
    static void paint(QPainter &painter, const QRectF &box, const QColor &color, bool collapsed);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    bool m_collapsed = false;
};
