/*
 * Turns a downloaded pack into files under the models folder. For a zip, unpack() goes through the
 * directory twice, first checking names, links and declared sizes, then writing the mapped entries
 * into a staging folder; installArchivePack() then renames the top-level items into place. A
 * single file needs no staging and is renamed straight to its target. Errors leave through fail(),
 * which throws, so the staging folder is cleared by its destructor on that path as on the others.
 */
#include "app/engine/pack_extractor.h"

#include "app/common/app_error.h"
#include "app/common/zip_handles.h"
#include "app/common/log_categories.h"
#include "app/common/tr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdio>

namespace {

// Also the interval of the cancel check in writeEntry(), which looks at the flag once per buffer.
constexpr qint64 bufferBytes = 1 << 20;

// Marked noreturn so that callers can go on after a failed check without a return of their own.
[[noreturn]] void fail(const QString &zh, const QString &en)
{
    throw AppError(trPair(zh, en));
}

ZipArchive openArchive(const QString &path)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive) {
        zip_error_t error;
        // A failed zip_open leaves no archive to ask, so the text is built from the code. It is
        // copied into a QString before zip_error_fini releases it.
        zip_error_init_with_code(&error, code);
        const QString cause = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        fail(QStringLiteral("模型包无法打开：") + cause, QStringLiteral("Cannot open the model pack: ") + cause);
    }
    return ZipArchive(archive);
}

// written runs on across the entries of one archive, so the byte limit holds for their sum. When
// stopped is set, a partial file remains at destination and is left for the staging folder's
// removal.
void writeEntry(zip_t *archive, zip_uint64_t index, const QString &destination, qint64 &written,
                const PackLimits &limits, const std::atomic_bool *cancelled, bool &stopped)
{
    ZipEntry entry(zip_fopen_index(archive, index, 0));
    if (!entry) {
        const QString cause = QString::fromUtf8(zip_strerror(archive));
        fail(QStringLiteral("模型包已损坏：") + cause, QStringLiteral("The model pack is damaged: ") + cause);
    }
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        fail(QStringLiteral("无法写入模型文件：") + out.errorString(),
             QStringLiteral("Cannot write a model file: ") + out.errorString());
    QByteArray buffer(bufferBytes, Qt::Uninitialized);
    while (true) {
        if (cancelled && cancelled->load()) {
            stopped = true;
            return;
        }
        const zip_int64_t read = zip_fread(entry.get(), buffer.data(), zip_uint64_t(buffer.size()));
        if (read < 0) {
            const QString cause = QString::fromUtf8(zip_file_strerror(entry.get()));
            fail(QStringLiteral("模型包已损坏：") + cause, QStringLiteral("The model pack is damaged: ") + cause);
        }
        if (read == 0)
            break;
        written += read;
        // Counts the bytes really produced, since the sizes summed beforehand can be missing or
        // wrong. The check comes before the write, so the excess never reaches the disk.
        if (written > limits.maxBytes)
            fail(QStringLiteral("模型包解压后过大"), QStringLiteral("The model pack unpacks to more than allowed"));
        if (out.write(buffer.constData(), read) != read)
            fail(QStringLiteral("无法写入模型文件：") + out.errorString(),
                 QStringLiteral("Cannot write a model file: ") + out.errorString());
    }
}

// Unpacks every entry into staging. False when cancelled.
bool unpack(const QString &packId, const QString &archivePath, const QString &staging, const PackLimits &limits,
            const std::atomic_bool *cancelled)
{
    ZipArchive archive = openArchive(archivePath);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0 || count > limits.maxEntries)
        fail(QStringLiteral("模型包条目过多"), QStringLiteral("The model pack holds too many entries"));

    // Refuse the whole archive before writing anything when an entry is
    // unsafe or the sizes it declares are too large.
    qint64 declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            fail(QStringLiteral("模型包已损坏"), QStringLiteral("The model pack is damaged"));
        // Separators are unified before the check, so that "..\a" is judged as "../a", the same
        // form mapPackEntry() works on.
        const QString name = QString::fromUtf8(stat.name).replace(u'\\', u'/');
        if (isUnsafeEntryName(name))
            fail(QStringLiteral("模型包含有不安全的路径：") + name,
                 QStringLiteral("The model pack holds an unsafe path: ") + name);
        if (isZipSymlink(archive.get(), zip_uint64_t(i)))
            fail(QStringLiteral("模型包含有符号链接：") + name,
                 QStringLiteral("The model pack holds a symbolic link: ") + name);
        // An entry without a known size adds nothing here; writeEntry() still counts its bytes.
        if (stat.valid & ZIP_STAT_SIZE)
            declared += qint64(stat.size);
        if (declared > limits.maxBytes)
            fail(QStringLiteral("模型包解压后过大"), QStringLiteral("The model pack unpacks to more than allowed"));
    }

    // The closing slash makes the prefix test below stop at a folder boundary: "/m/.staging-ab/f"
    // does not begin with "/m/.staging-a/".
    const QString root = QDir::cleanPath(staging) + u'/';
    qint64 written = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(archive.get(), zip_uint64_t(i), 0));
        const std::optional<QString> mapped = mapPackEntry(packId, name);
        if (!mapped)
            continue;
        const QString destination = QDir::cleanPath(root + *mapped);
        if (!destination.startsWith(root))
            fail(QStringLiteral("模型包含有不安全的路径：") + name,
                 QStringLiteral("The model pack holds an unsafe path: ") + name);
        // Tested on the mapped name because cleanPath has already dropped the trailing slash from
        // destination.
        if (mapped->endsWith(u'/')) {
            QDir().mkpath(destination);
            continue;
        }
        // An archive may list a file without listing its folder, so parents are made here too. Two
        // names that map to one destination are written in archive order, and the later one
        // truncates the earlier.
        QDir().mkpath(QFileInfo(destination).path());
        bool stopped = false;
        writeEntry(archive.get(), zip_uint64_t(i), destination, written, limits, cancelled, stopped);
        if (stopped)
            return false;
    }
    return true;
}

