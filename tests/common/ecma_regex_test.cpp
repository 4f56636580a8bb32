/*
 * Checks EcmaRegex against ECMAScript's matching rules where they part from Qt's own engine, then
 * its groups, offsets, replacement, empty matches and failures. Most tests build a regex from a
 * pattern and optional flags, run it over a subject and read captures and UTF-16 offsets from the
 * QRegularExpressionMatch that comes back. The last tests pass subjects with lone surrogates, and
 * run one regex repeatedly over text that changes between calls, because the regex keeps state
 * about the subject it saw last.
 */
#include "app/common/ecma_regex.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Option = EcmaRegex::Option;

// One row of the table below. An empty optional in matched expects no match, which differs from an
// empty string, since that would expect a match of length zero. Rows that need no flag leave out
// the last field.
struct MatchCase {
    const char *name;
    QString pattern;
    QString subject;
    std::optional<QString> matched; // the whole match; nothing = no match
    EcmaRegex::Options options = Option::None;
};

// Names a character by its code unit, so that white space that looks alike or does not show in an
// editor, such as U+00A0 and U+FEFF, stays distinct in the table.
QString ch(char16_t unit)
{
    return QString(QChar(unit));
}

// Runs each row through match() and contains(). Only the first match counts: \d{2,3} on "12345"
// expects "123" and the remaining "45" is not looked at.
TEST(EcmaRegex, MatchesWithEcmaScriptMeaning)
{
    // C++ halves the backslashes first, so "\\s" is the regex \s, while "\\\\s" is an escaped
    // backslash followed by a plain s. In the row "backslash and dollar class" the subject is \$a
    // and $x^2$: the first dollar follows a backslash, so the look-behind refuses it, and the
    // match starts at the second dollar. In "look-behind with a class", 10:7 lacks a second minute
    // digit and :12 has no hour, which leaves 9:05.
    const std::vector<MatchCase> cases = {
        // \s is ECMAScript white space, not PCRE2's ASCII set.
        {"\\s matches no-break space", u"a\\sb"_s, u"a"_s + ch(0x00A0) + u"b"_s, u"a"_s + ch(0x00A0) + u"b"_s},
        {"\\s matches ideographic space", u"\\s+"_s, u"x"_s + ch(0x3000) + u"y"_s, ch(0x3000)},
        {"\\s matches byte-order mark", u"^\\s"_s, ch(0xFEFF) + u"#"_s, ch(0xFEFF)},
        {"\\s matches line separator", u"\\s"_s, ch(0x2028), ch(0x2028)},
        {"\\s does not match next-line", u"\\s"_s, ch(0x0085), std::nullopt},
        {"\\S skips byte-order mark", u"\\S+"_s, ch(0xFEFF) + u"ab"_s + ch(0x3000), u"ab"_s},
        {"\\s inside a class", u"[\\s,]+"_s, u"a"_s + ch(0x3000) + u", b"_s, ch(0x3000) + u", "_s},
        {"negated class with \\s", u"[^\\s#]+"_s, ch(0xFEFF) + u"tag"_s + ch(0x00A0), u"tag"_s},
        {"\\S inside a class", u"[\\S]+"_s, ch(0x2003) + u"ab"_s, u"ab"_s},
        {"tag pattern", u"#([^\\s#，。！？、,.!?]+)"_s, u"see #工作。 now"_s, u"#工作"_s},
        // "$" and "^" anchor the whole text unless multiline.
        {"$ not before a final newline", u"abc$"_s, u"abc\n"_s, std::nullopt},
        {"$ at the very end", u"c$"_s, u"abc"_s, u"c"_s},
        {"^ not after a newline", u"^b"_s, u"a\nb"_s, std::nullopt},
        {"multiline $ before a line feed", u"a$"_s, u"a\nb"_s, u"a"_s, Option::Multiline},
        {"multiline $ before a line separator", u"a$"_s, u"a"_s + ch(0x2028), u"a"_s, Option::Multiline},
        {"multiline ^ after a carriage return", u"^b"_s, u"a\rb"_s, u"b"_s, Option::Multiline},
        // "." stops at every line terminator.
        {". does not match a line feed", u"a.b"_s, u"a\nb"_s, std::nullopt},
        {". does not match a carriage return", u"a.b"_s, u"a\rb"_s, std::nullopt},
        {". does not match a paragraph separator", u"a.b"_s, u"a"_s + ch(0x2029) + u"b"_s, std::nullopt},
        {". matches other characters", u"a.b"_s, u"a"_s + ch(0x0085) + u"b"_s, u"a"_s + ch(0x0085) + u"b"_s},
        {"[^] matches a line feed", u"a[^]b"_s, u"a\nb"_s, u"a\nb"_s},
        {"[] never matches", u"a[]|b"_s, u"ab"_s, u"b"_s},
        // Escapes keep their ECMAScript meaning.
        {"escaped backslash then s", u"\\\\s"_s, u"a\\s b"_s, u"\\s"_s},
        {"escaped dot is literal", u"a\\.b"_s, u"axb a.b"_s, u"a.b"_s},
        {"dot in a class is literal", u"[.]"_s, u"ab.c"_s, u"."_s},
        {"escaped dollar is literal", u"\\$x"_s, u"a$x"_s, u"$x"_s},
        {"dollar in a class is literal", u"[$]"_s, u"a$\n"_s, u"$"_s},
        {"backslash and dollar class", u"(?<![\\\\$])\\$([^$\\n]+?)\\$(?!\\$)"_s, u"\\$a and $x^2$"_s, u"$x^2$"_s},
        {"\\v is only the vertical tab", u"\\v"_s, u"\n\u000B"_s, ch(0x000B)},
        {"\\u escape", u"(?<!\\uE000)x"_s, ch(0xE000) + u"xx"_s, u"x"_s},
        {"\\u without four hex digits is u", u"\\u12"_s, u"u12"_s, u"u12"_s},
        {"\\x escape", u"\\x41"_s, u"zA"_s, u"A"_s},
        {"identity escape \\e is e", u"\\e"_s, u"\u001Be"_s, u"e"_s},
        {"identity escape \\z is z", u"a\\z"_s, u"a az"_s, u"az"_s},
        {"\\0 is NUL", u"a\\0"_s, u"a"_s + ch(0) + u"b"_s, u"a"_s + ch(0)},
        {"hyphen after a class escape is literal", u"[\\d-z]+"_s, u"a1-z"_s, u"1-z"_s},
        {"hyphen escaped in a class", u"[\\w.,/:\\-—]+"_s, u" a-b—c "_s, u"a-b—c"_s},
        {"POSIX-looking class is literal", u"[[:a]+"_s, u"x[:a"_s, u"[:a"_s},
        {"range in a class", u"[a-c]+"_s, u"xabcd"_s, u"abc"_s},
        {"CJK range from \\u escapes", u"[\\u4e00-\\u9fff]+"_s, u"ab汉字c"_s, u"汉字"_s},
        {"control escape", u"\\cJ"_s, u"a\n"_s, u"\n"_s},
        {"back-reference", u"(a+)b\\1"_s, u"aabaa"_s, u"aabaa"_s},
        {"back-reference to an unset group matches empty", u"(a)?b\\1"_s, u"b"_s, u"b"_s},
        {"named group and reference", u"(?<q>['\"]).*?\\k<q>"_s, u"say \"hi\" ok"_s, u"\"hi\""_s},
        {"octal escape when there is no such group", u"\\101"_s, u"A"_s, u"A"_s},
        {"literal brace", u"a{,2}"_s, u"a{,2}"_s, u"a{,2}"_s},
        {"brace quantifier", u"\\d{2,3}"_s, u"12345"_s, u"123"_s},
        {"lazy quantifier", u"<.+?>"_s, u"<a><b>"_s, u"<a>"_s},
        // \d, \w and \b stay ASCII.
        {"\\d is ASCII", u"\\d"_s, u"٣"_s, std::nullopt},
        {"\\w is ASCII", u"\\w+"_s, u"café"_s, u"caf"_s},
        {"\\b is ASCII", u"\\bé"_s, u"é"_s, std::nullopt},
        // Look-behind, as the normalisation patterns use it.
        {"negative look-behind", u"(?<![A-Za-z'])([A-Za-z]+(?:'[A-Za-z]+)*)(?![A-Za-z'])"_s, u"'x don't"_s, u"don't"_s},
        {"positive look-behind", u"(?<=\\$)\\d+"_s, u"12 $34"_s, u"34"_s},
        {"look-behind with a class", u"(?<![\\d:])(\\d{1,2}):([0-5]\\d)"_s, u"10:7 :12 9:05"_s, u"9:05"_s},
        // Case.
        {"case-sensitive by default", u"abc"_s, u"ABC"_s, std::nullopt},
        {"case-insensitive flag", u"a[b-c]\\u0064"_s, u"xAbD"_s, u"AbD"_s, Option::CaseInsensitive},
        {"case-insensitive non-ASCII", u"é"_s, u"É"_s, u"É"_s, Option::CaseInsensitive},
    };
    for (const MatchCase &c : cases) {
        SCOPED_TRACE(c.name);
        const EcmaRegex regex(c.pattern, c.options);
        // A fatal check, as a pattern that fails to compile makes the rest of the row meaningless.
        // It leaves the whole test, so the rows after it do not run either.
        ASSERT_TRUE(regex.isValid()) << regex.errorMessage().toStdString() << " from "
                                     << regex.translatedPattern().toStdString();
        const QRegularExpressionMatch match = regex.match(c.subject);
        // The translated pattern goes into the message because that is what the engine ran; the
        // pattern in the row may look right while its translation is not.
        EXPECT_EQ(match.hasMatch(), c.matched.has_value()) << regex.translatedPattern().toStdString();
        // The check above does not stop the test when it fails, so both sides are tested again
        // here; dereferencing an empty optional would be undefined.
        if (c.matched && match.hasMatch()) {
            EXPECT_EQ(match.captured(0), *c.matched);
        }
        // contains() has to agree with match() on every row, with or without a match.
        EXPECT_EQ(regex.contains(c.subject), c.matched.has_value());
    }
}

