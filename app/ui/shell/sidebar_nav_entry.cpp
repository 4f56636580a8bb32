/*
 * Paints one navigation row, with the label at the left and the count at the right, and reports
 * clicks and accepted drops as signals. setEntry() stores what to show and schedules a repaint,
 * and paintEvent() combines that entry with the hover state and the highlight of m_drop. The drag
 * handlers pass their events to m_drop, which holds the rule given to setDropRule().
 */
#include "app/ui/shell/sidebar_nav_entry.h"

#include "app/ui/theme/pal.h"

#include <QDragEnterEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int _height = 32;
constexpr int _paddingX = 10;
constexpr double _radius = 7;
constexpr int _labelPx = 13;
constexpr int _countPx = 11;

} // namespace

SidebarNavEntry::SidebarNavEntry(QWidget *parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the row when the mouse enters or leaves; without it the underMouse() fill
    // in paintEvent() could go stale.
    setAttribute(Qt::WA_Hover);
    // The fixed vertical policy holds the row at the height from sizeHint(), while its width of
    // 160 is a preference that the layout may stretch.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SidebarNavEntry::setEntry(const SidebarRules::NavEntry &entry)
{
    if (entry == m_entry)
        return;
    m_entry = entry;
    update();
}

void SidebarNavEntry::setDropRule(std::function<bool(const QMimeData *)> accepts)
{
    m_drop.setRule(std::move(accepts));
}

QSize SidebarNavEntry::sizeHint() const
{
    return {160, _height};
}

void SidebarNavEntry::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the 1-pixel outline of the drop highlight falls on whole
    // pixels and is not cut at the edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);

    QColor labelColor = Pal::text();
    bool strong = false;
    // The drop highlight comes first and replaces the active or hover look.
    if (m_drop.highlighted()) {
        painter.setPen(QPen(Pal::accentText(), 1));
        painter.setBrush(Pal::accentTint());
        painter.drawRoundedRect(box, _radius, _radius);
        labelColor = Pal::accentText();
        strong = true;
    } else if (m_entry.active || underMouse()) {
        QColor fill = Pal::cardAlt();
        // Scales the colour's own opacity: an opaque fill drops to 0.55, one at 0.5 to 0.275.
        if (!m_entry.active)
            fill.setAlphaF(fill.alphaF() * 0.55);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, _radius, _radius);
        if (m_entry.active) {
            labelColor = Pal::textStrong();
            strong = true;
        }
    }

    QFont countFont = font();
    countFont.setPixelSize(_countPx);
    const QString count = QString::number(m_entry.count);
    const int countWidth = QFontMetrics(countFont).horizontalAdvance(count);
    painter.setFont(countFont);
    painter.setPen(Pal::dim());
    const QRect content = rect().adjusted(_paddingX, 0, -_paddingX, 0);
    painter.drawText(content, Qt::AlignRight | Qt::AlignVCenter, count);

    QFont labelFont = font();
    labelFont.setPixelSize(_labelPx);
    labelFont.setWeight(strong ? QFont::DemiBold : QFont::Normal);
    painter.setFont(labelFont);
    painter.setPen(labelColor);
    // The label gets what the count leaves: in a row 160 wide the content is 140, and a count 20
    // wide leaves 140 - 28 = 112 before the text is elided.
    const QRect labelBox = content.adjusted(0, 0, -(countWidth + 8), 0);
    const QString label = QFontMetrics(labelFont).elidedText(m_entry.label, Qt::ElideRight, labelBox.width());
    painter.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter, label);
}

void SidebarNavEntry::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that was pressed even if the pointer has left it, so
    // letting go outside cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QWidget::mouseReleaseEvent(event);
}

void SidebarNavEntry::dragEnterEvent(QDragEnterEvent *event)
{
    m_drop.enter(event);
}

void SidebarNavEntry::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_drop.leave();
    QWidget::dragLeaveEvent(event);
}

void SidebarNavEntry::dropEvent(QDropEvent *event)
{
    if (m_drop.drop(event))
        Q_EMIT dropped(event->mimeData());
}
