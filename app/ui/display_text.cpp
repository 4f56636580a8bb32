/*
 * Turns any text into something a label or tooltip can show: line breaks become one kind, tabs
 * become spaces, and control and direction characters are dropped.
 */
#include "app/ui/display_text.h"

namespace {

bool isBidiControl(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

} // namespace

// Line breaks and tabs are tested before isControl, whose ranges include them and would drop them.
// With DisplayLines::One, "a", CR, LF, tab, "b" becomes "a", two spaces, "b".
QString displayText(const QString &text, DisplayLines lines)
{
    const QChar lineBreak = lines == DisplayLines::One ? QLatin1Char(' ') : QLatin1Char('\n');
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (isLineBreak(c)) {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i; // CR LF is one break
            out.append(lineBreak);
        } else if (c == u'\t') {
            out.append(QLatin1Char(' '));
        } else if (!isControl(c) && !isBidiControl(c)) {
            out.append(text[i]);
        }
    }
    return out;
}

QString plainToolTip(const QString &text)
{
    // Escaping comes last, so the only markup is the paragraph, whose pre-wrap keeps the line
    // breaks.
    const QString shown = displayText(text, DisplayLines::Many);
    if (shown.isEmpty())
        return QString();
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + shown.toHtmlEscaped() + QStringLiteral("</p>");
}
