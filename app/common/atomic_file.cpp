#include "app/common/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

Error _failure(const QString &path, const QString &cause)
{
    return Error{QStringLiteral("write-failed"),
                 QStringLiteral("Could not write \"%1\": %2").arg(QDir::toNativeSeparators(path), cause)};
}

// Makes the rename itself durable: without it a crash right after the write
// may bring back the old directory entry.
void _syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

Result<void> writeFileAtomically(const QString &path, const QByteArray &bytes, ParentFolders parents,
                                 std::optional<QFileDevice::Permissions> permissions)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (info.fileName().isEmpty())
        return _failure(path, QStringLiteral("the path names no file"));
    if (!QFileInfo(folder).isDir()) {
        if (parents == ParentFolders::MustExist)
            return _failure(path, QStringLiteral("the folder does not exist"));
        if (!QDir().mkpath(folder))
            return _failure(path, QStringLiteral("the folder could not be created"));
    }

    // QSaveFile writes to a temporary file beside path, fsyncs it in
    // commit() and renames it over path; on any error it removes the
    // temporary file. Direct-write fallback stays off: it would give up
    // exactly the guarantee this function exists for.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return _failure(path, file.errorString());
    if (permissions && !file.setPermissions(*permissions)) {
        const QString cause = file.errorString();
        file.cancelWriting();
        return _failure(path, cause);
    }
    if (file.write(bytes) != bytes.size()) {
        const QString cause = file.errorString();
        file.cancelWriting();
        return _failure(path, cause);
    }
    if (!file.commit())
        return _failure(path, file.errorString());
    _syncFolder(folder);
    return Result<void>::success();
}
