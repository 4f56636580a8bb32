#pragma once

#include "app/common/folder_writer.h"
#include "app/common/result.h"

#include <QByteArray>
#include <QString>
#include <QList>
#include <map>
#include <optional>

// Where synchronised media files live: names ending ".wav" in the "audio"
// folder of the application-support folder, every other name in "images".
namespace MediaFiles {

// The file of a media name under root; none when the name fails the
// media-name rule.
std::optional<QString> pathOf(const QString &root, const QString &name);
// Writes the file so that its name only ever holds a whole file (a
// temporary file renamed into place), creating the folder when missing; a
// name that holds a link or anything but a regular file is refused
// (FolderWriter).
Result<void> write(const QString &root, const QString &name, const QByteArray &bytes);

// Media files written as one batch: each staged file reaches its name only
// at commit(), after every staged file was flushed to disk in one pass
// (FolderWriter), so a name never holds a file that is not whole and
// durable, at one folder sync per folder instead of two syncs per file.
class Batch {
public:
    explicit Batch(QString root);
    ~Batch();

    Result<void> stage(const QString &name, const QByteArray &bytes);
    qsizetype staged() const { return m_staged; }
    // The failures, one per staged file that is not in place.
    QList<Error> commit();

private:
    QString m_root;
    std::map<QString, FolderWriter> m_writers; // by folder
    qsizetype m_staged = 0;
};

} // namespace MediaFiles
