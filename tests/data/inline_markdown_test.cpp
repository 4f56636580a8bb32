/*
 * Tests parseInline(), which cuts a text into a flat list of runs, each with its text, its style
 * and its place in the source. The helpers build one expected run per style, and a single table
 * compares whole lists, so a missing, extra or misplaced run fails its row.
 */
#include "app/data/inline_markdown.h"

#include "tests/data/data_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// For all these helpers, start is the UTF-16 offset in the source of the run's first character,
// after any opening marker: "**b**" gives 2.
InlineRun plain(const QString &text, qsizetype start)
{
    return InlineRun{.text = text, .start = start};
}

InlineRun math(const QString &text, qsizetype start)
{
    return InlineRun{.text = text, .start = start, .math = true};
}

InlineRun bold(const QString &text, qsizetype start)
{
    return InlineRun{.text = text, .start = start, .bold = true};
}

InlineRun italic(const QString &text, qsizetype start)
{
    return InlineRun{.text = text, .start = start, .italic = true};
}

InlineRun code(const QString &text, qsizetype start)
{
    return InlineRun{.text = text, .start = start, .code = true};
}

// The start is that of the label, after the bracket; the target's own offset is not recorded.
InlineRun link(const QString &text, const QString &target, qsizetype start)
{
    return InlineRun{.text = text, .start = start, .link = target};
}

InlineRun strike(const QString &text, qsizetype start)
{
    return InlineRun{.text = text, .start = start, .strike = true};
}

TEST(InlineMarkdownTest, CutsTextIntoFlatRuns)
{
    struct Case {
        const char *name;
        QString text;
        QList<InlineRun> runs;
    };
    // A run's length does not tell where the next one starts, as markers and escapes take up
    // source too. In "\$1 $x$" the plain text is three units long, but the formula starts at 5. In
    // "$5 and $6" the formula runs from 1 to the second dollar at 7, loses its trailing blank, and
    // leaves "6" at 8. The emoji takes two units, so the bold letter behind it starts at 4.
    const std::vector<Case> cases{
        {"empty", u""_s, {}},
        {"plain only", u"just text"_s, {plain(u"just text"_s, 0)}},
        {"formula between plain", u"a $x+1$ b"_s, {plain(u"a "_s, 0), math(u"x+1"_s, 3), plain(u" b"_s, 7)}},
        {"formula trimmed, start at first non-blank", u"$ x $"_s, {math(u"x"_s, 2)}},
        {"formula trimmed of wide spaces", u"$\u3000\u00A0y$"_s, {math(u"y"_s, 3)}},
        {"escaped dollars unescaped in plain", u"\\$5 and \\$6"_s, {plain(u"$5 and $6"_s, 0)}},
        {"no rule about spaces next to dollars", u"$5 and $6"_s, {math(u"5 and"_s, 1), plain(u"6"_s, 8)}},
        {"double dollars are no formula", u"$$x$$"_s, {plain(u"$$x$$"_s, 0)}},
        {"closing dollar followed by dollar", u"$x$$"_s, {plain(u"$x$$"_s, 0)}},
        {"escape keeps source offsets of later runs", u"\\$1 $x$"_s, {plain(u"$1 "_s, 0), math(u"x"_s, 5)}},
        {"formula never spans lines", u"$a\nb$"_s, {plain(u"$a\nb$"_s, 0)}},
        {"bold and italic", u"**b** and *i*"_s, {bold(u"b"_s, 2), plain(u" and "_s, 5), italic(u"i"_s, 11)}},
        {"bold spans lines", u"**a\nb**"_s, {bold(u"a\nb"_s, 2)}},
        {"italic never spans lines", u"*a\nb*"_s, {plain(u"*a\nb*"_s, 0)}},
        {"no nesting: earliest match wins", u"*`c`*"_s, {italic(u"`c`"_s, 1)}},
        {"code keeps markup inside", u"`**x**`"_s, {code(u"**x**"_s, 1)}},
        {"code never spans lines", u"`a\nb`"_s, {plain(u"`a\nb`"_s, 0)}},
        {"image syntax is a link after a bang", u"![alt](pic.png)"_s,
         {plain(u"!"_s, 0), link(u"alt"_s, u"pic.png"_s, 2)}},
        {"link target not trimmed", u"[a](b c)"_s, {link(u"a"_s, u"b c"_s, 1)}},
        {"link target may be blank", u"[a]( )"_s, {link(u"a"_s, u" "_s, 1)}},
        {"strike-through", u"~~gone~~"_s, {strike(u"gone"_s, 2)}},
        {"strike never spans lines", u"~~a\nb~~"_s, {plain(u"~~a\nb~~"_s, 0)}},
        {"unclosed markup stays plain", u"**a `c [d](e ~~f $g"_s, {plain(u"**a `c [d](e ~~f $g"_s, 0)}},
        {"offsets count UTF-16 units", u"😀**b**中`c`"_s,
         {plain(u"😀"_s, 0), bold(u"b"_s, 4), plain(u"中"_s, 7), code(u"c"_s, 9)}},
        {"adjacent runs", u"*a*~~b~~"_s, {italic(u"a"_s, 1), strike(u"b"_s, 5)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Compares text, offset and style together; on a mismatch the printer for InlineRun shows
        // both lists.
        EXPECT_EQ(parseInline(c.text), c.runs);
    }
}

} // namespace
