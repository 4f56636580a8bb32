#include "app/ui/markdown/column_heights.h"

#include <gtest/gtest.h>

namespace {

TEST(ColumnHeightsTest, PositionsFollowEveryChangeAndMeasuredHeightsOutliveEstimates)
{
    ColumnHeights column;
    column.reset(4);
    for (int i = 0; i < 4; ++i)
        column.setEstimate(i, {10, 20, 5});
    EXPECT_EQ(column.total(), 140);
    EXPECT_EQ(column.top(2), 2 * 35 + 10);

    // A late change to an early block moves everything after it.
    EXPECT_TRUE(column.setMeasured(1, {10, 50, 5}));
    EXPECT_FALSE(column.setMeasured(1, {10, 50, 5})) << "the same extent again changes nothing";
    EXPECT_EQ(column.top(2), 35 + 65 + 10);
    EXPECT_EQ(column.total(), 170);
    column.setEstimate(1, {0, 1, 0});
    EXPECT_EQ(column.height(1), 50) << "an estimate does not replace a measured height";

    struct Case {
        double y;
        int index;
    };
    // Box tops: 10, 45, 110, 145.
    const std::vector<Case> cases{{-5, 0}, {0, 0}, {10, 0}, {44, 0}, {45, 1}, {109, 1}, {110, 2}, {1000, 3}};
    for (const Case &c : cases)
        EXPECT_EQ(column.indexAt(c.y), c.index) << c.y;

    // Forgotten: still the same height until an estimate comes.
    column.forget(1);
    EXPECT_FALSE(column.isMeasured(1));
    EXPECT_EQ(column.height(1), 50);
    column.setEstimate(1, {10, 20, 5});
    EXPECT_EQ(column.total(), 140);

    // More blocks behind a kept head: the head as it was, the rest at zero.
    column.setMeasured(0, {10, 30, 5});
    column.keepFirst(1, 6);
    EXPECT_EQ(column.count(), 6);
    EXPECT_TRUE(column.isMeasured(0));
    EXPECT_EQ(column.measuredCount(), 1);
    EXPECT_EQ(column.total(), 45);
}

} // namespace