TEST(EcmaRegex, NumberedGroupsAndOffsets)
{
    // In "1/2/3/4" the third number has one digit where the pattern wants four or two, and a start
    // at a later digit is also ruled out by the slash before it. The first full match is therefore
    // 12/31/1999.
    const EcmaRegex date(u"(?<![\\d/])(\\d{1,2})/(\\d{1,2})/(\\d{4}|\\d{2})(?![\\d/])"_s);
    ASSERT_TRUE(date.isValid());
    // The whole match, group 0, is not counted.
    EXPECT_EQ(date.captureCount(), 3);

    const QRegularExpressionMatch match = date.match(u"on 1/2/3/4 and 12/31/1999."_s);
    ASSERT_TRUE(match.hasMatch());
    EXPECT_EQ(match.captured(1), u"12"_s);
    EXPECT_EQ(match.captured(2), u"31"_s);
    EXPECT_EQ(match.captured(3), u"1999"_s);
    // "on " takes 3 units, "1/2/3/4" takes 7 and " and " takes 5, so the date starts at 15.
    EXPECT_EQ(match.capturedStart(0), 15);

    // An optional group that did not take part reads as empty and unmatched.
    const EcmaRegex time(u"(\\d+)(?:\\s?([ap])m)?"_s);
    const QRegularExpressionMatch plain = time.match(u"at 7"_s);
    ASSERT_TRUE(plain.hasMatch());
    EXPECT_EQ(plain.captured(2), QString());
    // A null and an empty QString compare equal, so the check above cannot tell a group that
    // matched nothing from one that took no part. The start of -1 can.
    EXPECT_EQ(plain.capturedStart(2), -1);
}

