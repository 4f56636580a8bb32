/*
 * Guesses how much room a block will take from its text alone, with no font metrics and no layout.
 * markdownBlockShape scans the text once into figures that depend on neither width nor font size,
 * and estimateMarkdownBlock turns them into an extent by arithmetic, so a new width needs no new
 * scan. Both calls must get the same block, since a table's shape is counted in rows and columns
 * and other shapes in source lines.
 */
#include "app/ui/markdown/markdown_block_estimate.h"

#include <algorithm>
#include <cmath>

namespace {

// Wide (CJK, full-width) characters take about an em, the rest about half.
double advanceEms(const QString &text)
{
    double ems = 0;
    for (const QChar c : text) {
        // Iteration is by UTF-16 unit, so a character beyond the basic plane, such as most emoji,
        // counts as two halves: 2 * 0.52 = 1.04 ems, still about one wide character.
        const char16_t u = c.unicode();
        ems += (u >= 0x1100 && (u <= 0x115f || (u >= 0x2e80 && u <= 0xa4cf) || (u >= 0xac00 && u <= 0xd7a3)
                                || (u >= 0xf900 && u <= 0xfaff) || (u >= 0xfe30 && u <= 0xfe4f)
                                || (u >= 0xff00 && u <= 0xff60) || (u >= 0xffe0 && u <= 0xffe6)))
                   ? 1.0
                   : 0.52;
    }
    return ems;
}

// Lines of text of ems at size in width: at least one per source line.
double wrappedLines(const MarkdownBlockShape &shape, double size, double width)
{
    // Callers subtract indents from the width, so it can drop to zero or below; the floor of 1
    // keeps the division valid. 100 ems at size 15 in 600 give ceil(2.5) = 3 lines.
    const double wrapped = std::ceil(shape.ems * size / std::max(1.0, width));
    return std::max<double>(shape.lines, wrapped);
}

} // namespace

MarkdownBlockShape markdownBlockShape(const MdBlock &block)
{
    MarkdownBlockShape shape;
    if (block.type == MdType::table) {
        // Zero lines marks a table that shows nothing; the estimate then returns an empty extent.
        // An empty row list ends up with zero lines too.
        if (!block.rows)
            return {0, 0, 1};
        shape.lines = int(block.rows->size());
        for (const QStringList &row : *block.rows) {
            double widest = 0;
            for (const QString &cell : row)
                widest = std::max(widest, advanceEms(cell));
            // The cell with the most text sets the height of its row, so one cell per row is
            // summed.
            shape.ems += widest;
            shape.columns = std::max(shape.columns, int(row.size()));
        }
        return shape;
    }
    shape.ems = advanceEms(block.text);
    shape.lines = int(block.text.count(u'\n')) + 1;
    return shape;
}

ColumnHeights::Extent estimateMarkdownBlock(const MdBlock &block, const MarkdownBlockShape &shape, double fontSize,
                                            double width)
{
    const double fs = fontSize;
    switch (block.type) {
    case MdType::h1:
        return {26, wrappedLines(shape, fs + 12, width) * (fs + 12) * 1.6, 10};
    case MdType::h2:
        return {22, wrappedLines(shape, fs + 7, width) * (fs + 7) * 1.6, 8};
    case MdType::h3:
        return {18, wrappedLines(shape, fs + 3, width) * (fs + 3) * 1.6, 6};
    case MdType::h4:
    case MdType::h5:
    case MdType::h6:
        return {14, wrappedLines(shape, fs + 1, width) * (fs + 1) * 1.6, 4};
    case MdType::paragraph:
        return {0, wrappedLines(shape, fs, width) * fs * 1.75, 12};
    case MdType::quote:
        return {0, 16 + wrappedLines(shape, fs - 0.5, width - 26) * (fs - 0.5) * 1.7, 12};
    case MdType::bullet:
    case MdType::ordered:
    case MdType::todo:
        return {0, wrappedLines(shape, fs, width - 34) * fs * 1.7, 5};
    case MdType::code:
        // Only source lines count here: code is estimated as unwrapped, so the width has no
        // effect.
        return {0, 24 + shape.lines * (fs - 1.5) * 1.6, 12};
    case MdType::table: {
        if (shape.lines == 0)
            return {};
        // Columns start at 1, so the division holds. At width 600, 3 columns leave 200 - 20 = 180
        // for text in each; 4 rows with 60 ems at 14.5 need ceil(870 / 180) = 5 lines.
        const double cell = std::max(1.0, width / shape.columns - 20);
        const double lines = std::max<double>(shape.lines, std::ceil(shape.ems * (fs - 0.5) / cell));
        return {0, shape.lines * 16 + lines * (fs - 0.5) * 1.5, 12};
    }
    case MdType::hr:
        return {14, 1, 14};
    case MdType::math:
        return {0, fs * 3, 12};
    case MdType::image:
        return {0, 220, 12};
    }
    return {};
}
