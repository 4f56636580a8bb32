#include "runner/voice_engine/asr_check_memory.h"

#include "runner/voice_engine/asr_build_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

namespace {

const QString kSetsKey = QStringLiteral("sets");

// The files beside the helper whose change could change its verdict.
constexpr const char *kJudgeLibraries[] = {"libonnxruntime.so", "libsherpa-onnx-c-api.so"};

// Content is read in pieces of this size, on the stack: pages the thread has
// touched before, where a buffer from the heap, just after a recognizer was
// taken down, can take a page fault for each of its pages (about 10 us each
// on a virtual machine, as much as a small set's hashing). Each piece is
// still in the processor's cache when it is hashed.
constexpr size_t kReadPiece = 64 * 1024;

// A file as the fingerprint sees it, from one stat(2) that follows links:
// a later start waits for the check, and with a small set its system calls
// are much of that wait, so each file costs one.
struct FileStatus {
    qint64 size = -1; // -1 throughout: gone, or a link to nothing
    qint64 modifiedMs = -1;
    // To the nanosecond the file system keeps. It moves with every write,
    // rename or touch, and nobody can set it back.
    qint64 statusChangeNs = -1;
    bool regular = false;

    static FileStatus of(const struct stat &status)
    {
        return {qint64(status.st_size),
                qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000,
                qint64(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec, S_ISREG(status.st_mode)};
    }

    static FileStatus at(const QString &path)
    {
        struct stat status {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? of(status) : FileStatus{};
    }
};

struct SetFile {
    QString path; // in the set's folder
    FileStatus status;
};

// Every file under `folder` (which ends in a slash; `prefix` is its path in
// the set's folder): regular files, pipes, sockets and devices, hidden ones
// too, and links to any of them, known by what they point to; a link to
// nothing counts as gone. Subfolders are listed, links to folders are not
// followed.
void listFiles(const QByteArray &folder, const QString &prefix, QList<SetFile> &files)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat status {};
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN)
            type = ::fstatat(::dirfd(dir), name, &status, AT_SYMLINK_NOFOLLOW) == 0 ? IFTODT(status.st_mode) : DT_REG;
        const QString path = prefix + QFile::decodeName(name);
        if (type == DT_DIR) {
            listFiles(folder + name + '/', path + QLatin1Char('/'), files);
            continue;
        }
        if (::fstatat(::dirfd(dir), name, &status, 0) != 0) {
            files.append({path, {}});
            continue;
        }
        if (!S_ISDIR(status.st_mode))
            files.append({path, FileStatus::of(status)});
    }
    ::closedir(dir);
}

class Fingerprint {
public:
    Fingerprint() { XXH3_128bits_reset(m_state); }
    ~Fingerprint()
    {
        XXH3_freeState(m_state);
        XXH3_freeState(m_content);
    }
    Fingerprint(const Fingerprint &) = delete;
    Fingerprint &operator=(const Fingerprint &) = delete;

    void add(const void *data, size_t size) { XXH3_128bits_update(m_state, data, size); }
    void add(const QByteArray &bytes)
    {
        // The length first, so neighbouring texts cannot run into each other.
        addNumber(bytes.size());
        add(bytes.constData(), size_t(bytes.size()));
    }
    void addNumber(qint64 value) { add(&value, sizeof value); }

    // Path, size and modification time; a missing file counts as such.
    void addIdentity(const QString &path, const FileStatus &status)
    {
        add(path.toUtf8());
        addNumber(status.size);
        addNumber(status.modifiedMs);
    }

    // Reads the file to its end, hashing as it goes. Plain reads: a mapping
    // per file, taken down after, cost a small set more than its reading and
    // hashing, and a large set gained nothing by it.
    bool addContent(const QString &path)
    {
        std::array<char, kReadPiece> piece;
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        XXH3_128bits_reset(m_content);
        ssize_t got = 0;
        while ((got = ::read(fd, piece.data(), piece.size())) != 0) {
            if (got > 0)
                XXH3_128bits_update(m_content, piece.data(), size_t(got));
            else if (errno != EINTR)
                break;
        }
        ::close(fd);
        const XXH128_hash_t hash = XXH3_128bits_digest(m_content);
        add(&hash, sizeof hash);
        return got == 0;
    }

    QByteArray hex() const
    {
        XXH128_canonical_t canonical;
        XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(m_state));
        return QByteArray(reinterpret_cast<const char *>(canonical.digest), sizeof canonical.digest).toHex();
    }

private:
    XXH3_state_t *m_state = XXH3_createState();
    XXH3_state_t *m_content = XXH3_createState();
};

QJsonObject readSets(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    // A damaged file forgets every set: they are checked again, nothing worse.
    return QJsonDocument::fromJson(in.readAll()).object().value(kSetsKey).toObject();
}

QString setKey(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : canonical;
}

} // namespace

AsrCheckMemory::AsrCheckMemory(QString file, QString program)
    : m_file(std::move(file))
    , m_program(std::move(program))
{
}

