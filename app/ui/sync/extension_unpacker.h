#pragma once

#include <QByteArray>
#include <QString>

// Puts the browser extension that the application ships into a folder of
// its own: the folder is deleted with everything inside, created again and
// filled with exactly the archive's entries in archive order (folders and
// files, each file flushed before the next). An archive that is not a zip,
// or that names an entry outside the folder (".." or an absolute path) or a
// symbolic link, is refused before anything is deleted. Failures are thrown
// as AppError with the cause as text.
class ExtensionUnpacker {
public:
    ExtensionUnpacker() = delete;

    static void unpack(const QByteArray &zipBytes, const QString &folder);
};
