#pragma once

#include "app/common/trim_text.h"

#include <QChar>

// Character tests shared by the scanners. All are inline: they run on nearly
// every character of parsed and spoken text.

// ECMAScript's \s: the white space of trimText without U+0085.
inline bool isPatternSpace(QChar c)
{
    const char16_t u = c.unicode();
    if (u > 0x20 && u < 0xA0) // printable ASCII and the C1 controls, U+0085 among them
        return false;
    return isTrimSpace(c);
}

inline bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

inline bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// A CJK unified ideograph of the basic block (U+4E00 to U+9FFF).
inline bool isCjkIdeograph(QChar c)
{
    return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF;
}
