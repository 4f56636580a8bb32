/*
 * Draws a small icon button whose glyph and tooltip follow one collapsed flag. The constructor and
 * setCollapsed() both end in rebuild(), which pushes the flag, the palette colour and the
 * translated tip to the parts.
 */
#include "app/ui/shell/sidebar_toggle_button.h"

#include "app/common/tr.h"
#include "app/ui/widgets/sidebar_hover_tip.h"
#include "app/ui/shell/sidebar_icon.h"
#include "app/ui/theme/pal.h"

#include <QPainter>

namespace {
constexpr int _tipDelayMs = 400;
} // namespace

SidebarToggleButton::SidebarToggleButton(bool collapsed, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(new SidebarIcon(this))
    , m_collapsed(collapsed)
{
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint on entering and leaving, which paintEvent() relies on because its
    // background depends on underMouse().
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    // Centring reads width() and height(), so the fixed size must be set first.
    m_icon->move((width() - SidebarIcon::size) / 2, (height() - SidebarIcon::size) / 2);
    SidebarHoverTip::install(this, _tipDelayMs);
    rebuild();
}

void SidebarToggleButton::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    rebuild();
}

QString SidebarToggleButton::toolTipFor(bool collapsed)
{
    return collapsed ? trPair(QStringLiteral("展开侧边栏（Ctrl+\\）"), QStringLiteral("Show Sidebar (Ctrl+\\)"))
                     : trPair(QStringLiteral("收起侧边栏（Ctrl+\\）"), QStringLiteral("Hide Sidebar (Ctrl+\\)"));
}

void SidebarToggleButton::rebuild()
{
    m_icon->setColor(Pal::meta());
    m_icon->setCollapsed(m_collapsed);
    setToolTip(toolTipFor(m_collapsed));
    update();
}

void SidebarToggleButton::paintEvent(QPaintEvent *)
{
    // At rest nothing is painted here; the glyph is a child widget and draws itself.
    if (!underMouse() && !isDown())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Pal::cardAlt());
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}
