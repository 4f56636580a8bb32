#pragma once

#include <QList>

// The geometry of an A4 page in the export preview, in page units (a page is
// laid out at this fixed width and scaled to the screen), and how blocks of
// known heights fall onto pages.
namespace ExportPageGeometry {
inline constexpr double width = 620;
inline constexpr double height = 620.0 * 99.0 / 70.0;
inline constexpr double marginX = 53.32;
inline constexpr double marginY = 58.9;
inline constexpr double contentWidth = width - 2 * marginX;
inline constexpr double contentHeight = height - 2 * marginY;
} // namespace ExportPageGeometry

// One page: the indices of its blocks in order and their total height.
struct ExportPageSlice {
    QList<int> indices;
    double total = 0;

    friend bool operator==(const ExportPageSlice &, const ExportPageSlice &) = default;
};

// Blocks onto pages greedily: a block starts a new page when the page holds
// a block already and the block would not fit the content height. A page
// always takes at least one block, however tall; no blocks give one empty
// page.
QList<ExportPageSlice> paginateExport(int count, const QList<double> &heights);

// A page is at least an A4 page tall, and as tall as a block that overflows
// it: such a page is made longer, never cut.
double exportPageHeight(const ExportPageSlice &slice);
