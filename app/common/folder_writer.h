#pragma once

#include "app/common/atomic_file.h"
#include "app/common/result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <sys/types.h>

// Writes whole files by bare name into one folder, never through a link:
// the folder is opened once and every file is made there by its descriptor,
// so a name's bytes cannot land anywhere else. A name that holds a symbolic
// link, a folder or anything but a regular file is refused ("not-regular-
// file") and left as it is.
//
// Each file goes to a new temporary file in the folder (created exclusively,
// never following a link) and reaches its name only whole, by a rename over
// it: a crash or a full disk leaves the old file or none, never part of one.
// Files staged together are flushed to disk in one pass before any of them
// is renamed, and the folder is synced once after the renames, so a batch of
// n files costs n data syncs and one folder sync rather than two syncs each.
// A new file gets the usual permissions; a replaced one keeps its own.
//
// Errors: code "write-failed" (with the path and the cause),
// "not-regular-file", "invalid-argument" (a name that is not bare).
class FolderWriter {
public:
    // Opens folder (created with its parents when asked).
    static Result<FolderWriter> open(const QString &folder, ParentFolders parents = ParentFolders::MustExist);
    // Takes over fd, a folder the caller opened and checked; folder names it
    // in messages.
    static FolderWriter adopt(const QString &folder, int fd) { return FolderWriter(folder, fd); }

    FolderWriter(FolderWriter &&other) noexcept;
    FolderWriter &operator=(FolderWriter &&) = delete;
    FolderWriter(const FolderWriter &) = delete;
    ~FolderWriter(); // removes the temporary files of what was not committed

    const QString &folder() const { return m_folder; }

    // Writes bytes to a temporary file for name, kept open until commit();
    // nothing is under name yet.
    Result<void> stage(const QString &name, const QByteArray &bytes);
    // Syncs the staged files, renames each over its name (refusing a name
    // that became a link meanwhile) and syncs the folder. The failures, one
    // per name that was not written; the others are in place.
    QList<Error> commit();

    // stage() and commit() of one file.
    Result<void> write(const QString &name, const QByteArray &bytes);

private:
    struct Staged {
        QString name;
        QByteArray tempName;
        int fd = -1;
    };

    FolderWriter(QString folder, int fd);
    Error failure(const QString &name, const QString &cause) const;
    // An error when name holds anything but a regular file or nothing.
    std::optional<Error> refusedTarget(const QString &name, const QByteArray &encoded, mode_t *mode) const;
    void discard(Staged &staged);

    QString m_folder;
    int m_fd = -1;
    QList<Staged> m_staged;
};

// Writes bytes as the file name in folder (FolderWriter::write).
Result<void> writeFileInFolder(const QString &folder, const QString &name, const QByteArray &bytes,
                               ParentFolders parents = ParentFolders::MustExist);

// Writes all of bytes to the open file descriptor fd, going on after
// interrupted and partial writes; false (errno set) on a failure.
bool writeWholeToFd(int fd, const QByteArray &bytes);
