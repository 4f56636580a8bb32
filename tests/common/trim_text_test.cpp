/*
 * Tests which characters count as white space for trimming, then the three functions that cut them
 * from both ends, the start or the end. The set is checked over every UTF-16 unit, so the table of
 * strings only has to cover where the cutting stops.
 */
#include "app/common/trim_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Every member of the trim set, written out so a missing entry shows.
const char16_t kTrimSet[] = {0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
                             0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                             0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF};

TEST(TrimText, ClassifiesExactlyTheTrimSet)
{
    int members = 0;
    // The counter is wider than 16 bits because a char16_t would wrap from 0xFFFF to 0 and the
    // loop would not end.
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        const bool expected = std::find(std::begin(kTrimSet), std::end(kTrimSet), u) != std::end(kTrimSet);
        EXPECT_EQ(isTrimSpace(QChar(char16_t(u))), expected) << "U+" << std::hex << uint(u);
        members += expected ? 1 : 0;
    }
    // An entry listed twice would be counted once by the loop, and the two numbers would differ.
    EXPECT_EQ(members, int(std::size(kTrimSet)));
}

// An input with the results expected from trimText(), trimStart() and trimEnd(), in that order.
struct TrimCase {
    const char *name;
    QString input;
    QString both;
    QString start;
    QString end;
};

TEST(TrimText, TrimsBothEndsOrOne)
{
    const QString bom(QChar(0xFEFF));
    const QString ideographic(QChar(0x3000));
    const QString nbsp(QChar(0x00A0));
    const QString zeroWidthSpace(QChar(0x200B)); // not white space: stays
    const std::vector<TrimCase> cases = {
        {"empty", u""_s, u""_s, u""_s, u""_s},
        {"only white space", u" \t\n"_s + bom, u""_s, u""_s, u""_s},
        {"byte-order mark that trimmed() keeps", bom + u"标题"_s + bom, u"标题"_s, u"标题"_s + bom, bom + u"标题"_s},
        {"inner white space kept", ideographic + u"a b"_s + nbsp, u"a b"_s, u"a b"_s + nbsp, ideographic + u"a b"_s},
        {"zero-width space is no white space", zeroWidthSpace + u"x "_s, zeroWidthSpace + u"x"_s,
         zeroWidthSpace + u"x "_s, zeroWidthSpace + u"x"_s},
        {"nothing to trim", u"abc"_s, u"abc"_s, u"abc"_s, u"abc"_s},
    };
    for (const TrimCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trimText(c.input), c.both);
        EXPECT_EQ(trimStart(c.input), c.start);
        EXPECT_EQ(trimEnd(c.input), c.end);
    }
}

} // namespace
