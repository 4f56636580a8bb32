#pragma once

#include "app/common/result.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Where synchronised media files live: names ending ".wav" in the "audio"
// folder of the application-support folder, every other name in "images".
namespace MediaFiles {

// The file of a media name under root; none when the name fails the
// media-name rule.
std::optional<QString> pathOf(const QString &root, const QString &name);
// Writes the file so that its name only ever holds a whole file (a
// temporary file renamed into place), creating the folder when missing.
Result<void> write(const QString &root, const QString &name, const QByteArray &bytes);

} // namespace MediaFiles
