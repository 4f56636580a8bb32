#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Reading of the phonemizer folder's plain UTF-8 data files.

// The whole file decoded as UTF-8, or nothing when no file exists at path.
// Throws AppError with the file system's message when it exists but cannot
// be read (a folder of that name, no permission, an I/O error), and without
// opening it when it is no regular file (a FIFO, a device).
std::optional<QString> readDataFile(const QString &path);

// text cut into lines at LF, CR LF or CR. A final line break adds no line.
QStringList splitLines(const QString &text);

// Calls visit with each line of splitLines, as a view into text.
void forEachLine(const QString &text, const std::function<void(QStringView line)> &visit);
