/*
 * Moves all columns by one common fraction from narrowest towards widest, or, outside that range,
 * stretches them or lets the table overflow.
 */
#include "app/ui/export/table_column_widths.h"

#include <algorithm>
#include <numeric>

QList<double> tableColumnWidths(const QList<double> &narrowest, const QList<double> &widest, double width)
{
    const qsizetype columns = std::min(narrowest.size(), widest.size());
    QList<double> low(narrowest.begin(), narrowest.begin() + columns);
    QList<double> high(widest.begin(), widest.begin() + columns);
    for (qsizetype j = 0; j < columns; ++j)
        high[j] = std::max(high[j], low[j]);
    const double lowSum = std::accumulate(low.begin(), low.end(), 0.0);
    const double highSum = std::accumulate(high.begin(), high.end(), 0.0);
    QList<double> widths;
    // For narrowest 50 and 50, widest 100 and 300: a width of 250 meets half the extra wish,
    // giving 75 and 175; 600 gives 150 and 450.
    for (qsizetype j = 0; j < columns; ++j) {
        if (highSum <= width)
            widths.append(highSum > 0 ? high[j] + (width - highSum) * high[j] / highSum : width / columns);
        else if (lowSum >= width)
            widths.append(low[j]);
        else
            widths.append(low[j] + (high[j] - low[j]) * (width - lowSum) / (highSum - lowSum));
    }
    return widths;
}
