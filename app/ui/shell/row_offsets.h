#pragma once

#include <QtGlobal>
#include <vector>

// The heights of a long list's rows and where each row starts. Changing one
// height, finding the top of a row and finding the row at a given height each
// take time logarithmic in the number of rows, so a list of any length lays
// out only the rows that change. Heights are at least 1.
class RowOffsets {
public:
    // count rows, each height high; linear in count.
    void reset(int count, int height);

    int count() const { return int(m_heights.size()); }
    int height(int row) const { return m_heights[size_t(row)]; }
    // Sets the height of row; returns how much the row grew (negative when
    // it shrank).
    int setHeight(int row, int height);
    // Where row starts: the sum of the heights above it (total() for
    // count()).
    qint64 top(int row) const;
    qint64 total() const { return top(count()); }
    // The row that covers y, or -1 when y lies outside 0..total()-1.
    int rowAt(qint64 y) const;

private:
    std::vector<int> m_heights;
    // Partial sums, 1-based: m_sums[i] holds the heights of the rows
    // i - (i & -i) .. i - 1.
    std::vector<qint64> m_sums;
    // The highest power of two not above count (0 when empty).
    int m_topStep = 0;
};
