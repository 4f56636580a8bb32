#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// The spread of one figure over a bench's rounds, and the printed rows every
// bench uses: the project's figure beside its anchor, each as
// min / median / max, and a verdict taken on the medians.
struct Summary {
    double min = 0;
    double median = 0;
    double max = 0;
    size_t rounds = 0;
};

// Milliseconds since the timer started, to the nanosecond the timer keeps.
inline double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// At least this many rounds before a figure is worth a verdict.
inline constexpr int kMinimumRounds = 5;

inline std::optional<Summary> summarise(std::vector<double> values)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    const double median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return Summary{values.front(), median, values.back(), values.size()};
}

// One row: label left-aligned in a column labelWidth wide, then
// min / median / max in the given unit ("ms", "MB/s", ...).
inline void printRow(const char *label, const std::optional<Summary> &summary, int labelWidth, const char *unit = "ms")
{
    if (summary)
        std::printf("  %-*s %10.2f / %10.2f / %10.2f %s  (min / median / max, %zu rounds)\n", labelWidth, label,
                    summary->min, summary->median, summary->max, unit, summary->rounds);
    else
        std::printf("  %-*s %10s / %10s / %10s\n", labelWidth, label, "-", "-", "-");
}

// The verdict line: the ratio of the project's median to the anchor's median
// against the goal. lowerIsBetter says whether the figures are costs (time,
// memory) or rates (words per second).
inline bool printVerdict(const char *what, const Summary &project, const Summary &anchor, double goalRatio,
                         bool lowerIsBetter = true)
{
    const double ratio = project.median / anchor.median;
    const bool met = lowerIsBetter ? ratio <= goalRatio : ratio >= goalRatio;
    std::printf("  %s: %.2fx the anchor (median; min %.2fx, max %.2fx); goal %s %.2fx: %s\n", what, ratio,
                project.min / anchor.min, project.max / anchor.max, lowerIsBetter ? "<=" : ">=", goalRatio,
                met ? "met" : "NOT met");
    return met;
}
