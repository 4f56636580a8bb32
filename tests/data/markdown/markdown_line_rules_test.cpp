/*
 * Holds each line scanner against the regular expression that describes it. Every subject string
 * goes through both, and the results are compared as offsets and lengths rather than as text, so a
 * scanner that finds the right characters in the wrong place still fails. The subjects mix
 * hand-picked near misses with generated lines. The second test does the same for splitting an
 * attribute list, building the expected parts from the gaps between separator matches.
 */
#include "app/data/markdown/markdown_line_rules.h"

#include "app/common/ecma_regex.h"
#include "app/common/trim_text.h"
#include "tests/data/random_markdown.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A group or view as (start, length) in its subject; (-1, 0) when absent.
using Span = std::pair<qsizetype, qsizetype>;

// Keeps an absent group apart from an empty one. For the attributes of an image line, "![](a)"
// gives (-1, 0), while "![](a){}" gives (7, 0).
Span spanOf(const QRegularExpressionMatch &m, int group)
{
    if (!m.hasMatch() || !m.hasCaptured(group))
        return {-1, 0};
    return {m.capturedStart(group), m.capturedLength(group)};
}

// The offset is a pointer difference, so the view must point into this very subject. A view into a
// copy of the string would give a meaningless number.
Span spanOf(const QString &subject, std::optional<QStringView> view)
{
    if (!view)
        return {-1, 0};
    return {view->data() - subject.constData(), view->size()};
}

// Subjects for every rule: random lines as the parser sees them (trimmed)
// and untrimmed, plus lines that start like each rule and then go wrong.
QList<QString> subjects()
{
    // Several entries hold U+0085, U+2028 or a lone carriage return, because regex dialects
    // disagree on whether \s and the dot match them, and a scanner must side with the pattern used
    // here.
    QList<QString> texts{
        u""_s,
        u"---"_s,
        u"--"_s,
        u"-- -"_s,
        u"***"_s,
        u"_____"_s,
        u"-*-"_s,
        u"# a"_s,
        u"###### a"_s,
        u"####### a"_s,
        u"#a"_s,
        u"# "_s,
        u"#\u0085a"_s,
        u"# \u0085a"_s,
        u"# a\rb"_s,
        u"# \ra"_s,
        u"#\u2028a"_s,
        u"- a"_s,
        u"-\ta"_s,
        u"-\u3000a"_s,
        u"-\u0085a"_s,
        u"- [ ] a"_s,
        u"- [x]"_s,
        u"- [X]\u2028"_s,
        u"- [x]\u2028a"_s,
        u"- [x] \ra"_s,
        u"- [x]a\rb"_s,
        u"* [y] a"_s,
        u"+ [ ]  a"_s,
        u"1. a"_s,
        u"1) a"_s,
        u"12.a"_s,
        u"1."_s,
        u"1.\n"_s,
        u"a1. b"_s,
        u"> a"_s,
        u">\u00A0a"_s,
        u">"_s,
        u">\u0085"_s,
        u":-:"_s,
        u"-"_s,
        u":"_s,
        u"::"_s,
        u":--"_s,
        u"--:"_s,
        u"-:-"_s,
        u"![](a)"_s,
        u"![]()"_s,
        u"![a]](b)"_s,
        u"![](a) {b}"_s,
        u"![](a){b}c"_s,
        u"![](a){b}}"_s,
        u"![](a){{b}"_s,
        u"![](a)x"_s,
        u"![](a) "_s,
        u"![](a)\u0085{b}"_s,
        u"![](a\n){}"_s,
        u"video=a"_s,
        u"xvideo=a"_s,
        u"_video=a video=b"_s,
        u"-video=a"_s,
        u"video=+ video=c.d-e_f"_s,
        u"a, b ,c,,"_s,
        u",a"_s,
    };
    RandomMarkdown random(11);
    const QList<QString> pieces = RandomMarkdown::allPieces();
    const QList<QString> openings{u"#"_s,    u"## "_s,     u"- "_s, u"* [x]"_s, u"1."_s,     u"3) "_s, u"> "_s,
                                  u"![]("_s, u"![a](b)"_s, u":-"_s, u"---"_s,   u"video="_s, u""_s};
    // The 13 openings take turns, so each starts at least 461 of the 6000 lines. The empty one
    // leaves a line made of random pieces alone.
    for (int i = 0; i < 6000; ++i) {
        const QString text = openings[i % openings.size()] + random.text(pieces, 8);
        texts.append(text);
        texts.append(trimText(text));
    }
    return texts;
}

struct Rule {
    const char *pattern;
    std::function<void(const QString &subject, const QRegularExpressionMatch &expected)> check;
};