// Puts staged at destination, replacing what is there by renaming: a file a
// loaded model still reads stays intact under its old inode.
void moveIntoPlace(const QString &staged, const QString &destination, const QString &modelsDir)
{
    const QFileInfo existing(destination);
    QString aside;
    // exists() follows links and is false for a dangling one, hence the second test; without it
    // such a link would not be moved aside.
    if (existing.exists() || existing.isSymLink()) {
        // Kept in the models folder so that setting aside is a rename on one file system; the
        // random id keeps it from meeting an earlier leftover.
        aside = QDir(modelsDir).filePath(QStringLiteral(".replaced-") + QUuid::createUuid().toString(QUuid::Id128));
        if (!QDir().rename(destination, aside))
            fail(QStringLiteral("无法替换旧的模型文件"), QStringLiteral("Cannot replace the old model files"));
    }
    if (!QDir().rename(staged, destination)) {
        // Puts the old files back when the new ones could not take their place; the call still
        // fails.
        if (!aside.isEmpty())
            QDir().rename(aside, destination);
        fail(QStringLiteral("无法安装模型文件"), QStringLiteral("Cannot install the model files"));
    }
    if (aside.isEmpty())
        return;
    const bool removed = QFileInfo(aside).isDir() ? QDir(aside).removeRecursively() : QFile::remove(aside);
    // Only a warning, because the new files are already installed and the leftover does not affect
    // them.
    if (!removed)
        qCWarning(lcEngine) << "could not remove replaced model files at" << aside;
}

} // namespace

// Expects "/" as separator, so callers convert backslashes first. The drive test needs no slash
// after the colon: "C:model" matches as well as "C:/model".
bool isUnsafeEntryName(const QString &name)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    return name.contains(QStringLiteral("..")) || name.startsWith(u'/') || drive.match(name).hasMatch();
}

std::optional<QString> mapPackEntry(const QString &packId, const QString &rawName)
{
    QString name = rawName;
    // Comes first because the later tests look for "/". For "merrow_v1", ".\model.onnx" becomes
    // "./model.onnx", then "model.onnx", and ends as "tts/model.onnx".
    name.replace(u'\\', u'/');
    if (name.isEmpty() || name.startsWith(QStringLiteral("__MACOSX/")) || name.contains(QStringLiteral("..")))
        return std::nullopt;
    if (name.startsWith(QStringLiteral("./")))
        name = name.mid(2);
    // A bare "./" passes the first emptiness test and is empty only now.
    if (name.isEmpty())
        return std::nullopt;
    if (packId == QLatin1String("merrow_v1")) {
        if (name == QLatin1String("model.onnx") || name == QLatin1String("tts/model.onnx"))
            return QStringLiteral("tts/model.onnx");
        if (name.startsWith(QStringLiteral("phonemizer/")) || name.startsWith(QStringLiteral("tts/")))
            return name;
        return std::nullopt;
    }
    // The prefix test keeps the folder from being doubled: "voices/a.bin" becomes
    // "tolvin/voices/a.bin", while "tolvin/a.bin" stays as it is.
    if (packId == QLatin1String("tolvin_v1"))
        return name.startsWith(QStringLiteral("tolvin/")) ? name : QStringLiteral("tolvin/") + name;
    return name;
}

bool installArchivePack(const QString &packId, const QString &archivePath, const QString &modelsDir,
                        const PackLimits &limits, const std::atomic_bool *cancelled)
{
    // Inside the models folder, so the final moves are renames on one file
    // system. Removed with whatever it still holds.
    QDir().mkpath(modelsDir);
    QTemporaryDir staging(QDir(modelsDir).filePath(QStringLiteral(".staging-") + packId + QStringLiteral("-XXXXXX")));
    if (!staging.isValid())
        fail(QStringLiteral("无法创建解压目录：") + staging.errorString(),
             QStringLiteral("Cannot create the unpacking folder: ") + staging.errorString());
    if (!unpack(packId, archivePath, staging.path(), limits, cancelled))
        return false;
    const QDir staged(staging.path());
    // Only top-level items are moved, so a staged "tts" replaces the whole existing "tts",
    // including old files the pack does not hold. Hidden is needed for names with a leading dot,
    // which would otherwise be deleted with the staging folder.
    for (const QFileInfo &item : staged.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (cancelled && cancelled->load())
            return false;
        moveIntoPlace(item.filePath(), QDir(modelsDir).filePath(item.fileName()), modelsDir);
    }
    return true;
}

// The download has to lie on the same file system as the models folder, because rename(2) does not
// cross file systems; the call then throws and the download stays where it was.
void installSingleFilePack(const QString &downloadedPath, const QString &modelsDir, const QString &target)
{
    const QString destination = QDir(modelsDir).filePath(target);
    QDir().mkpath(QFileInfo(destination).path());
    // rename(2) replaces the old file in one step.
    if (::rename(QFile::encodeName(downloadedPath).constData(), QFile::encodeName(destination).constData()) != 0)
        fail(QStringLiteral("无法安装模型文件"), QStringLiteral("Cannot install the model files"));
}
