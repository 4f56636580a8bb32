/*
 * Writes files in two steps: stage() puts the bytes into a temporary file in the folder, and
 * commit() syncs the staged files and renames them into place. Both work relative to one open
 * folder descriptor, and the target name is checked before staging and again just before its
 * rename. An entry stays in m_staged until commit() or the destructor settles it; discard() closes
 * its descriptor and removes its temporary file if it still has one.
 */
#include "app/common/folder_writer.h"

#include "app/common/bare_file_name.h"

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

QString _cause(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

Result<FolderWriter> FolderWriter::open(const QString &folder, ParentFolders parents)
{
    const auto failed = [&folder](const QString &cause) {
        return Error{u"write-failed"_s, u"Could not write into \"%1\": %2"_s.arg(QDir::toNativeSeparators(folder), cause)};
    };
    if (!QFileInfo(folder).isDir()) {
        if (parents == ParentFolders::MustExist)
            return failed(u"the folder does not exist"_s);
        if (!QDir().mkpath(folder))
            return failed(u"the folder could not be created"_s);
    }
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failed(_cause(errno));
    return FolderWriter(folder, fd);
}

FolderWriter::FolderWriter(QString folder, int fd)
    : m_folder(std::move(folder))
    , m_fd(fd)
{
}

// The source gives up its descriptor and staged entries, so its destructor neither closes the
// folder nor deletes temporary files that now belong here.
FolderWriter::FolderWriter(FolderWriter &&other) noexcept
    : m_folder(std::move(other.m_folder))
    , m_fd(std::exchange(other.m_fd, -1))
    , m_staged(std::move(other.m_staged))
{
    other.m_staged.clear();
}

FolderWriter::~FolderWriter()
{
    // Comes before the folder is closed, because discard() removes the temporary files through
    // m_fd.
    for (Staged &staged : m_staged)
        discard(staged);
    if (m_fd >= 0)
        ::close(m_fd);
}

Error FolderWriter::failure(const QString &name, const QString &cause) const
{
    return Error{u"write-failed"_s,
                 u"Could not write \"%1\": %2"_s.arg(QDir::toNativeSeparators(QDir(m_folder).filePath(name)), cause)};
}

// Examines a link itself, not what it points to, so a link counts as not regular. A free name
// passes and leaves *mode as it was; for a regular file with st_mode 0100640, *mode becomes 0640.
std::optional<Error> FolderWriter::refusedTarget(const QString &name, const QByteArray &encoded, mode_t *mode) const
{
    struct stat target {};
    if (::fstatat(m_fd, encoded.constData(), &target, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        return failure(name, _cause(errno));
    }
    if (!S_ISREG(target.st_mode)) {
        return Error{u"not-regular-file"_s,
                     u"Refused to write \"%1\": the name holds a link or something other than a file"_s.arg(
                         QDir::toNativeSeparators(QDir(m_folder).filePath(name)))};
    }
    if (mode)
        *mode = target.st_mode & 07777;
    return std::nullopt;
}

// May run twice on one entry, since both fields are reset. An empty tempName means there is
// nothing to unlink.
void FolderWriter::discard(Staged &staged)
{
    if (staged.fd >= 0)
        ::close(staged.fd);
    staged.fd = -1;
    if (!staged.tempName.isEmpty())
        ::unlinkat(m_fd, staged.tempName.constData(), 0);
    staged.tempName.clear();
}

Result<void> FolderWriter::stage(const QString &name, const QByteArray &bytes)
{
    if (!isBareFileName(name))
        return Error{u"invalid-argument"_s, u"Invalid argument(s): \"%1\" is not a bare file name"_s.arg(name)};
    const QByteArray encoded = QFile::encodeName(name);
    mode_t keptMode = 0;
    if (std::optional<Error> refused = refusedTarget(name, encoded, &keptMode))
        return *refused;

    Staged staged;
    staged.name = name;
    // O_EXCL makes a taken name fail with EEXIST, and just that error earns another random suffix.
    // Cutting the name to 64 bytes keeps the temporary one short: at most 1 + 64 + 5 + 13 = 83
    // bytes.
    for (int attempt = 0; attempt < 16 && staged.fd < 0; ++attempt) {
        const QByteArray candidate =
            "." + encoded.left(64) + ".tmp-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        staged.fd = ::openat(m_fd, candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (staged.fd >= 0)
            staged.tempName = candidate;
        else if (errno != EEXIST)
            return failure(name, _cause(errno));
    }
    if (staged.fd < 0)
        return failure(name, u"no temporary name was free"_s);
    // The kept mode is set before the bytes go in, so that a private file's
    // content is never readable under wider rights while it is staged.
    const bool written = (keptMode == 0 || ::fchmod(staged.fd, keptMode) == 0) && writeWholeToFd(staged.fd, bytes);
    // Saved first, as close() and unlinkat() in discard() may overwrite errno.
    const int error = errno;
    if (!written) {
        discard(staged);
        return failure(name, _cause(error));
    }
    m_staged.append(std::move(staged));
    return Result<void>::success();
}

QList<Error> FolderWriter::commit()
{
    QList<Error> failures;
    // Every file's bytes are on disk before any name changes.
    for (Staged &staged : m_staged) {
        if (::fsync(staged.fd) != 0) {
            failures.append(failure(staged.name, _cause(errno)));
            // Leaves tempName empty, which makes the rename loop pass over this entry.
            discard(staged);
        }
    }
    bool renamed = false;
    for (Staged &staged : m_staged) {
        if (staged.tempName.isEmpty())
            continue;
        const QByteArray encoded = QFile::encodeName(staged.name);
        if (std::optional<Error> refused = refusedTarget(staged.name, encoded, nullptr)) {
            failures.append(*refused);
            discard(staged);
            continue;
        }
        if (::renameat(m_fd, staged.tempName.constData(), m_fd, encoded.constData()) != 0) {
            failures.append(failure(staged.name, _cause(errno)));
            discard(staged);
            continue;
        }
        // The temporary name no longer exists after the rename; clearing it makes discard() just
        // close the descriptor.
        staged.tempName.clear();
        discard(staged);
        renamed = true;
    }
    m_staged.clear();
    // Makes the renames durable: without it a crash may bring back the old
    // entries.
    if (renamed)
        ::fsync(m_fd);
    return failures;
}

Result<void> FolderWriter::write(const QString &name, const QByteArray &bytes)
{
    if (Result<void> staged = stage(name, bytes); !staged)
        return staged;
    // Commits files staged earlier as well, so the first failure may be about one of those names.
    const QList<Error> failures = commit();
    if (!failures.isEmpty())
        return failures.first();
    return Result<void>::success();
}

bool writeWholeToFd(int fd, const QByteArray &bytes)
{
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // May take fewer bytes than asked: if 4 of 10 go out, the next round writes the remaining
        // 6. Empty input never gets here and counts as written.
        const ssize_t written = ::write(fd, at, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        at += written;
        left -= written;
    }
    return true;
}

Result<void> writeFileInFolder(const QString &folder, const QString &name, const QByteArray &bytes,
                               ParentFolders parents)
{
    Result<FolderWriter> writer = FolderWriter::open(folder, parents);
    if (!writer)
        return writer.error();
    return writer.value().write(name, bytes);
}
