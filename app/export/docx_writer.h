#pragma once

#include <QByteArray>
#include <QString>

// A document's Markdown as a Word document (.docx): WordprocessingML parts
// written directly as text into a zip package, with the note's pictures from
// the image store embedded as they are on disk. Headings, quotes, code,
// lists, tables and pictures keep their shape; bold, italic, strike, code and
// formulas (as their TeX source) are styled runs; links keep their text only.
// Characters XML 1.0 does not allow are left out of the text, so every
// package opens. Throws AppError when the package cannot be written.
QByteArray buildDocx(const QString &markdown);