TEST(EcmaRegex, LookBehindSeesTextBeforeTheOffset)
{
    const EcmaRegex afterLetter(u"(?<=[a-z])\\d"_s);
    // The search starts at the digit, yet the look-behind still finds the "a" at index 0. Passing
    // only the tail of the text to the engine would lose it.
    EXPECT_EQ(afterLetter.match(u"a1 2"_s, 1).capturedStart(), 1);
    // From index 2 the only digit left is the one at index 3, and a space stands before it.
    EXPECT_FALSE(afterLetter.match(u"a1 2"_s, 2).hasMatch());

    // "^" is the start of the text, not of the search.
    EXPECT_FALSE(EcmaRegex(u"^b"_s).match(u"ab"_s, 1).hasMatch());

    const EcmaRegex word(u"[a-z]+"_s);
    // matchAt() tries the given offset alone. Index 1 holds "2", so it fails, although a search
    // from there would find "ab" at index 2.
    EXPECT_FALSE(word.matchAt(u"12ab"_s, 1).hasMatch());
    EXPECT_EQ(word.matchAt(u"12ab"_s, 2).captured(), u"ab"_s);
}

TEST(EcmaRegex, ReplaceAllCallsBackForEachMatch)
{
    const EcmaRegex number(u"(\\d+)(?:\\.(\\d+))?"_s);
    // Records what the callback receives, to show that it runs once per match and from left to
    // right.
    QStringList seen;
    const QString result = number.replaceAll(u"pi 3.14, e 2, none"_s, [&](const QRegularExpressionMatch &m) {
        seen << m.captured(0);
        // Group 2 takes part in "3.14" but not in "2", so hasCaptured() chooses the wording for
        // each match.
        return m.hasCaptured(2) ? u"<%1 point %2>"_s.arg(m.captured(1), m.captured(2)) : u"<%1>"_s.arg(m.captured(1));
    });
    EXPECT_EQ(result, u"pi <3 point 14>, e <2>, none"_s);
    EXPECT_EQ(seen, QStringList({u"3.14"_s, u"2"_s}));

    const EcmaRegex spaces(u"\\s+"_s);
    const auto blank = [](const QRegularExpressionMatch &) { return u" "_s; };
    // Three runs match: the byte-order mark, the space, tab, line feed and space between the
    // letters, and the ideographic space. Each becomes one blank, also at the ends, since this
    // replaces and does not trim.
    EXPECT_EQ(spaces.replaceAll(ch(0xFEFF) + u"a \t\n b"_s + ch(0x3000), blank), u" a b "_s);
    // Without a match the callback has no say and the text comes back as it was.
    EXPECT_EQ(spaces.replaceAll(u"nothing"_s, blank), u"nothing"_s);

    // Flags given to the constructor hold for replaceAll() as well as for match().
    const EcmaRegex caseless(u"cat"_s, Option::CaseInsensitive);
    EXPECT_EQ(caseless.replaceAll(u"Cat cAT dog"_s, [](const QRegularExpressionMatch &) { return u"x"_s; }),
              u"x x dog"_s);
}

