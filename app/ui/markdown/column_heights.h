#pragma once

#include <QList>
#include <cstdint>

// The vertical positions of a column of blocks, each with the spacing above
// and below its box and the box's height. A height is either estimated (the
// block has not been laid out at the current width) or measured. Positions
// are summed lazily: changing one block only invalidates the positions from
// it on, which are summed again at the next read.
class ColumnHeights {
public:
    struct Extent {
        double above = 0;
        double height = 0;
        double below = 0;
        friend bool operator==(const Extent &, const Extent &) = default;
    };

    // count blocks, all estimated at zero.
    void reset(int count);
    // Keeps the first keep blocks as they are; the others, up to count, are
    // estimated at zero.
    void keepFirst(int keep, int count);
    int count() const { return int(m_extents.size()); }

    // An estimate replaces the extent of a block not measured yet.
    void setEstimate(int index, const Extent &extent);
    // A measured extent; true when the block's extent changed.
    bool setMeasured(int index, const Extent &extent);
    // Keeps the block's extent but takes it for an estimate again.
    void forget(int index);
    // Every block estimated again (a new width): the extents stay until new
    // estimates replace them.
    void forgetAll();
    bool isMeasured(int index) const { return m_measured[index]; }
    int measuredCount() const { return m_measuredCount; }
    const Extent &extent(int index) const { return m_extents[index]; }

    // The top of the block's box (its spacing above excluded).
    double top(int index) const;
    double height(int index) const { return m_extents[index].height; }
    // Where the block's spacing above begins.
    double start(int index) const;
    // The whole column.
    double total() const;
    // The last block whose box starts at or above y (0 for an empty column
    // or a y above the first box).
    int indexAt(double y) const;

private:
    void _sumTo(int index) const;

    QList<Extent> m_extents;
    QList<bool> m_measured;
    int m_measuredCount = 0;
    // m_starts[i] is the start of block i; valid for i < m_valid. One more
    // entry than blocks: the end of the column.
    mutable QList<double> m_starts;
    mutable int m_valid = 0;
};
