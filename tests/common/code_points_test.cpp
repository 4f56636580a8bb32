/*
 * Compares codePointCount with the length of Qt's own UCS-4 conversion, over plain text, surrogate
 * pairs and broken pairs.
 */
#include "app/common/code_points.h"

#include <QString>
#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

TEST(CodePoints, CountsAsToUcs4DoesWithoutTheCopy)
{
    // Together these two halves form one code point, but each counts as one when it stands alone:
    // high, high, low is three code units and two code points.
    const QChar high(char16_t(0xD83D));
    const QChar low(char16_t(0xDE00));
    struct Case {
        const char *name;
        QString text;
    };
    const std::vector<Case> cases{
        {"empty", QString()},
        {"plain", u"abc"_s},
        {"Han", u"数据记录"_s},
        {"a pair is one", u"a😀b"_s},
        {"two pairs in a row", u"😀😀"_s},
        {"a lone high surrogate at the end", u"a"_s + high},
        {"a lone low surrogate", QString(low) + u"b"_s},
        {"low before high is two", QString(low) + high},
        {"a high surrogate before a pair", QString(high) + high + low},
    };
    for (const Case &c : cases)
        EXPECT_EQ(codePointCount(c.text), c.text.toUcs4().size()) << c.name;
}

} // namespace
