/*
 * Fills pages with whole blocks in one pass, and gives the sheet height for a finished page.
 */
#include "app/ui/export_pagination.h"

#include <algorithm>

QList<ExportPageSlice> paginateExport(int count, const QList<double> &heights)
{
    QList<ExportPageSlice> pages;
    ExportPageSlice current;
    for (int i = 0; i < count; ++i) {
        const double h = i < heights.size() ? heights[i] : 0;
        // Heights of 400, 300 and 100 make pages of 700 and 100, as 800 would pass the content
        // height of about 759.
        if (!current.indices.isEmpty() && current.total + h > ExportPageGeometry::contentHeight) {
            pages.append(current);
            current = {};
        }
        current.indices.append(i);
        current.total += h;
    }
    if (!current.indices.isEmpty())
        pages.append(current);
    if (pages.isEmpty())
        pages.append(ExportPageSlice{});
    return pages;
}

double exportPageHeight(const ExportPageSlice &slice)
{
    return std::max(ExportPageGeometry::height, slice.total + 2 * ExportPageGeometry::marginY);
}
