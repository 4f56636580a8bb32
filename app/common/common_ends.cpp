/*
 * Compares two texts from the start, then from the end.
 */
#include "app/common/common_ends.h"

#include <algorithm>

CommonEnds commonEnds(QStringView before, QStringView after)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    CommonEnds ends;
    while (ends.prefix < shorter && before[ends.prefix] == after[ends.prefix])
        ++ends.prefix;
    // Limited to what the prefix left over: "aa" and "aaa" give prefix 2 and suffix 0.
    while (ends.suffix < shorter - ends.prefix &&
           before[before.size() - 1 - ends.suffix] == after[after.size() - 1 - ends.suffix])
        ++ends.suffix;
    return ends;
}
