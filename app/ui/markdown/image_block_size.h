#pragma once

#include <optional>

// Sizing rules of a memo's image block. The width is a fraction of the width
// the editor offers; the picture never gets narrower than 28 % of it.
namespace ImageBlockSize {

inline constexpr double minFraction = 0.28;
inline constexpr double maxFraction = 1.0;
inline constexpr double shrinkFactor = 0.8;
inline constexpr double growFactor = 1.25;

// The narrowest and the widest aspect (width / height) a picture is drawn
// with: a stored aspect (another device may have written any number) never
// makes a box taller than 50 widths or flatter than a 50th of its width.
inline constexpr double minAspect = 1.0 / 50;
inline constexpr double maxAspect = 50.0;

// The box width for the available width: available × fraction, clamped to
// 0.28 … 1 of available (a fraction that is not a number counts as 1). 0 when
// nothing is available.
double boxWidth(double available, double fraction);
// A stored aspect made fit for a height computation: 4/3 for one that is not
// a number, infinite, 0 or less; otherwise clamped to minAspect … maxAspect.
double usableAspect(double aspect);
// The box height: width / usableAspect(aspect).
double boxHeight(double width, double aspect);

// fraction × factor clamped to 0.28 … 1, or nothing when that moves the
// fraction by less than 0.002 (already at a limit).
std::optional<double> scaled(double fraction, double factor);

// The shrink button works above 0.281, the grow button below 0.999; the
// margins keep a rounding error at a limit from enabling a useless press.
bool canShrink(double fraction);
bool canGrow(double fraction);

} // namespace ImageBlockSize
