#include "app/ui/shell/row_offsets.h"

#include <gtest/gtest.h>
#include <numeric>
#include <vector>

namespace {

// Checks every row's top and the row at every height against sums taken
// row by row.
void expectAsSummed(const RowOffsets &offsets, const std::vector<int> &heights)
{
    ASSERT_EQ(offsets.count(), int(heights.size()));
    qint64 top = 0;
    for (int row = 0; row < int(heights.size()); ++row) {
        ASSERT_EQ(offsets.height(row), heights[size_t(row)]) << "row " << row;
        ASSERT_EQ(offsets.top(row), top) << "row " << row;
        for (qint64 y = top; y < top + heights[size_t(row)]; ++y)
            ASSERT_EQ(offsets.rowAt(y), row) << "y " << y;
        top += heights[size_t(row)];
    }
    EXPECT_EQ(offsets.total(), top);
    EXPECT_EQ(offsets.rowAt(top), -1) << "below the last row";
    EXPECT_EQ(offsets.rowAt(-1), -1) << "above the first row";
}

TEST(RowOffsetsTest, TopsAndRowsFollowEveryChangeOfHeight)
{
    // Counts around powers of two, where the sums' steps change.
    for (const int count : {0, 1, 2, 3, 7, 8, 9, 64, 100}) {
        SCOPED_TRACE(count);
        RowOffsets offsets;
        offsets.reset(count, 84);
        std::vector<int> heights(size_t(count), 84);
        expectAsSummed(offsets, heights);

        // Rows grow, shrink and keep their height in an order that reaches
        // first, last and middle rows.
        for (int step = 0; step < count * 2; ++step) {
            const int row = (step * 37) % count;
            const int height = 1 + (step * 53) % 130;
            EXPECT_EQ(offsets.setHeight(row, height), height - heights[size_t(row)]);
            heights[size_t(row)] = height;
        }
        expectAsSummed(offsets, heights);
    }
}

TEST(RowOffsetsTest, HeightsAreAtLeastOnePixel)
{
    RowOffsets offsets;
    offsets.reset(3, 0);
    expectAsSummed(offsets, {1, 1, 1});
    EXPECT_EQ(offsets.setHeight(1, -5), 0);
    offsets.setHeight(2, 40);
    expectAsSummed(offsets, {1, 1, 40});
}

} // namespace