TEST(EcmaRegex, EmptyMatchesAdvanceOneCharacter)
{
    // As "ab".replace(/x*/g, "-") gives "-a-b-".
    const EcmaRegex optional(u"x*"_s);
    const auto dash = [](const QRegularExpressionMatch &) { return u"-"_s; };
    // Empty matches are found at 0, 1 and 2, the last at the end of the text. The letter stepped
    // over after each one must be copied to the result, or it would be lost.
    EXPECT_EQ(optional.replaceAll(u"ab"_s, dash), u"-a-b-"_s);
    // The empty match at 0 gives a dash, "a" is copied, and "xx" gives the second dash. An empty
    // match at index 3, right after "xx", still counts and gives the third; then "b" is copied and
    // the end gives the last.
    EXPECT_EQ(optional.replaceAll(u"axxb"_s, dash), u"-a--b-"_s);
    // An empty subject still has one position to match at, and the iteration must end after it.
    EXPECT_EQ(optional.globalMatch(u""_s).size(), 1);

    // A surrogate pair is stepped over whole.
    EXPECT_EQ(optional.replaceAll(u"😀"_s, dash), u"-😀-"_s);

    // Without the multiline flag the anchors hold only at the two ends of the text, so the quotes
    // around the "n" stay. The callback's empty result deletes what was matched.
    const EcmaRegex apostrophes(u"^'+|'+$"_s);
    EXPECT_EQ(apostrophes.replaceAll(u"''rock'n'roll'"_s, [](const QRegularExpressionMatch &) { return QString(); }),
              u"rock'n'roll"_s);
}

