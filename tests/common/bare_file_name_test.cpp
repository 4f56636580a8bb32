/*
 * Runs a table of names through isBareFileName, which must accept only names that cannot lead out
 * of their folder.
 */
#include "app/common/bare_file_name.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct NameCase {
    QString name;
    bool bare;
};

TEST(BareFileName, AcceptsOnlyNamesInsideTheFolder)
{
    // The rule is stricter than path lookup: "a..b.png" is refused for its two dots alone, and a
    // backslash counts as a separator on every platform.
    const std::vector<NameCase> cases = {
        {u"photo.png"_s, true},
        {u"a.b.c"_s, true},
        {u".hidden"_s, true},
        {u"图片 1.jpg"_s, true},
        {u""_s, false},
        {u"."_s, false},
        {u".."_s, false},
        {u"../secret"_s, false},
        {u"a..b.png"_s, false},
        {u"images/photo.png"_s, false},
        {u"/etc/passwd"_s, false},
        {u"photo.png/"_s, false},
        {u"..\\x.png"_s, false},
        {u"dir\\photo.png"_s, false},
        {QStringLiteral("photo.png") + QChar(0) + QStringLiteral(".txt"), false},
    };
    for (const NameCase &c : cases)
        EXPECT_EQ(isBareFileName(c.name), c.bare) << c.name.toStdString();
}

} // namespace
