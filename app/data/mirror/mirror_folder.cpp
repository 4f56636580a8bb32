#include "app/data/mirror/mirror_folder.h"

#include "app/common/folder_writer.h"
#include "app/common/log_categories.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

class MirrorFolder::Descriptor {
public:
    explicit Descriptor(int fd)
        : value(fd)
    {
    }
    ~Descriptor() { ::close(value); }
    Q_DISABLE_COPY_MOVE(Descriptor)

    const int value;
};

namespace {

Error _error(const QString &code, const QString &path, int errorNumber)
{
    return Error{code, u"%1: %2"_s.arg(path, QString::fromLocal8Bit(std::strerror(errorNumber)))};
}

// A name of exactly one entry of the folder: never empty, ".", ".." or a
// path. The mirror builds its names from a safe set already; this holds the
// line whatever a caller passes.
bool _isEntryName(const QByteArray &name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

// The mirror is private to the user, as the library is: folders 0700 and
// files 0600 from their creation on.
constexpr mode_t privateFolderMode = S_IRWXU;
constexpr mode_t privateFileMode = S_IRUSR | S_IWUSR;

// Takes every right of group and other away from the open file or folder fd
// whose status is info (an older mirror made its tree readable by all).
// The owner's rights stay as they are.
void _narrow(int fd, const struct stat &info, const QString &path)
{
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) == 0)
        return;
    if (::fchmod(fd, info.st_mode & S_IRWXU) != 0)
        qCWarning(lcData).noquote() << "Markdown mirror cannot make" << path << "private:" << std::strerror(errno);
}

bool _isRegularFile(int folder, const char *name)
{
    struct stat info {};
    return ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

// The whole content of an open regular file of the given size, or nothing.
std::optional<QByteArray> _readAll(int fd, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    qsizetype done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(size - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        done += got;
    }
    return bytes;
}

// A hidden name for the file being written: it never ends with ".md", so the
// mirror's own clean-up never takes it for a note.
QByteArray _temporaryName()
{
    return ".mirror-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + ".tmp";
}

} // namespace

MirrorFolder::MirrorFolder(std::shared_ptr<Descriptor> fd, QString path)
    : m_fd(std::move(fd))
    , m_path(std::move(path))
{
}

int MirrorFolder::fd() const
{
    return m_fd->value;
}

Result<MirrorFolder> MirrorFolder::openPath(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return _error(errno == ENOENT ? u"missing"_s : u"failed"_s, path, errno);
    return MirrorFolder(std::make_shared<Descriptor>(fd), path);
}

Result<MirrorFolder> MirrorFolder::child(const QString &name, Missing missing) const
{
    const QString path = m_path + u'/' + name;
    const QByteArray raw = QFile::encodeName(name);
    if (!_isEntryName(raw))
        return _error(u"failed"_s, path, EINVAL);
    if (missing == Missing::Create && ::mkdirat(fd(), raw.constData(), privateFolderMode) != 0 && errno != EEXIST)
        return _error(u"failed"_s, path, errno);
    const int fd = ::openat(this->fd(), raw.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int cause = errno;
        if (cause == ELOOP || cause == ENOTDIR)
            return _error(u"not-a-folder"_s, path, cause);
        return _error(cause == ENOENT ? u"missing"_s : u"failed"_s, path, cause);
    }
    auto held = std::make_shared<Descriptor>(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return _error(u"failed"_s, path, errno);
    _narrow(fd, info, path);
    return MirrorFolder(std::move(held), path);
}

bool MirrorFolder::hasEntry(const QString &name) const
{
    struct stat info {};
    const QByteArray raw = QFile::encodeName(name);
    return _isEntryName(raw) && ::fstatat(fd(), raw.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

Result<QByteArrayList> MirrorFolder::markdownFiles() const
{
    // A descriptor of its own: the directory stream takes it over.
    const int listing = ::openat(fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return _error(u"failed"_s, m_path, errno);
    DIR *stream = ::fdopendir(listing);
    if (!stream) {
        const int cause = errno;
        ::close(listing);
        return _error(u"failed"_s, m_path, cause);
    }
    QByteArrayList names;
    errno = 0;
    while (const dirent *entry = ::readdir(stream)) {
        const QByteArray name(entry->d_name);
        if (!name.endsWith(".md"))
            continue;
        const bool regular =
            entry->d_type == DT_UNKNOWN ? _isRegularFile(fd(), entry->d_name) : entry->d_type == DT_REG;
        if (regular)
            names.append(name);
    }
    const int cause = errno;
    ::closedir(stream);
    if (cause != 0)
        return _error(u"failed"_s, m_path, cause);
    return names;
}

bool MirrorFolder::removeFile(const QByteArray &rawName) const
{
    // unlinkat never follows a link; the check keeps links and folders that
    // took the name meanwhile.
    return _isEntryName(rawName) && _isRegularFile(fd(), rawName.constData()) &&
           ::unlinkat(fd(), rawName.constData(), 0) == 0;
}

bool MirrorFolder::holds(const QString &name, const QByteArray &bytes) const
{
    const QByteArray raw = QFile::encodeName(name);
    if (!_isEntryName(raw))
        return false;
    // Non-blocking, so that a pipe under that name cannot hold the run up.
    const int file = ::openat(fd(), raw.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return false;
    struct stat info {};
    const bool regular = ::fstat(file, &info) == 0 && S_ISREG(info.st_mode);
    if (regular)
        _narrow(file, info, m_path + u'/' + name);
    bool same = regular && info.st_size == bytes.size();
    if (same) {
        const std::optional<QByteArray> content = _readAll(file, bytes.size());
        same = content && *content == bytes;
    }
    ::close(file);
    return same;
}

Result<void> MirrorFolder::write(const QString &name, const QByteArray &bytes) const
{
    const QString path = m_path + u'/' + name;
    const QByteArray raw = QFile::encodeName(name);
    if (!_isEntryName(raw))
        return _error(u"failed"_s, path, EINVAL);

    QByteArray temporary;
    int file = -1;
    for (int attempt = 0; attempt < 4 && file < 0; ++attempt) {
        temporary = _temporaryName();
        file = ::openat(fd(), temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        privateFileMode);
        if (file < 0 && errno != EEXIST)
            break;
    }
    if (file < 0)
        return _error(u"failed"_s, path, errno);

    bool done = writeWholeToFd(file, bytes);
    int cause = errno;
    if (::close(file) != 0 && done) {
        done = false;
        cause = errno;
    }
    if (done && ::renameat(fd(), temporary.constData(), fd(), raw.constData()) != 0) {
        done = false;
        cause = errno;
    }
    if (done)
        return Result<void>::success();
    ::unlinkat(fd(), temporary.constData(), 0);
    return _error(u"failed"_s, path, cause);
}
