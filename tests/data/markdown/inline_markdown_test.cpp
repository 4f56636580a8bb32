/*
 * Checks how parseInline cuts a text into flat, styled runs, using two yardsticks. A table spells
 * out the expected runs, built by one small helper per style. referenceParseInline restates the
 * dialect as a single regular expression, and parseInline must give equal runs on random texts and
 * on a list of boundary texts. A last test repeats openers that never close. Throughout, a run's
 * start is the source offset of its content, after the opening marker, in UTF-16 units.
 */
#include "app/data/markdown/inline_markdown.h"

#include "app/common/ecma_regex.h"
#include "app/common/trim_text.h"
#include "tests/data/data_printers.h"
#include "tests/data/random_markdown.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

InlineRun plain(const QString &text, qsizetype start)
{
    return InlineRun{.text = text, .start = start};
}

// The start is that of the first non-blank character between the dollars, not of the dollar or the
// blank after it: "$ x $" gives "x" at 2.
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

// The start belongs to the label, one past the bracket. The target is kept as written, blanks
// included, and has no offset of its own.
InlineRun link(const QString &text, const QString &target, qsizetype start)
{
    return InlineRun{.text = text, .start = start, .link = target};
}

InlineRun strike(const QString &text, qsizetype start)
{
    return InlineRun{.text = text, .start = start, .strike = true};
}

// Runs do not nest: markers inside a matched run stay in its text as ordinary characters.
TEST(InlineMarkdownTest, CutsTextIntoFlatRuns)
{
    struct Case {
        const char *name;
        QString text;
        QList<InlineRun> runs;
    };
    // Unescaping shortens a plain run's text but must not shift what follows. In the row with the
    // escaped dollar, the four source characters before the formula become the three of "$1 ", yet
    // the formula's content still starts at 5, counted in the source.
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
        {"image syntax is a link after a bang",
         u"![alt](pic.png)"_s,
         {plain(u"!"_s, 0), link(u"alt"_s, u"pic.png"_s, 2)}},
        {"link target not trimmed", u"[a](b c)"_s, {link(u"a"_s, u"b c"_s, 1)}},
        {"link target may be blank", u"[a]( )"_s, {link(u"a"_s, u" "_s, 1)}},
        {"strike-through", u"~~gone~~"_s, {strike(u"gone"_s, 2)}},
        {"strike never spans lines", u"~~a\nb~~"_s, {plain(u"~~a\nb~~"_s, 0)}},
        {"unclosed markup stays plain", u"**a `c [d](e ~~f $g"_s, {plain(u"**a `c [d](e ~~f $g"_s, 0)}},
        {"offsets count UTF-16 units",
         u"😀**b**中`c`"_s,
         {plain(u"😀"_s, 0), bold(u"b"_s, 4), plain(u"中"_s, 7), code(u"c"_s, 9)}},
        {"adjacent runs", u"*a*~~b~~"_s, {italic(u"a"_s, 1), strike(u"b"_s, 5)}},
    };
    for (const Case &c : cases) {
        // Names the row in the failure message, as the loop goes on after a mismatch.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseInline(c.text), c.runs);
    }
}

// The dialect as its regular expression says it, run by the regex engine:
// the reference the hand-written scanner must agree with on every input.
// Run texts are cut from the input by the match offsets, so the engine's
// handling of lone surrogates cannot change them.
QList<InlineRun> referenceParseInline(const QString &text)
{
    // Groups: 1 formula, 2 bold, 3 italic, 4 code, 5 link label, 6 link target, 7 strike-through.
    // Bold stands before italic so that two stars are tried as one marker first. A formula's
    // opening dollar may not follow a backslash or a dollar, and its closing dollar may not
    // precede one, so "$x$$" stays plain. Bold and both link parts may span lines, while the other
    // classes exclude the line break.
    static const EcmaRegex re(QStringLiteral(
        R"((?<![\\$])\$([^$\n]+?)\$(?!\$)|\*\*([^*]+)\*\*|\*([^*\n]+)\*|`([^`\n]+)`|\[([^\]]+)\]\(([^)]+)\)|~~([^~\n]+)~~)"));
    const auto group = [&](const QRegularExpressionMatch &m, int n) {
        return text.sliced(m.capturedStart(n), m.capturedLength(n));
    };
    // Only plain text is unescaped, and only backslash plus dollar. The start is taken from the
    // source before the replacement, so it stays a source offset.
    const auto plainRun = [&](qsizetype from, qsizetype to) {
        return plain(text.sliced(from, to - from).replace(u"\\$"_s, u"$"_s), from);
    };
    QList<InlineRun> runs;
    // End of the last match. Text between it and the next match becomes a plain run, and nothing
    // is added when two matches touch.
    qsizetype cursor = 0;
    for (const QRegularExpressionMatch &m : re.globalMatch(text)) {
        const qsizetype at = m.capturedStart(0);
        if (cursor < at)
            runs.append(plainRun(cursor, at));
        if (m.hasCaptured(1)) {
            const QString formula = group(m, 1);
            // Trimming drops leading blanks, so the start has to move by as many: "$ x $" gives 0
            // + 1 + 1 = 2. The bound on the loop matters for "$ $", where the count reaches the
            // formula's full length and the start lands on the closing dollar.
            qsizetype leading = 0;
            while (leading < formula.size() && isTrimSpace(formula[leading]))
                ++leading;
            runs.append(math(trimText(formula), at + 1 + leading));
        } else if (m.hasCaptured(2)) {
            // Two-character markers put the content at offset 2 from the match, one-character ones
            // at offset 1.
            runs.append(bold(group(m, 2), at + 2));
        } else if (m.hasCaptured(3)) {
            runs.append(italic(group(m, 3), at + 1));
        } else if (m.hasCaptured(4)) {
            runs.append(code(group(m, 4), at + 1));
        } else if (m.hasCaptured(5)) {
            runs.append(link(group(m, 5), group(m, 6), at + 1));
        } else {
            // One alternative of the expression has matched and six groups are ruled out by now,
            // so this is the strike-through.
            runs.append(strike(group(m, 7), at + 2));
        }
        cursor = m.capturedEnd(0);
    }
    // The tail after the last match. An empty text skips both this and the loop and gives no runs.
    if (cursor < text.size())
        runs.append(plainRun(cursor, text.size()));
    return runs;
}

