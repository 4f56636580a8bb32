#pragma once

#include <QWidget>
#include <functional>

class QVariantAnimation;

// A clickable area with a hover highlight: the pointing hand over all of it,
// a faint fill (the alternate card colour at 45 %) with rounded corners while
// the pointer is over it, fading over 120 ms, and onTap on a click anywhere
// in it that no control inside takes for itself. The content is the
// region's layout; onHover lets it follow the hover state.
class HoverableRegion : public QWidget {
    Q_OBJECT
public:
    HoverableRegion(std::function<void()> onTap, qreal borderRadius, QWidget *parent = nullptr);

    bool hovered() const { return m_hovered; }
    // Called at each change of the hover state, and at once with the current
    // one.
    void setOnHover(std::function<void(bool)> onHover);
    // Enters or leaves the hover state as the pointer would (tests, and
    // regions that learn of the pointer another way).
    void setHovered(bool hovered);

    // The fade from the plain look (0) to the hovered one (1).
    static constexpr int fadeMs = 120;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_onTap;
    std::function<void(bool)> m_onHover;
    qreal m_radius;
    bool m_hovered = false;
    qreal m_level = 0;
    QVariantAnimation *m_fade;
};

// A fade of one value toward 1 while on and 0 while off, over
// HoverableRegion::fadeMs: the menu button's and the pencil's opacity.
void fadeOpacity(QWidget *widget, bool full, qreal dimmed = 0.35);
