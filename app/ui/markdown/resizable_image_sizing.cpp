/*
 * Turns an optional stored fraction and picture aspect into a display width, a display share and
 * the rounded share to store.
 */
#include "app/ui/markdown/resizable_image_sizing.h"

#include <algorithm>
#include <cmath>

namespace ResizableImageSizing {

double autoWidth(std::optional<double> aspect, double maxWidth)
{
    const double width = aspect.value_or(defaultAspect) * autoHeight;
    return width < maxWidth ? width : maxWidth;
}

double effectiveWidth(std::optional<double> fraction, std::optional<double> aspect, double maxWidth)
{
    return fraction ? maxWidth * *fraction : autoWidth(aspect, maxWidth);
}

double effectivePct(std::optional<double> fraction, std::optional<double> aspect, double maxWidth)
{
    // Without a fraction, aspect 4/3 and maxWidth 800 give 560 / 800 = 0.7; a zero maxWidth gives
    // 1.0 instead of dividing.
    const double pct = fraction ? *fraction : (maxWidth > 0 ? effectiveWidth(fraction, aspect, maxWidth) / maxWidth : 1.0);
    return std::clamp(pct, minFraction, maxFraction);
}

double roundedPct(double fraction)
{
    // 0.33 × 20 = 6.6 rounds to 7, giving 0.35.
    return std::clamp(std::round(fraction * 20) / 20, minFraction, maxFraction);
}

} // namespace ResizableImageSizing
