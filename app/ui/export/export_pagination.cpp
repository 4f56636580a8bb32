/*
 * Spreads blocks over pages in one forward pass. The slice being filled collects block indices and
 * heights until a block does not fit; it is then closed, and the next one opens with the depth at
 * which it enters its first block. Plain heights go through the same pass, and a finished slice
 * gives its sheet height.
 */
#include "app/ui/export/export_pagination.h"

#include <algorithm>

QList<ExportPageSlice> paginateExport(const QList<ExportBlockFit> &blocks)
{
    constexpr double room = ExportPageGeometry::contentHeight;
    QList<ExportPageSlice> pages;
    ExportPageSlice current;
    const auto startPage = [&](double skip) {
        pages.append(current);
        current = {};
        current.skip = skip;
    };
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const ExportBlockFit &block = blocks[i];
        double from = 0;
        while (current.total + block.height - block.gapBelow - from + block.roomBelow > room) {
            std::optional<double> cut;
            for (double at : block.breaks) {
                // With 600 used of about 971, a block of 500 with breaks at 300 and 400 is cut at
                // 300. Each cut must lie past from, or the loop would not end.
                if (at > from && current.total + at - from <= room)
                    cut = at;
            }
            if (cut) {
                current.indices.append(int(i));
                current.total += *cut - from;
                current.cut = cut;
                startPage(*cut);
                from = *cut;
                continue;
            }
            // An empty page that still cannot hold the block takes it whole; another new page
            // would not help.
            if (current.indices.isEmpty())
                break;
            from = std::min(block.gapAbove, block.height);
            startPage(from);
        }
        current.indices.append(int(i));
        // The space below counts here though the fit test left it out, so a total can pass room,
        // which the blank page test relies on.
        current.total += block.height - from;
    }
    if (!current.indices.isEmpty())
        pages.append(current);
    // The space below the document's last block does not fall away: where
    // it runs past the last page, the paper has one more, blank page.
    if (!pages.isEmpty() && pages.last().total <= room + blocks.last().gapBelow && pages.last().total > room)
        pages.append(ExportPageSlice{});
    if (pages.isEmpty())
        pages.append(ExportPageSlice{});
    return pages;
}

QList<ExportPageSlice> paginateExport(int count, const QList<double> &heights)
{
    QList<ExportBlockFit> blocks;
    for (int i = 0; i < count; ++i)
        blocks.append(ExportBlockFit{i < heights.size() ? heights[i] : 0});
    return paginateExport(blocks);
}

double exportPageHeight(const ExportPageSlice &slice)
{
    return std::max(ExportPageGeometry::height, slice.total + 2 * ExportPageGeometry::marginY);
}
