/*
 * Runs TokenScanner::next and a regular expression over the same texts and requires identical
 * start and end offsets, so the pattern acts as the specification of the scan. The pieces mix
 * letters, digits, Han, several kinds of space, private-use marks and a character outside the BMP,
 * which puts their boundaries next to each other.
 */
#include "app/engine/text/token_scanner.h"

#include "app/common/ecma_regex.h"
#include "tests/engine/scanner_reference.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The scan cuts text exactly where the tokenizer's pattern does.
TEST(TokenScanner, CutsWhereThePatternCuts)
{
    // Alternatives are tried in order: the catch-all stands last, or it would split a Han run or a
    // marked word into single characters.
    const EcmaRegex pattern(
        u"[\u4E00-\u9FFF]+|\uE000[A-Za-z]+\uE001|[A-Za-z]+(?:'[A-Za-z]+)*|[0-9]+|[^\\sA-Za-z0-9]"_s);
    ASSERT_TRUE(pattern.isValid());
    const QStringList pieces = {u"a"_s,       u"Bc"_s,      u"'"_s,       u"-"_s,       u" "_s,     u"\u3000"_s,
                                u"\u00A0"_s,  u"\t"_s,      u"\u0085"_s,  u"42"_s,      u"."_s,     u","_s,
                                u"\uE000"_s,  u"\uE001"_s,  u"中国"_s,    u"\u9FFF"_s,  u"\u3400"_s, u"\U0001F600"_s,
                                u"\u00E9"_s,  u"\uFEFF"_s,  u"\u2019"_s};
    for (const QString &text : scannerReferenceTexts(pieces, 20000)) {
        QStringList matched;
        for (const QRegularExpressionMatch &match : pattern.globalMatch(text))
            matched.append(u"%1-%2"_s.arg(match.capturedStart()).arg(match.capturedEnd()));
        QStringList scanned;
        qsizetype from = 0;
        while (const std::optional<TokenScanner::Range> range = TokenScanner::next(text, from)) {
            scanned.append(u"%1-%2"_s.arg(range->start).arg(range->end));
            // Resuming at the end of the last range is what makes the loop advance.
            from = range->end;
        }
        ASSERT_EQ(scanned, matched) << text.toStdString();
    }
}
