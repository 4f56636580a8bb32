/*
 * Opens a Markdown file through a descriptor of its resolved folder, and later replaces it by
 * writing a temporary file beside it and renaming that over the old name. open() runs the path
 * checks, reads the content, and hands the folder descriptor and the file's mode to the new
 * object. replace() then works relative to that descriptor and not to the path, so folders renamed
 * or swapped in between cannot redirect the write. The object owns the descriptor until it is
 * destroyed or moved from.
 */
#include "app/data/workspace_file.h"

#include "app/common/log_categories.h"
#include "app/common/trim_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Reads errno, so it has to run before any other call that may change it; the callers below order
// their steps around this.
QString _cause()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Returns nullopt so that a caller can log the reason and give up in one return statement.
std::nullopt_t _refuse(const QString &path, const QString &why)
{
    qCWarning(lcData).noquote() << "Linked file not written:" << path << why;
    return std::nullopt;
}

// Whether folder (links resolved) is inside root (links resolved) or is it.
bool _within(const QString &folder, const QString &root)
{
    // The closing slash keeps a sibling out: with root /a/notes, the folder /a/notes2 shares the
    // text but not the prefix /a/notes/. The root "/" already ends in one.
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    return folder == root || folder.startsWith(prefix);
}

// All bytes of fd, or nothing on a read error.
std::optional<QByteArray> _readAll(int fd)
{
    QByteArray bytes;
    char chunk[16384];
    for (;;) {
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

bool _writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than offered, so the loop goes on from where the last one
        // stopped.
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += wrote;
    }
    return true;
}

// A new, empty file of a random hidden name in folder, readable by the
// owner only until it takes the old file's mode.
std::optional<std::pair<int, QByteArray>> _createTemporary(int folder, const QString &name)
{
    // Only a name that is already taken is worth another try. Any other error ends the loop at
    // once and leaves errno for the caller's message.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QByteArray temporary = QFile::encodeName(
            u".%1.%2.tmp"_s.arg(name, QString::number(QRandomGenerator::global()->generate64(), 16)));
        const int fd = ::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                S_IRUSR | S_IWUSR);
        if (fd >= 0)
            return std::pair{fd, temporary};
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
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
    // canonicalFilePath() is empty for a path that does not exist, so a missing workspace or
    // parent folder is refused below along with an outside one.
    const QString root = trimmedFolder.isEmpty() ? QString() : QFileInfo(trimmedFolder).canonicalFilePath();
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
        // The reason is taken before close(), which could overwrite errno. ELOOP is how O_NOFOLLOW
        // reports a link at the name.
        const QString why = errno == ELOOP ? u"(a symbolic link)"_s : _cause();
        ::close(dir);
        return _refuse(path, why);
    }
    struct stat status {};
    // Asks the open descriptor, not the path, so the type checked belongs to the very file that is
    // read next.
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    const std::optional<QByteArray> bytes = regular ? _readAll(fd) : std::nullopt;
    ::close(fd);
    if (!bytes) {
        ::close(dir);
        return _refuse(path, regular ? u"(unreadable)"_s : u"(not a regular file)"_s);
    }
    // The mask drops the file type and keeps the permission, set-id and sticky bits for fchmod.
    // From here on the object closes dir.
    return WorkspaceFile(dir, path, *bytes, status.st_mode & 07777);
}

WorkspaceFile::WorkspaceFile(int folder, QString path, QByteArray bytes, mode_t mode)
    : m_folder(folder)
    , m_path(std::move(path))
    , m_bytes(std::move(bytes))
    , m_mode(mode)
{
}

// Leaves -1 behind, so the descriptor is closed once, by the object that now holds it.
WorkspaceFile::WorkspaceFile(WorkspaceFile &&other) noexcept
    : m_folder(std::exchange(other.m_folder, -1))
    , m_path(std::move(other.m_path))
    , m_bytes(std::move(other.m_bytes))
    , m_mode(other.m_mode)
{
}

WorkspaceFile::~WorkspaceFile()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

Result<void> WorkspaceFile::replace(const QByteArray &bytes) const
{
    const auto failure = [this](const QString &cause) {
        return Error{u"write-failed"_s, u"Could not write \"%1\": %2"_s.arg(QDir::toNativeSeparators(m_path), cause)};
    };
    const QString name = QFileInfo(m_path).fileName();
    const std::optional<std::pair<int, QByteArray>> temporary = _createTemporary(m_folder, name);
    if (!temporary)
        return failure(_cause());
    const auto [fd, temporaryName] = *temporary;
    // The data is synced before the rename, so that a crash cannot leave the name pointing at
    // content that never reached the disk. The mode is set after writing because a write may clear
    // set-id bits.
    const bool written = _writeAll(fd, bytes) && ::fchmod(fd, m_mode) == 0 && ::fsync(fd) == 0;
    // Saved now because the close() below may change errno.
    const QString cause = written ? QString() : _cause();
    const bool closed = ::close(fd) == 0;
    const QByteArray finalName = QFile::encodeName(name);
    // The rename replaces whatever stands at the name, a link included,
    // without following it: the new file always lands in this folder.
    if (!written || !closed || ::renameat(m_folder, temporaryName.constData(), m_folder, finalName.constData()) != 0) {
        // An empty cause means that close or rename failed; errno is read before unlinkat can
        // replace it.
        const QString why = cause.isEmpty() ? _cause() : cause;
        ::unlinkat(m_folder, temporaryName.constData(), 0);
        return failure(why);
    }
    // Makes the rename itself durable.
    ::fsync(m_folder);
    return Result<void>::success();
}
