#include "app/sync/manifest/manifest_match.h"

#include <gtest/gtest.h>

namespace {

ReceivedSummary summary(const char *hlc, qint64 updatedAt, const char *h)
{
    ReceivedSummary theirs;
    theirs.hlc = hlc;
    theirs.updatedAt = updatedAt;
    if (h)
        theirs.h = QByteArray(h);
    return theirs;
}

} // namespace

// The quick test for the same version takes the clock texts every device
// writes, leaves any other text to the full order of versions, and never
// disagrees with it.
TEST(ManifestMatchTest, TheSameVersionIsOneTheFullOrderFindsEqual)
{
    const struct {
        const char *clock;
        bool plain;
    } clocks[] = {
        {"1765000000000-0001-a", true},  {"0-0-", true},           {"000000000000001-0-x", true},
        {"1-0-\xc3\xbc", true},          {"1765000000000000-1-a", false}, {"9999999999999999-1-a", false},
        {"1-2-3-4", false},              {"1--a", false},          {"-1-0-a", false},
        {"+1-0-a", false},               {" 1-0-a", false},        {"a-0-b", false},
        {"", false},                     {"1-0", false},
    };
    for (const auto &c : clocks) {
        SCOPED_TRACE(c.clock);
        EXPECT_EQ(ManifestMatch::isPlainClock(c.clock), c.plain);
        const RowFingerprints::SummaryView row{"u", c.clock, 0, "ab"};
        for (const char *h : {"ab", "ac", static_cast<const char *>(nullptr)}) {
            const ReceivedSummary theirs = summary(c.clock, 0, h);
            const bool same = ManifestMatch::sameVersion(row, theirs, false);
            EXPECT_EQ(same, c.plain && (!h || qstrcmp(h, "ab") == 0)) << (h ? h : "no fingerprint");
            if (same)
                EXPECT_EQ(ManifestMatch::order(row, theirs, false), 0);
        }
        // Another clock text is never the same version.
        EXPECT_FALSE(ManifestMatch::sameVersion(row, summary("1765000000000-0002-a", 0, "ab"), false));
    }

    // Annotations: the same change time and fingerprint, or none sent.
    const RowFingerprints::SummaryView annotation{"u", {}, 5000, "ab"};
    EXPECT_TRUE(ManifestMatch::sameVersion(annotation, summary("", 5000, "ab"), true));
    EXPECT_TRUE(ManifestMatch::sameVersion(annotation, summary("", 5000, nullptr), true));
    EXPECT_FALSE(ManifestMatch::sameVersion(annotation, summary("", 5000, "ac"), true));
    EXPECT_FALSE(ManifestMatch::sameVersion(annotation, summary("", 5001, "ab"), true));
}
