#pragma once

#include <QList>
#include <optional>

// The geometry of an A4 page in the export preview, in page units (a page is
// laid out at this fixed width and scaled to the screen), and how blocks of
// known heights fall onto pages. A page unit is the printed page's CSS pixel
// (1/96 inch), so the preview sets its type in the sizes the print style
// sheet gives and at the scale the paper prints them: 20 mm margins above
// and below, 18 mm left and right.
namespace ExportPageGeometry {
inline constexpr double unitsPerMm = 96.0 / 25.4;
inline constexpr double width = 210 * unitsPerMm;
inline constexpr double height = 297 * unitsPerMm;
inline constexpr double marginX = 18 * unitsPerMm;
inline constexpr double marginY = 20 * unitsPerMm;
inline constexpr double contentWidth = width - 2 * marginX;
inline constexpr double contentHeight = height - 2 * marginY;
} // namespace ExportPageGeometry

// One page: the indices of its blocks in order and the height they take on
// it. A block that runs on from the page before starts skip into itself; a
// block cut at the page's end is cut at cut, in its own coordinates.
struct ExportPageSlice {
    QList<int> indices;
    double total = 0;
    double skip = 0;
    std::optional<double> cut;

    friend bool operator==(const ExportPageSlice &, const ExportPageSlice &) = default;
};

// How a block stands on paper: its height with the spaces above and below
// it, where a page may end inside it (ascending), and the room it needs
// below its text on its page besides (a heading, for the start of what
// follows it).
struct ExportBlockFit {
    double height = 0;
    double gapAbove = 0;
    double gapBelow = 0;
    QList<double> breaks;
    double roomBelow = 0;
};

// Blocks onto pages in order, as the printed page breaks them: a block that
// does not fit the rest of the page is cut at the lowest of its breaks that
// still fits and runs on to the next page; a block without such a break
// starts a new page. A space that meets a page's end falls away: a block
// fits when its text and the room it needs below it do, and one that starts
// a page (after the first) starts with its text; only the space below the
// last block stays, and where it runs past the last page it makes one more,
// blank page. A page always takes at least one block, however tall; no
// blocks give one empty page.
QList<ExportPageSlice> paginateExport(const QList<ExportBlockFit> &blocks);
// The same for blocks of these heights, without spaces or breaks.
QList<ExportPageSlice> paginateExport(int count, const QList<double> &heights);

// A page is at least an A4 page tall, and as tall as a block that overflows
// it: such a page is made longer, never cut.
double exportPageHeight(const ExportPageSlice &slice);
