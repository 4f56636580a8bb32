/*
 * Keeps the extents of a column of blocks together with running sums of them, so that positions
 * can be looked up by index and indexes by position. Writers change an extent and lower m_valid to
 * the last start still known to be right; readers go through _sumTo, which sums only from there.
 * Measured flags protect real heights from later estimates, and m_measuredCount has to follow each
 * flag change.
 */
#include "app/ui/markdown/column_heights.h"

#include <algorithm>

void ColumnHeights::reset(int count)
{
    m_extents = QList<Extent>(count);
    m_measured = QList<bool>(count, false);
    m_measuredCount = 0;
    m_starts = QList<double>(count + 1, 0.0);
    m_valid = 0;
}

void ColumnHeights::keepFirst(int keep, int count)
{
    keep = std::clamp(keep, 0, std::min(count, int(m_extents.size())));
    // Goes through forget so that the measured count drops with the blocks being cut off.
    for (int i = keep; i < int(m_extents.size()); ++i)
        forget(i);
    // Shrinking first throws away the old extents; growing again then fills in zeros.
    m_extents.resize(keep);
    m_extents.resize(count);
    m_measured.resize(keep);
    m_measured.resize(count, false);
    m_starts.resize(count + 1, 0.0);
    // The start of block keep depends only on the blocks before it, so entries 0 to keep remain
    // valid.
    m_valid = std::min(m_valid, keep + 1);
}

void ColumnHeights::setEstimate(int index, const Extent &extent)
{
    if (m_measured[index] || m_extents[index] == extent)
        return;
    m_extents[index] = extent;
    m_valid = std::min(m_valid, index + 1);
}

bool ColumnHeights::setMeasured(int index, const Extent &extent)
{
    if (!m_measured[index]) {
        m_measured[index] = true;
        ++m_measuredCount;
    }
    if (m_extents[index] == extent)
        return false;
    m_extents[index] = extent;
    // A block's own start does not depend on its extent; the entries after it do.
    m_valid = std::min(m_valid, index + 1);
    return true;
}

void ColumnHeights::forget(int index)
{
    if (!m_measured[index])
        return;
    m_measured[index] = false;
    --m_measuredCount;
}

void ColumnHeights::forgetAll()
{
    // The extents do not change, so the sums stay valid and nothing moves yet.
    m_measured.fill(false);
    m_measuredCount = 0;
}

void ColumnHeights::_sumTo(int index) const
{
    // m_starts[0] is always 0; entry i + 1 follows from block i.
    if (m_valid == 0)
        m_valid = 1;
    for (int i = m_valid; i <= index; ++i) {
        const Extent &before = m_extents[i - 1];
        m_starts[i] = m_starts[i - 1] + before.above + before.height + before.below;
    }
    m_valid = std::max(m_valid, index + 1);
}

double ColumnHeights::start(int index) const
{
    _sumTo(index);
    return m_starts[index];
}

double ColumnHeights::top(int index) const
{
    return start(index) + m_extents[index].above;
}

double ColumnHeights::total() const
{
    return start(count());
}

int ColumnHeights::indexAt(double y) const
{
    const int n = count();
    if (n == 0)
        return 0;
    _sumTo(n);
    // Box tops grow with the index (spacing and heights are never negative).
    int low = 0;
    // With tops at 2, 14 and 26 and y = 15, the search ends at 2 and the result is block 1.
    int high = n; // first index whose top is above y
    while (low < high) {
        const int mid = (low + high) / 2;
        if (m_starts[mid] + m_extents[mid].above <= y)
            low = mid + 1;
        else
            high = mid;
    }
    return std::max(0, low - 1);
}
