/*
 * Runs stripMathTag over a table of formulas and checks the label it takes out and the formula
 * left behind.
 */
#include "app/data/markdown/math_tag.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(MathTagTest, SplitsTheFirstTagFromTheBody)
{
    struct Case {
        QString tex;
        std::optional<QString> tag;
        QString body;
    };
    // Later tags leave the body too, but their labels are dropped. A blank label counts as none,
    // and an unclosed tag stays in the body.
    const std::vector<Case> cases{
        {u" x=1 "_s, std::nullopt, u"x=1"_s},
        {u"x=1 \\tag{3}"_s, u"3"_s, u"x=1"_s},
        {u"x=1 \\tag{ }"_s, std::nullopt, u"x=1"_s},
        {u"\\tag{ a } y \\tag{b} z"_s, u"a"_s, u"y  z"_s},
        {u"\\tag{unclosed"_s, std::nullopt, u"\\tag{unclosed"_s},
        {u"\\tag{}"_s, std::nullopt, u""_s},
        {u"\u3000a\\tag{1}\uFEFF"_s, u"1"_s, u"a"_s},
    };
    for (const Case &c : cases) {
        const MathTag result = stripMathTag(c.tex);
        EXPECT_EQ(result.tag, c.tag) << c.tex.toStdString();
        EXPECT_EQ(result.body, c.body) << c.tex.toStdString();
    }
}

} // namespace
