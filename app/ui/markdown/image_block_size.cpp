/*
 * Computes the size of an image block from stored numbers, bringing out-of-range values into range
 * before they reach a width or height.
 */
#include "app/ui/markdown/image_block_size.h"

#include <algorithm>
#include <cmath>

namespace ImageBlockSize {

double boxWidth(double available, double fraction)
{
    if (available <= 0)
        return 0;
    // Replaced before the clamp, which would let a NaN through because it compares false with both
    // bounds.
    if (std::isnan(fraction))
        fraction = maxFraction;
    return std::clamp(available * fraction, available * minFraction, available);
}

double usableAspect(double aspect)
{
    if (!std::isfinite(aspect) || aspect <= 0)
        return 4.0 / 3.0;
    return std::clamp(aspect, minAspect, maxAspect);
}

double boxHeight(double width, double aspect)
{
    return width / usableAspect(aspect);
}

std::optional<double> scaled(double fraction, double factor)
{
    // Shrinking 0.3 by 0.8 gives 0.24, raised to 0.28; shrinking again changes nothing and returns
    // none.
    const double next = std::clamp(fraction * factor, minFraction, maxFraction);
    if (std::abs(next - fraction) < 0.002)
        return std::nullopt;
    return next;
}

bool canShrink(double fraction)
{
    return fraction > 0.281;
}

bool canGrow(double fraction)
{
    return fraction < 0.999;
}

} // namespace ImageBlockSize
