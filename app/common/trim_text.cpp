/*
 * Tests characters against a fixed white-space set and cuts matching ones from either end of a
 * string.
 */
#include "app/common/trim_text.h"

bool isTrimSpace(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= 0x0020)
        return u == 0x0020 || (u >= 0x0009 && u <= 0x000D);
    if (u < 0x0085)
        return false;
    switch (u) {
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return u >= 0x2000 && u <= 0x200A;
    }
}

namespace {

qsizetype _firstKept(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && isTrimSpace(text.at(start)))
        ++start;
    return start;
}

// The lower bound stops the backward walk: for three spaces trimText() has start 3, so end stays 3
// and the slice is empty instead of having a negative length.
qsizetype _endOfKept(const QString &text, qsizetype from)
{
    qsizetype end = text.size();
    while (end > from && isTrimSpace(text.at(end - 1)))
        --end;
    return end;
}

} // namespace

QString trimText(const QString &text)
{
    const qsizetype start = _firstKept(text);
    const qsizetype end = _endOfKept(text, start);
    // With nothing to cut, the same string goes back and shares its data instead of being copied.
    if (start == 0 && end == text.size())
        return text;
    return text.sliced(start, end - start);
}

QString trimStart(const QString &text)
{
    return text.sliced(_firstKept(text));
}

QString trimEnd(const QString &text)
{
    return text.first(_endOfKept(text, 0));
}
