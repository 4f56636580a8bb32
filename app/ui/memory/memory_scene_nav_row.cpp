/*
 * Paints one scene row of the sidebar by hand on top of QAbstractButton, which supplies the click
 * handling. The row keeps its own copy of the scene and the selected flag from construction, so
 * new counts or another selection need a new row. Painting goes from the background to the icon,
 * then the number at the right, and last the name in the room that remains.
 */
#include "app/ui/memory/memory_scene_nav_row.h"

#include "app/ui/theme/display_text.h"
#include "app/ui/memory/memory_scene_icons.h"
#include "app/ui/theme/pal.h"
#include "app/ui/theme/ui_text.h"

#include <QPainter>

namespace {

constexpr double _radius = 7;
constexpr int _iconLeft = 8;
constexpr int _iconPixels = 14;
constexpr int _nameLeft = 30;
constexpr int _paddingRight = 10;

} // namespace

MemorySceneNavRow::MemorySceneNavRow(const MemoryScene &scene, bool selected, QWidget *parent)
    : QAbstractButton(parent)
    , m_scene(scene)
    , m_selected(selected)
{
    setObjectName(QStringLiteral("memorySceneRow"));
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse() test in
    // paintEvent() depends on.
    setAttribute(Qt::WA_Hover);
    // A click on the row leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setText(scene.displayName());
}

QString MemorySceneNavRow::trailingText() const
{
    return QString::number(showsBadge() ? m_scene.pendingCount : m_scene.activeCount);
}

QSize MemorySceneNavRow::sizeHint() const
{
    return {160, rowHeight};
}

void MemorySceneNavRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One pixel is left free above and below, so the fill of a 30 pixel row is 28 high and does
    // not touch its neighbour's.
    const QRectF box = QRectF(rect()).adjusted(0, 1, 0, -1);
    if (m_selected || underMouse()) {
        painter.setPen(Qt::NoPen);
        QColor fill = Pal::cardAlt();
        // Hover uses the selection colour at half strength, so the two states stay apart.
        if (!m_selected)
            fill.setAlphaF(0.5);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, _radius, _radius);
    }

    painter.setFont(memoryIconFont(_iconPixels));
    painter.setPen(m_selected ? Pal::accentText() : Pal::meta());
    painter.drawText(QRectF(_iconLeft, 0, _iconPixels + 2, height()), Qt::AlignCenter,
                     QString(memorySceneIconData(m_scene.icon)));

    // The count or badge first, so the name knows how much room is left.
    const QString trailing = trailingText();
    qreal right = width() - _paddingRight;
    if (showsBadge()) {
        const QFont badgeFont = fontWithPixelSize(font(), 10, QFont::DemiBold);
        const QFontMetricsF metrics(badgeFont);
        // The badge is never narrower than it is high: a digit 6 wide gives 16, and a number 14
        // wide gives 24.
        const qreal w = std::max<qreal>(16, metrics.horizontalAdvance(trailing) + 10);
        const QRectF badge(right - w, (height() - 16) / 2.0, w, 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Pal::accentTint());
        painter.drawRoundedRect(badge, 8, 8);
        painter.setFont(badgeFont);
        painter.setPen(Pal::accentText());
        painter.drawText(badge, Qt::AlignCenter, trailing);
        right = badge.left() - 6;
    } else {
        const QFont countFont = fontWithPixelSize(font(), 11);
        const qreal w = QFontMetricsF(countFont).horizontalAdvance(trailing);
        painter.setFont(countFont);
        painter.setPen(Pal::dim());
        painter.drawText(QRectF(right - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, trailing);
        // As with the badge, right now marks where the name must end, 6 pixels before the number.
        right -= w + 6;
    }

    const QFont nameFont = fontWithPixelSize(font(), 13, m_selected ? QFont::DemiBold : QFont::Normal);
    painter.setFont(nameFont);
    painter.setPen(m_selected ? Pal::accentText() : Pal::text());
    // In a row 160 wide with a count 7 wide, right is 150 - 13 = 137 and the name gets 107 pixels.
    // The lower bound of 0 keeps a very narrow row from producing a negative width.
    const QRectF nameBox(_nameLeft, 0, std::max<qreal>(0, right - _nameLeft), height());
    painter.drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(nameFont).elidedText(displayText(text(), DisplayLines::One), Qt::ElideRight,
                                                        nameBox.width()));
}
