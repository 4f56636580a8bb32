/*
 * Prepares the library's folders and database file on disk with POSIX calls before SQLite opens
 * anything. NotesDb::open runs makePrivate first, so that the root exists, then
 * moveLegacyDatabase, then protectDatabaseFiles. The last two cannot be swapped:
 * protectDatabaseFiles creates an empty file under the new name, and the move gives up once that
 * name exists.
 */
#include "app/data/store/library_folder.h"

#include "app/common/app_error.h"
#include "app/common/log_categories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// In the order they move: a journal or a log must never arrive after the
// main file it belongs to.
const QStringList &companionSuffixes()
{
    static const QStringList suffixes = {u"-journal"_s, u"-wal"_s, u"-shm"_s};
    return suffixes;
}

QString _cause()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Takes every right of group and other away from an existing file or folder.
void _narrow(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // A path that does not exist ends here silently, so callers may pass companions or an images
    // folder that may be missing.
    if (::stat(name.constData(), &info) != 0)
        return;
    // Keeps the owner's bits alone: 0755 becomes 0700, 0644 becomes 0600. The comparison below
    // covers 07777, so 02700 is changed too.
    const mode_t narrowed = info.st_mode & S_IRWXU;
    if ((info.st_mode & 07777) == narrowed)
        return;
    if (::chmod(name.constData(), narrowed) != 0)
        qCWarning(lcData).noquote() << "Cannot make" << path << "private:" << _cause();
}

void _privateFolder(const QString &path)
{
    if (!QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(parent))
            throw AppError(u"Cannot create the folder %1"_s.arg(parent));
        // Only this last folder is private from its first moment; missing parents get mkpath's
        // default mode. EEXIST passes because the folder may have appeared since the check above;
        // the next test rules out a plain file.
        if (::mkdir(QFile::encodeName(path).constData(), S_IRWXU) != 0 && errno != EEXIST)
            throw AppError(u"Cannot create the folder %1: %2"_s.arg(path, _cause()));
        if (!QFileInfo(path).isDir())
            throw AppError(u"Cannot create the folder %1: a file is in its place"_s.arg(path));
    }
    _narrow(path);
}

// Replaces what lies at to, in one step.
void _rename(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw AppError(u"Cannot move %1 to %2: %3"_s.arg(from, to, _cause()));
}

} // namespace

void LibraryFolder::makePrivate(const QString &root)
{
    _privateFolder(root);
    _privateFolder(QDir(root).filePath(u"audio"_s));
    // The image store makes its own folder when first asked for it.
    _narrow(QDir(root).filePath(u"images"_s));
}

void LibraryFolder::protectDatabaseFiles(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL creates the file or fails with EEXIST, so an existing database is not opened here,
    // only narrowed below.
    const int created = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (created >= 0)
        ::close(created);
    else if (errno != EEXIST)
        throw AppError(u"Cannot create the database %1: %2"_s.arg(path, _cause()));
    _narrow(path);
    for (const QString &suffix : companionSuffixes())
        _narrow(path + suffix);
}

void LibraryFolder::moveLegacyDatabase(const QString &root, const QString &fileName,
                                       const std::function<void()> &afterCompanion)
{
    const QString target = QDir(root).filePath(fileName);
    const QString legacy = QDir(root).filePath(QString::fromLatin1(legacyFileName));
    if (QFileInfo::exists(target) || !QFileInfo::exists(legacy))
        return;
    for (const QString &suffix : companionSuffixes()) {
        // Either the old database never had this companion, or an interrupted earlier run has
        // already moved it.
        if (!QFileInfo::exists(legacy + suffix))
            continue;
        _rename(legacy + suffix, target + suffix);
        if (afterCompanion)
            afterCompanion();
    }
    // Must stay last: once target exists, the check at the top ends every later call.
    _rename(legacy, target);
}
