#pragma once

#include <QColor>
#include <algorithm>

// color with its opacity set to opacity (0 … 1, clamped).
inline QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return color;
}
