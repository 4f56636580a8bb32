#pragma once

#include <optional>

// How a document's image is sized: a fraction of the width it may take.
// Without a stored fraction the image is 420 high when that fits.
namespace ResizableImageSizing {

inline constexpr double minFraction = 0.2;
inline constexpr double maxFraction = 1.0;
inline constexpr double autoHeight = 420;
inline constexpr double defaultAspect = 4.0 / 3.0;

// aspect × 420 when that is narrower than maxWidth, else maxWidth (aspect
// 4/3 until the picture's own has been read).
double autoWidth(std::optional<double> aspect, double maxWidth);
// maxWidth × fraction, or the automatic width without a fraction.
double effectiveWidth(std::optional<double> fraction, std::optional<double> aspect, double maxWidth);
// The fraction shown: the given one, else the automatic width's share of
// maxWidth, clamped to 0.2 … 1.0.
double effectivePct(std::optional<double> fraction, std::optional<double> aspect, double maxWidth);
// The nearest multiple of 0.05 (halves away from zero) within 0.2 … 1.0:
// the fraction written into the document.
double roundedPct(double fraction);

} // namespace ResizableImageSizing
