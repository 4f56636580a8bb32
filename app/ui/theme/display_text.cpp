/*
 * Cleans outside text through controlFreeText for display, and wraps it in escaped rich text for
 * tool tips.
 */
#include "app/ui/theme/display_text.h"

#include "app/common/control_free_text.h"

QString displayText(const QString &text, DisplayLines lines)
{
    return controlFreeText(text, lines == DisplayLines::One ? QLatin1Char(' ') : QLatin1Char('\n'));
}

QString plainToolTip(const QString &text)
{
    const QString shown = displayText(text, DisplayLines::Many);
    // The paragraph tags alone would make a non-empty string, so empty text returns before they
    // are added.
    if (shown.isEmpty())
        return QString();
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + shown.toHtmlEscaped() + QStringLiteral("</p>");
}
