#pragma once

#include "app/data/memory/mbti.h"
#include "app/ui/theme/brightness.h"

#include <QColor>

// The colours a persona family is shown in: the fill behind it, the line
// around it and the foreground of its text and icons.
struct MbtiFamilyColors {
    QColor fill;
    QColor border;
    QColor foreground;

    friend bool operator==(const MbtiFamilyColors &, const MbtiFamilyColors &) = default;
};

// The family's colours for the brightness the interface shows now.
MbtiFamilyColors mbtiFamilyColors(MbtiFamily family);
// The same for a given brightness (the avatar pictures are drawn in the
// light set at build time).
MbtiFamilyColors mbtiFamilyColorsFor(MbtiFamily family, Brightness brightness);
