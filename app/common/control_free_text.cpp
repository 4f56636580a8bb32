/*
 * Builds the cleaned text in one pass, character by character.
 */
#include "app/common/control_free_text.h"

#include "app/common/char_classes.h"

QString controlFreeText(const QString &text, QChar lineBreak)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Line breaks and tabs are handled before isControlChar(), which matches CR, LF, NEL and
        // tab as well and would drop them.
        if (isLineBreakChar(c)) {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i; // CR LF is one break
            out.append(lineBreak);
        } else if (c == u'\t') {
            out.append(u' ');
        } else if (!isControlChar(c) && !isBidiControl(c)) {
            out.append(c);
        }
    }
    return out;
}
