/*
 * Turns pointer events into taps and into a hover state with a fading fill. Enter and leave events
 * go through setHovered, which restarts one animation; its ticks write the level that paintEvent
 * turns into the fill's opacity. The free function fades another widget over the same duration, so
 * a hover callback can bring in a control along with the fill.
 */
#include "app/ui/memory/hoverable_region.h"

#include "app/ui/theme/pal.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVariantAnimation>

HoverableRegion::HoverableRegion(std::function<void()> onTap, qreal borderRadius, QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
    , m_radius(borderRadius)
    , m_fade(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    m_fade->setDuration(fadeMs);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_level = value.toReal();
        update();
    });
}

void HoverableRegion::setOnHover(std::function<void(bool)> onHover)
{
    m_onHover = std::move(onHover);
    if (m_onHover)
        m_onHover(m_hovered);
}

void HoverableRegion::setHovered(bool hovered)
{
    // A repeated call with the same state neither restarts the fade nor calls the callback again.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_fade->stop();
    // Starting from the present level keeps a reversal smooth: leaving at 0.4 fades from 0.4 to 0
    // instead of jumping to 1 first.
    m_fade->setStartValue(m_level);
    m_fade->setEndValue(hovered ? 1.0 : 0.0);
    m_fade->start();
    if (m_onHover)
        m_onHover(hovered);
}

void HoverableRegion::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void HoverableRegion::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void HoverableRegion::mousePressEvent(QMouseEvent *event)
{
    // Taken, so the release comes here too.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void HoverableRegion::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
        // The tap may rebuild the page and take this region with it.
        const std::function<void()> tap = m_onTap;
        tap();
        // Returns without touching a member, since the region may be gone by now.
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void HoverableRegion::paintEvent(QPaintEvent *)
{
    if (m_level <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = Pal::cardAlt();
    fill.setAlphaF(0.45 * m_level);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

void fadeOpacity(QWidget *widget, bool full, qreal dimmed)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        // The first call starts at the dimmed value, so with full false nothing visibly changes.
        effect->setOpacity(dimmed);
        widget->setGraphicsEffect(effect);
    }
    // With no start value set, the fade begins at the effect's current opacity.
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(HoverableRegion::fadeMs);
    fade->setEndValue(full ? 1.0 : dimmed);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
