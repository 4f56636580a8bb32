#include "app/ui/theme/interface_style.h"

#include "app/ui/theme/pal.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>

InterfaceStyle::InterfaceStyle(const QString &baseStyle)
    : QProxyStyle(baseStyle)
{
}

void InterfaceStyle::install()
{
    if (qobject_cast<InterfaceStyle *>(QApplication::style()))
        return;
    // The proxy takes the current style; the application owns the proxy.
    QApplication::setStyle(new InterfaceStyle(QApplication::style()->name()));
}

void InterfaceStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                   const QWidget *widget) const
{
    if (element == PE_PanelTipLabel) {
        // A one-pixel frame in the border colour around the tip's surface.
        painter->fillRect(option->rect, Pal::border());
        painter->fillRect(option->rect.adjusted(1, 1, -1, -1), option->palette.toolTipBase());
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int InterfaceStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    if (metric == PM_ToolTipLabelFrameWidth)
        return 6;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int InterfaceStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                              QStyleHintReturn *returnData) const
{
    // Tips are opaque: a translucent tip needs a compositor to look right.
    if (hint == SH_ToolTipLabel_Opacity)
        return 255;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
