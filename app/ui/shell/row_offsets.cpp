/*
 * Keeps row heights beside a Fenwick tree of their sums, so that a height can change or a position
 * be found without adding up the whole list. reset sizes both arrays and must come before
 * setHeight, which needs an existing row.
 */
#include "app/ui/shell/row_offsets.h"

#include <algorithm>

void RowOffsets::reset(int count, int height)
{
    const int n = std::max(0, count);
    m_heights.assign(size_t(n), std::max(1, height));
    m_sums.assign(size_t(n) + 1, 0);
    for (int i = 1; i <= n; ++i) {
        m_sums[size_t(i)] += m_heights[size_t(i - 1)];
        if (const int parent = i + (i & -i); parent <= n)
            m_sums[size_t(parent)] += m_sums[size_t(i)];
    }
    m_topStep = 0;
    while (m_topStep * 2 <= n && n > 0)
        m_topStep = m_topStep == 0 ? 1 : m_topStep * 2;
}

int RowOffsets::setHeight(int row, int height)
{
    const int delta = std::max(1, height) - m_heights[size_t(row)];
    if (delta == 0)
        return 0;
    m_heights[size_t(row)] += delta;
    for (int i = row + 1; i <= count(); i += i & -i)
        m_sums[size_t(i)] += delta;
    return delta;
}

qint64 RowOffsets::top(int row) const
{
    qint64 sum = 0;
    for (int i = std::clamp(row, 0, count()); i > 0; i -= i & -i)
        sum += m_sums[size_t(i)];
    return sum;
}

int RowOffsets::rowAt(qint64 y) const
{
    if (y < 0)
        return -1;
    // Walks down from the largest step: pos ends as the number of rows that
    // end at or above y.
    int pos = 0;
    qint64 left = y;
    // With heights 10, 20, 30 and y = 30, step 2 takes rows 0 and 1 (sum 30) and leaves 0; step 1
    // would add 30 more and is refused, so row 2 is found.
    for (int step = m_topStep; step > 0; step /= 2) {
        const int next = pos + step;
        if (next <= count() && m_sums[size_t(next)] <= left) {
            pos = next;
            left -= m_sums[size_t(next)];
        }
    }
    return pos < count() ? pos : -1;
}
