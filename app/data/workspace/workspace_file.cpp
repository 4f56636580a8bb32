/*
 * Opens a linked Markdown file for a later rewrite, refusing it unless path, folder and file type
 * all pass. The checks on names come first, then the folder is opened and the file is looked up
 * through that descriptor. The bytes read are kept with the folder's writer, and replace later
 * writes through this writer by file name alone.
 */
#include "app/data/workspace/workspace_file.h"

#include "app/common/log_categories.h"
#include "app/common/trim_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Reads errno, so call it before any other system call can change it.
QString _cause()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

std::nullopt_t _refuse(const QString &path, const QString &why)
{
    qCWarning(lcData).noquote() << "Linked file not written:" << path << why;
    return std::nullopt;
}

// Whether folder (links resolved) is inside root (links resolved) or is it.
bool _within(const QString &folder, const QString &root)
{
    // The added slash keeps siblings out: with root /w/notes, /w/notes/a passes but /w/notes-old
    // does not. A root of "/" already ends in one.
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    return folder == root || folder.startsWith(prefix);
}

// All bytes of fd, or nothing on a read error.
std::optional<QByteArray> _readAll(int fd)
{
    QByteArray bytes;
    char chunk[16384];
    for (;;) {
        // A read may return less than a full chunk, so only 0 means the end; a call interrupted by
        // a signal is repeated.
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got == 0)
            return bytes;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        bytes.append(chunk, got);
    }
}

} // namespace

bool WorkspaceFile::isMarkdownName(const QString &name)
{
    const QString lower = name.toLower();
    return lower.endsWith(u".md"_s) || lower.endsWith(u".markdown"_s);
}

std::optional<WorkspaceFile> WorkspaceFile::open(const QString &folder, const QString &path)
{
    if (!QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path)
        return _refuse(path, u"(not an absolute, clean path)"_s);
    const QFileInfo info(path);
    if (!isMarkdownName(info.fileName()))
        return _refuse(path, u"(not a Markdown file name)"_s);
    const QString trimmedFolder = trimText(folder);
    const QString root = trimmedFolder.isEmpty() ? QString() : QFileInfo(trimmedFolder).canonicalFilePath();
    // Only the parent is resolved: links among the folders are fine if they end inside root, while
    // a link as the file itself must stay visible for O_NOFOLLOW to refuse.
    const QString parent = QFileInfo(info.path()).canonicalFilePath();
    if (root.isEmpty() || parent.isEmpty() || !_within(parent, root))
        return _refuse(path, u"(outside the workspace folder)"_s);

    const int dir = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0)
        return _refuse(path, _cause());
    // O_NONBLOCK: a pipe planted at the name must not block the open.
    const int fd = ::openat(dir, QFile::encodeName(info.fileName()).constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // The reason is built before close, which may overwrite errno.
        const QString why = errno == ELOOP ? u"(a symbolic link)"_s : _cause();
        ::close(dir);
        return _refuse(path, why);
    }
    struct stat status {};
    // Asks the open descriptor, not the path, so the type checked belongs to the very file that is
    // read.
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    const std::optional<QByteArray> bytes = regular ? _readAll(fd) : std::nullopt;
    ::close(fd);
    if (!bytes) {
        ::close(dir);
        return _refuse(path, regular ? u"(unreadable)"_s : u"(not a regular file)"_s);
    }
    // dir stays open here because the writer takes it over; the refusals after its opening close
    // it themselves.
    return WorkspaceFile(FolderWriter::adopt(info.path(), dir), path, *bytes);
}

WorkspaceFile::WorkspaceFile(FolderWriter folder, QString path, QByteArray bytes)
    : m_folder(std::move(folder))
    , m_path(std::move(path))
    , m_bytes(std::move(bytes))
{
}

Result<void> WorkspaceFile::replace(const QByteArray &bytes)
{
    return m_folder.write(QFileInfo(m_path).fileName(), bytes);
}
