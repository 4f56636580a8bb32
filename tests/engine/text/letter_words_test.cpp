/*
 * Runs LetterWords::rewrite and a regular expression over the same texts and requires the same
 * words at the same offsets. Both results become lists of "start-end:text" strings, so a failed
 * comparison shows where a word lay as well as what it was. A second test checks the rewritten
 * text itself.
 */
#include "app/engine/text/letter_words.h"

#include "app/common/ecma_regex.h"
#include "tests/engine/scanner_reference.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// U+1F600 takes two UTF-16 units, so offsets must be counted in units on both sides. U+E000 is
// here because one case bars a word directly after it.
const QStringList kPieces = {u"a"_s, u"Zq"_s, u"'"_s,      u"''"_s, u"-"_s,  u" "_s,  u"1"_s,
                             u"."_s, u"\u2019"_s, u"\uE000"_s, u"中"_s, u"\U0001F600"_s, u"\u00E9"_s};

// Every word as "start-end:text", from the scanner, replaced by nothing.
QStringList _scanned(const QString &text, LetterWords::Apostrophes apostrophes, QChar notAfter)
{
    QStringList found;
    LetterWords::rewrite(
        text, apostrophes,
        [&](QStringView word, qsizetype start, qsizetype end) -> std::optional<QString> {
            found.append(u"%1-%2:%3"_s.arg(start).arg(end).arg(word.toString()));
            return std::nullopt;
        },
        notAfter);
    return found;
}

QStringList _matched(const QString &text, const EcmaRegex &pattern)
{
    QStringList found;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(text))
        found.append(u"%1-%2:%3"_s.arg(match.capturedStart()).arg(match.capturedEnd()).arg(match.captured()));
    return found;
}

} // namespace

// The scan finds exactly the words the patterns it replaces find.
TEST(LetterWords, FindsWhatThePatternsFind)
{
    struct Case {
        LetterWords::Apostrophes apostrophes;
        QChar notAfter;
        EcmaRegex pattern;
    };
    // Anywhere accepts any apostrophe after the first letter, so "dogs'" is a word; Inner needs
    // letters on both sides of each one. In the third case the lookbehind for letters also stops a
    // match from starting later inside a barred word.
    const Case cases[] = {
        {LetterWords::Apostrophes::Anywhere, QChar(), EcmaRegex(uR"((?<![A-Za-z'])([A-Za-z][A-Za-z']*)(?![A-Za-z']))"_s)},
        {LetterWords::Apostrophes::Inner, QChar(),
         EcmaRegex(uR"((?<![A-Za-z'])([A-Za-z]+(?:'[A-Za-z]+)*)(?![A-Za-z']))"_s)},
        {LetterWords::Apostrophes::Inner, QChar(0xE000),
         EcmaRegex(uR"((?<![A-Za-z'])(?<!\uE000)([A-Za-z]+(?:'[A-Za-z]+)*)(?![A-Za-z']))"_s)},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(c.pattern.isValid());
        for (const QString &text : scannerReferenceTexts(kPieces, 4000))
            ASSERT_EQ(_scanned(text, c.apostrophes, c.notAfter), _matched(text, c.pattern)) << text.toStdString();
    }
}

// Replacements land where the words were (a run that opens with an
// apostrophe is no word); a text without any replacement stays shared.
TEST(LetterWords, ReplacesWordsInPlace)
{
    const auto upper = [](QStringView word, qsizetype, qsizetype) -> std::optional<QString> {
        if (word == u"keep")
            return std::nullopt;
        return word.toString().toUpper();
    };
    // rock''n holds no Inner word: rock has an apostrophe after it that no letter follows, and n
    // has one before it.
    EXPECT_EQ(LetterWords::rewrite(u"it's 'so' keep-me, rock''n x"_s, LetterWords::Apostrophes::Inner, upper),
              u"IT'S 'so' keep-ME, rock''n X"_s);
    EXPECT_EQ(LetterWords::rewrite(u"dogs' day"_s, LetterWords::Apostrophes::Anywhere, upper), u"DOGS' DAY"_s);

    const QString plain = u"keep 12 keep"_s;
    const QString same = LetterWords::rewrite(plain, LetterWords::Apostrophes::Inner, upper);
    // QString shares its buffer between copies, so equal pointers show that nothing was copied.
    EXPECT_EQ(same.constData(), plain.constData());
}