TEST(InlineMarkdownTest, AgreesWithTheRegexOnRandomTexts)
{
    RandomMarkdown random(4);
    // Single and doubled markers are separate pieces, so joining them also yields runs of three or
    // more of the same character.
    const QList<QString> markers{u"*"_s, u"**"_s, u"`"_s, u"$"_s, u"$$"_s, u"\\$"_s, u"~"_s, u"~~"_s,
                                 u"["_s, u"]"_s,  u"("_s, u")"_s, u"!"_s,  u"a"_s,   u" "_s, u"\n"_s};
    const QList<QString> everything = RandomMarkdown::allPieces();
    for (int i = 0; i < 40000; ++i) {
        // Odd rounds draw from the markers alone, which makes openers and closers meet often; even
        // rounds draw from the full set of pieces.
        const QString text = random.text(i % 2 ? markers : everything, 24);
        ASSERT_EQ(parseInline(text), referenceParseInline(text)) << "text: " << text.toStdString();
    }
}

TEST(InlineMarkdownTest, AgreesWithTheRegexOnEdgeCases)
{
    // No results are written down, since the reference supplies them. With three stars on each
    // side of "a", the first star cannot open anything, so the result is plain "*", bold "a" at 3
    // and plain "*". A backslash guards an opening dollar but not a closing one, so one row gives
    // a formula that ends in a backslash.
    const QList<QString> texts{
        u"$"_s,
        u"$$"_s,
        u"$a"_s,
        u"a$"_s,
        u"$a$"_s,
        u"\\$a$"_s,
        u"$$a$"_s,
        u"$a$$"_s,
        u"$a$b$"_s,
        u"$a$ $b$"_s,
        u"$ $"_s,
        u"$\t$"_s,
        u"x$a\\$b$"_s,
        u"$a\n$b$"_s,
        u"$\n$a$"_s,
        u"$a\r$"_s,
        u"**"_s,
        u"****"_s,
        u"***a***"_s,
        u"**a*"_s,
        u"*a**"_s,
        u"**a\n\nb**"_s,
        u"* a *"_s,
        u"*\n*"_s,
        u"`"_s,
        u"``"_s,
        u"```a```"_s,
        u"`a``b`"_s,
        u"[]()"_s,
        u"[a]()"_s,
        u"[](b)"_s,
        u"[a] (b)"_s,
        u"[a\nb](c\nd)"_s,
        u"[[a]](b))"_s,
        u"[a](b"_s,
        u"[a][b](c)"_s,
        u"~~"_s,
        u"~~~~"_s,
        u"~~~a~~~"_s,
        u"~a~"_s,
        u"~~a~"_s,
        u"~~a~b~~"_s,
        u"a\\"_s,
        u"\\\\$a$"_s,
        u"\\$\\$"_s,
        QString(QChar(0)) + u"$"_s + QString(QChar(0)) + u"$"_s,
        u"*"_s + QString(QChar(0xD800)) + u"*"_s,
        u"**😀**"_s,
        u"*a* ~~b~~ `c` [d](e) $f$ **g**"_s.repeated(50),
    };
    for (const QString &text : texts)
        EXPECT_EQ(parseInline(text), referenceParseInline(text)) << "text: " << text.toStdString();
}

// Openers that never close (or whose closer lies past a line break) on
// every line: each closing character is searched for once, not once per
// opener, so this is quick.
TEST(InlineMarkdownTest, UnclosedMarkupStaysPlain)
{
    for (const QString &unit : {u"[a"_s, u"[a]("_s, u"$a\n"_s, u"`a\n"_s, u"*a\n"_s, u"~~a\n"_s}) {
        // For "[a" this is 40000 characters. Searching the rest of the text again from each of the
        // 20000 openers would look at about 400 million.
        const QString text = unit.repeated(20000);
        // One run from offset 0 is expected, so failed openers must not split the plain text.
        EXPECT_EQ(parseInline(text), QList<InlineRun>{plain(text, 0)});
    }
}

} // namespace
