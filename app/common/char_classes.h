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

// An ASCII letter or digit, "-" or "_": what a name may hold to stand as it
// is in a file name, a path or a header line.
inline bool isAsciiNameChar(QChar c)
{
    return isAsciiLetter(c) || isAsciiDigit(c) || c == u'-' || c == u'_';
}

// A bidi embedding, override, isolate or mark (U+061C, U+200E/F,
// U+202A-U+202E, U+2066-U+2069): invisible, it reorders the text around it
// on screen.
inline bool isBidiControl(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// A C0 or C1 control character or DEL.
inline bool isControlChar(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// CR, LF, NEL, U+2028 or U+2029.
inline bool isLineBreakChar(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

// A CJK unified ideograph of the basic block (U+4E00 to U+9FFF).
inline bool isCjkIdeograph(QChar c)
{
    return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF;
}
