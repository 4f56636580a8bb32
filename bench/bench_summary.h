#pragma once

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

// Median and minimum of a bench's timings, and one printed row of them.
struct Summary {
    double median = 0;
    double min = 0;
};

inline std::optional<Summary> summarise(std::vector<double> values)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    const double median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return Summary{median, values.front()};
}

// label is left-aligned in a column labelWidth wide.
inline void printRow(const char *label, const std::optional<Summary> &summary, int labelWidth)
{
    if (summary)
        std::printf("  %-*s %9.1f ms %9.1f ms\n", labelWidth, label, summary->median, summary->min);
    else
        std::printf("  %-*s %12s %12s\n", labelWidth, label, "-", "-");
}