TEST(EcmaRegex, InvalidPatternsReportAndNeverMatch)
{
    const std::vector<QString> invalid = {
        u"(abc"_s, u"a)"_s, u"[abc"_s, u"[z-a]"_s, u"a++"_s, u"x*+"_s, u"(?i)a"_s, u"a\\"_s, u"\\ud800"_s, u"*a"_s,
    };
    for (const QString &pattern : invalid) {
        SCOPED_TRACE(pattern.toStdString());
        const EcmaRegex regex(pattern);
        EXPECT_FALSE(regex.isValid());
        // The message has to quote the pattern as it was given, not a translated form.
        EXPECT_TRUE(regex.errorMessage().contains(pattern)) << regex.errorMessage().toStdString();
        // The subject holds "(abc" and "a+" literally, so a broken pattern that fell back to plain
        // text would be caught here.
        EXPECT_FALSE(regex.match(u"abc a+ (abc"_s).hasMatch());
        EXPECT_TRUE(regex.globalMatch(u"abc"_s).isEmpty());
        // The same value QRegularExpression reports for an invalid pattern, distinct from 0 for a
        // valid one without groups.
        EXPECT_EQ(regex.captureCount(), -1);
    }
}

} // namespace

TEST(EcmaRegex, ALoneSurrogateDoesNotStopMatching)
{
    // Six units, with the lone high surrogate at index 3. PCRE2 refuses UTF-16 text that is not
    // well formed, so handing this over unchanged would match nothing.
    const QString lone = QStringLiteral("- a") + QChar(0xD800) + QStringLiteral(" b");
    const EcmaRegex bullet(QStringLiteral("^([-*+]) (.*)$"));
    const QRegularExpressionMatch found = bullet.match(lone);
    ASSERT_TRUE(found.hasMatch());
    EXPECT_EQ(found.capturedStart(2), 2);
    // ".*" has to run across the lone surrogate to the end, with offsets that still fit the
    // caller's text.
    EXPECT_EQ(found.capturedEnd(2), lone.size());

    const EcmaRegex word(QStringLiteral("\\w+"));
    const QString replaced =
        word.replaceAll(lone, [](const QRegularExpressionMatch &m) { return m.captured().toUpper(); });
    // The lone surrogate lies between two matches and comes out unchanged: text outside the
    // matches is copied from the subject, not from a repaired form of it.
    EXPECT_EQ(replaced, QStringLiteral("- A") + QChar(0xD800) + QStringLiteral(" B"));

    // A pair stays a pair, and a start inside it finds nothing rather than crashing.
    const QString pair = QStringLiteral("x") + QChar(0xD83D) + QChar(0xDE00) + QStringLiteral("y");
    EXPECT_TRUE(EcmaRegex(QStringLiteral("y")).match(pair, 0).hasMatch());
    // The pair takes up indexes 1 and 2, so a start at 2 falls on its low half.
    EXPECT_FALSE(EcmaRegex(QStringLiteral("x")).match(pair, 2).hasMatch());
}

// The verdict on a subject is kept between calls; a text changed in place
// after a match must be checked again, not taken for the one seen before.
TEST(EcmaRegex, ATextChangedAfterAMatchIsCheckedAgain)
{
    const EcmaRegex any(QStringLiteral("[^a]"));
    QString text = QStringLiteral("aaaa");
    // Gives the text a buffer of its own with room to spare, so that the writes below can leave
    // both address and length as they were. Those two alone must not identify a text already seen.
    text.reserve(16);
    EXPECT_FALSE(any.match(text).hasMatch());
    text[2] = QChar(0xDC00); // a lone low surrogate, same length
    const QRegularExpressionMatch found = any.match(text);
    ASSERT_TRUE(found.hasMatch());
    EXPECT_EQ(found.capturedStart(), 2);
    // The capture shows U+FFFD in place of the lone surrogate. That is one unit for one unit, so
    // the start of 2 still fits the original text.
    EXPECT_EQ(found.captured(), QString(QChar::ReplacementCharacter));

    // The other direction: text that was malformed at the last call is well formed now, and the
    // capture must show the new letter.
    text[2] = u'b';
    EXPECT_EQ(any.match(text).captured(), QStringLiteral("b"));
    // Text that does not own its characters is checked on every call.
    QChar units[] = {u'a', QChar(0xD800), u'a'};
    // fromRawData() wraps the array without copying it, so the array must outlive the string, and
    // a write to the array changes the string without its knowing.
    const QString raw = QString::fromRawData(units, 3);
    EXPECT_EQ(any.match(raw).capturedStart(), 1);
    units[1] = u'c';
    // A new QString over the same address and length, with other content than at the call before.
    EXPECT_EQ(any.match(QString::fromRawData(units, 3)).captured(), QStringLiteral("c"));
}