QString AsrCheckMemory::defaultFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/asr-check.json");
}

std::optional<QByteArray> AsrCheckMemory::fingerprint(const QString &folder, int32_t threads) const
{
    return describe(folder, threads, true);
}

std::optional<QByteArray> AsrCheckMemory::identity(const QString &folder, int32_t threads) const
{
    return describe(folder, threads, false);
}

std::optional<QByteArray> AsrCheckMemory::describe(const QString &folder, int32_t threads, bool contents) const
{
    Fingerprint print;
    print.addNumber(threads);
    print.addIdentity(m_program, FileStatus::at(m_program));
    const QString beside = QFileInfo(m_program).absolutePath() + QLatin1Char('/');
    for (const char *library : kJudgeLibraries) {
        const QString path = beside + QLatin1String(library);
        print.addIdentity(path, FileStatus::at(path));
    }

    // A folder given relative to the working directory is read from there.
    const QString root = QDir(folder).absolutePath() + QLatin1Char('/');
    QList<SetFile> files;
    listFiles(QFile::encodeName(root), QString(), files);
    if (files.isEmpty())
        return std::nullopt;
    std::sort(files.begin(), files.end(), [](const SetFile &a, const SetFile &b) { return a.path < b.path; });
    for (const SetFile &file : files) {
        print.addIdentity(file.path, file.status);
        // The status change time stays out of the remembered fingerprint,
        // which a mere change of owner should not upset.
        if (!contents)
            print.addNumber(file.status.statusChangeNs);
        // A pipe or device is never read: that could block the engine.
        if (contents && file.status.regular && !print.addContent(root + file.path))
            return std::nullopt;
    }
    return print.hex();
}

std::optional<QByteArray> AsrCheckMemory::remembered(const QString &folder) const
{
    const QJsonValue verdict = readSets(m_file).value(setKey(folder));
    return verdict.isString() ? std::optional<QByteArray>(verdict.toString().toLatin1()) : std::nullopt;
}

namespace {

// Written beside and renamed over, so a reader never sees half of the file.
// A verdict that a set builds only spares a check: lost in a crash of the
// system, the set is checked again, nothing worse. So the first load does not
// wait for the disk to take it (a sync on a busy disk costs it up to tens of
// milliseconds). A forgotten verdict is what keeps a set that failed out of
// the program's own process, and waits for the disk.
void writeSets(const QString &file, const QJsonObject &sets, bool waitForDisk)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QTemporaryFile out(file + QStringLiteral(".XXXXXX"));
    if (!out.open())
        return;
    const QByteArray bytes = QJsonDocument(QJsonObject{{kSetsKey, sets}}).toJson(QJsonDocument::Compact);
    if (out.write(bytes) != bytes.size() || !out.flush() || (waitForDisk && ::fsync(out.handle()) != 0))
        return;
    if (::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(file).constData()) == 0)
        out.setAutoRemove(false);
}

} // namespace

void AsrCheckMemory::rememberBuilds(const QString &folder, const QByteArray &fingerprint) const
{
    QJsonObject sets = readSets(m_file);
    sets.insert(setKey(folder), QString::fromLatin1(fingerprint));
    writeSets(m_file, sets, false);
}

void AsrCheckMemory::forget(const QString &folder) const
{
    QJsonObject sets = readSets(m_file);
    if (sets.contains(setKey(folder))) {
        sets.remove(setKey(folder));
        writeSets(m_file, sets, true);
    }
}

AsrCheckOutcome checkAsrBuildsOnce(const AsrCheckMemory &memory, const QString &program, const QString &folder,
                                   int32_t threads)
{
    // A remembered set is known by its fingerprint alone.
    if (const std::optional<QByteArray> remembered = memory.remembered(folder)) {
        if (memory.fingerprint(folder, threads) == remembered)
            return {};
    }
    // Any write to the set while the helper reads it changes its identity: a
    // set whose identity held over the whole load is the set the helper
    // built, and its fingerprint, taken within that time, may be remembered.
    const std::optional<QByteArray> unchanged = memory.identity(folder, threads);
    AsrCheckOutcome outcome;
    outcome.helper = AsrHelperProcess::launch(program, folder, threads, &outcome.refusal);
    if (!outcome.helper)
        return outcome;
    // The set is hashed while the helper builds it, not before.
    const std::optional<QByteArray> fingerprint = memory.fingerprint(folder, threads);
    if (!outcome.helper->waitUntilBuilt(&outcome.refusal)) {
        outcome.helper.reset();
        return outcome;
    }
    if (fingerprint && unchanged) {
        // Taken after the answer, the identity covers a longer time than the
        // load: a set written to in between is only checked again.
        outcome.rememberVerdict = [memory, folder, threads, unchanged, fingerprint] {
            if (memory.identity(folder, threads) == unchanged)
                memory.rememberBuilds(folder, *fingerprint);
        };
    }
    return outcome;
}
