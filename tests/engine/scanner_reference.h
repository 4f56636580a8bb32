#pragma once

#include <QString>
#include <QStringList>

// Texts for checking a hand-written scanner against the regular expression
// it stands for: short random strings over pieces chosen to sit on its
// boundaries (letters of both cases, apostrophes, hyphens, digits, spelled
// marks, ideographs, a surrogate pair, white space), from a fixed seed.
QStringList scannerReferenceTexts(const QStringList &pieces, int count);
