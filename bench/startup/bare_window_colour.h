#pragma once

#include <QColor>

// The colour the bare comparison window fills itself with: the dark page
// colour, so both programs end with the same kind of frame.
inline constexpr QRgb kBareWindowFill = 0xff0b0b0f;

// The bare window's title, by which the benchmark finds it.
inline constexpr char kBareWindowTitle[] = "Bare window";