// Each scanner beside its pattern; the pattern's groups must come out at
// the same places.
TEST(MarkdownLineRulesTest, AgreeWithTheirPatterns)
{
    // Where a scanner returns an optional struct, its check first asserts that both sides agree on
    // whether there is a match. Past that point a found value implies valid groups, so the fields
    // can be compared without another test.
    const std::vector<Rule> rules{
        {R"(^(-{3,}|\*{3,}|_{3,})$)",
         [](const QString &s, const QRegularExpressionMatch &m) { EXPECT_EQ(isRuleLine(s), m.hasMatch()); }},
        {R"(^(#{1,6})\s+(.*)$)",
         [](const QString &s, const QRegularExpressionMatch &m) {
             const std::optional<MdHeadingLine> found = matchHeadingLine(s);
             ASSERT_EQ(found.has_value(), m.hasMatch());
             if (found) {
                 EXPECT_EQ(found->level, m.capturedLength(1));
                 EXPECT_EQ(spanOf(s, found->text), spanOf(m, 2));
             }
         }},
        {R"(^!\[[^\]]*\]\(([^)]+)\)(?:\s*\{([^}]*)\})?$)",
         [](const QString &s, const QRegularExpressionMatch &m) {
             const std::optional<MdImageLine> found = matchImageLine(s);
             ASSERT_EQ(found.has_value(), m.hasMatch());
             if (found) {
                 EXPECT_EQ(spanOf(s, found->source), spanOf(m, 1));
                 EXPECT_EQ(spanOf(s, found->attributes), spanOf(m, 2));
             }
         }},
        {R"(^>\s?)",
         [](const QString &s, const QRegularExpressionMatch &m) {
             EXPECT_EQ(quoteMarkerLength(s), m.hasMatch() ? m.capturedLength() : 0);
         }},
        {R"(^:?-+:?$)",
         [](const QString &s, const QRegularExpressionMatch &m) { EXPECT_EQ(isSeparatorCell(s), m.hasMatch()); }},
        {R"(^[-*+]\s+\[([ xX])\]\s?(.*)$)",
         [](const QString &s, const QRegularExpressionMatch &m) {
             const std::optional<MdTodoLine> found = matchTodoLine(s);
             ASSERT_EQ(found.has_value(), m.hasMatch());
             if (found) {
                 EXPECT_EQ(QString(found->box), m.captured(1));
                 EXPECT_EQ(spanOf(s, found->text), spanOf(m, 2));
             }
         }},
        {R"(^[-*+]\s+(.*)$)",
         [](const QString &s, const QRegularExpressionMatch &m) {
             // Needs no separate check for a match: a missing result is (-1, 0) on both sides,
             // while a bullet with empty text, as in "- ", is (2, 0).
             EXPECT_EQ(spanOf(s, matchBulletLine(s)), spanOf(m, 1));
         }},
        {R"(^(\d+)[.)]\s+(.*)$)",
         [](const QString &s, const QRegularExpressionMatch &m) {
             const std::optional<MdOrderedLine> found = matchOrderedLine(s);
             ASSERT_EQ(found.has_value(), m.hasMatch());
             if (found) {
                 EXPECT_EQ(spanOf(s, found->digits), spanOf(m, 1));
                 EXPECT_EQ(spanOf(s, found->text), spanOf(m, 2));
             }
         }},
        {R"(^#{1,6}\s)",
         [](const QString &s, const QRegularExpressionMatch &m) { EXPECT_EQ(startsHeadingMarker(s), m.hasMatch()); }},
        {R"(^[-*+]\s)",
         [](const QString &s, const QRegularExpressionMatch &m) { EXPECT_EQ(startsBulletMarker(s), m.hasMatch()); }},
        {R"(^\d+[.)]\s)",
         [](const QString &s, const QRegularExpressionMatch &m) { EXPECT_EQ(startsOrderedMarker(s), m.hasMatch()); }},
        {R"(\s+)",
         [](const QString &s, const QRegularExpressionMatch &m) {
             EXPECT_EQ(indexOfPatternSpace(s), m.hasMatch() ? m.capturedStart() : -1);
         }},
        {R"(\bvideo=([A-Za-z0-9._-]+))",
         [](const QString &s, const QRegularExpressionMatch &m) {
             // The search must go on after a failed candidate. In "_video=a video=b" the
             // underscore is a word character, so there is no boundary before the first "video"
             // and the value is "b"; in "video=+ video=c.d-e_f" the first has no value.
             EXPECT_EQ(spanOf(s, findVideoAttribute(s)), spanOf(m, 1));
         }},
    };
    const QList<QString> texts = subjects();
    for (const Rule &rule : rules) {
        const EcmaRegex re(QString::fromLatin1(rule.pattern));
        // A broken pattern would match nothing, and the comparisons after it would then say
        // nothing about the scanner.
        ASSERT_TRUE(re.isValid()) << rule.pattern;
        for (const QString &text : texts) {
            SCOPED_TRACE(testing::Message() << rule.pattern << " on " << text.toStdString());
            rule.check(text, re.match(text));
            // An ASSERT inside a check leaves just that lambda, so the loop has to stop itself;
            // otherwise one wrong scanner could report thousands of subjects.
            if (testing::Test::HasFailure())
                return;
        }
    }
}

// The split walks the matches of [\s,]+ from left to right.
TEST(MarkdownLineRulesTest, AttributePartsAgreeWithTheSplitPattern)
{
    const EcmaRegex re(uR"([\s,]+)"_s);
    for (const QString &text : subjects()) {
        QList<Span> expected;
        // Each part runs from the end of the last separator to the start of the next, so empty
        // parts count. "a, b ,c,," gives (0, 1), (3, 1), (6, 1) and, from the tail added after the
        // loop, (9, 0). A subject without separators is a single part.
        qsizetype from = 0;
        for (const QRegularExpressionMatch &m : re.globalMatch(text)) {
            expected.append({from, m.capturedStart() - from});
            from = m.capturedEnd();
        }
        expected.append({from, text.size() - from});
        QList<Span> parts;
        forEachAttributePart(text, [&](QStringView part) { parts.append(spanOf(text, part)); });
        ASSERT_EQ(parts, expected) << text.toStdString();
    }
}

} // namespace
