#pragma once

#include <QStringView>

// How much two texts share at their start and at their end, in UTF-16 code
// units; the shared end never reaches into the shared start, so what lies
// between them in each text is where the two differ.
struct CommonEnds {
    qsizetype prefix = 0;
    qsizetype suffix = 0;
};

CommonEnds commonEnds(QStringView before, QStringView after);
