/*
 * Installs a downloaded pack into the models folder. A zip archive is unpacked into a temporary
 * staging folder inside the models folder, and its top-level items are then renamed into place; a
 * single-file pack needs just the rename. While unpacking, a file already unpacked ahead by the
 * ZipStreamUnpacker is moved into staging if it matches the archive's own record, and is read from
 * the archive otherwise. Failures are thrown, as ModelsFolderError when the folder is at fault and
 * as plain AppError when the pack is; cancelling is no error and ends in a normal return.
 */
#include "app/engine/models/pack_extractor.h"

#include "app/common/app_error.h"
#include "app/common/log_categories.h"
#include "app/common/tr.h"
#include "app/common/zip_handles.h"
#include "app/engine/models/models_folder_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr qint64 bufferBytes = 1 << 20;

[[noreturn]] void fail(const QString &zh, const QString &en)
{
    throw AppError(trPair(zh, en));
}

// ModelsFolderError derives from AppError, so a caller that tells the two apart has to catch this
// one first.
[[noreturn]] void failFolder(const QString &zh, const QString &en)
{
    throw ModelsFolderError(trPair(zh, en));
}

void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        failFolder(QStringLiteral("无法在模型目录中创建文件夹：") + path,
                   QStringLiteral("Cannot create a folder in the models folder: ") + path);
}

[[noreturn]] void failBroken(const QString &name)
{
    fail(QStringLiteral("模型包已损坏：“") + name + QStringLiteral("”在包中既是文件又是文件夹"),
         QStringLiteral("The model pack is broken: \"") + name +
             QStringLiteral("\" is both a file and a folder in it"));
}

// Makes the folders of relative below the staging root. What is in the way
// there came from the pack itself: an entry that is a file where another
// entry needs a folder (or the other way round) is the pack's fault, never
// the models folder's.
void makeStagedFolders(const QString &root, const QString &relative)
{
    // path is what gets checked on disk, name the same place as seen from the pack, for the
    // message. For "tts/voices" the loop checks "tts", then "tts/voices", and the folders are made
    // in one go afterwards.
    QString path = root;
    QString name;
    for (const QString &part : relative.split(u'/', Qt::SkipEmptyParts)) {
        path += part;
        name += part;
        const QFileInfo existing(path);
        if (existing.exists() && !existing.isDir())
            failBroken(name);
        path += u'/';
        name += u'/';
    }
    makeFolder(path);
}

ZipArchive openArchive(const QString &path)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        // The text belongs to the error object, so it is copied into a QString before
        // zip_error_fini() releases it.
        const QString cause = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        fail(QStringLiteral("模型包无法打开：") + cause, QStringLiteral("Cannot open the model pack: ") + cause);
    }
    return ZipArchive(archive);
}

// Copies one entry to destination in blocks. written runs on across all entries of the archive, so
// the size limit holds for the whole pack rather than per file. On cancelling it sets stopped and
// returns, leaving a partial file that goes away with the staging folder.
void writeEntry(zip_t *archive, zip_uint64_t index, const QString &destination, qint64 &written,
                const PackLimits &limits, const std::atomic_bool *cancelled, bool &stopped)
{
    ZipEntry entry(zip_fopen_index(archive, index, 0));
    if (!entry) {
        const QString cause = QString::fromUtf8(zip_strerror(archive));
        fail(QStringLiteral("模型包已损坏：") + cause, QStringLiteral("The model pack is damaged: ") + cause);
    }
    QFile out(destination);
    // Unbuffered, so that a full disk shows up in the result of write() below; buffered data could
    // fail later, when the file closes, where nobody looks.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        failFolder(QStringLiteral("无法写入模型文件：") + out.errorString(),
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
        // Counted before writing: with a limit of 100 and 90 written, a block of 20 makes 110 and
        // throws without reaching the disk. This counts real bytes, whatever size the archive
        // declares.
        written += read;
        if (written > limits.maxBytes)
            fail(QStringLiteral("模型包解压后过大"), QStringLiteral("The model pack unpacks to more than allowed"));
        if (out.write(buffer.constData(), read) != read)
            failFolder(QStringLiteral("无法写入模型文件：") + out.errorString(),
                 QStringLiteral("Cannot write a model file: ") + out.errorString());
    }
}

// Unpacks every entry into staging, leaving out the refused ones. False
// when cancelled.
bool renamePath(const QString &from, const QString &to)
{
    // rename(2) replaces an existing file in one step, where QFile::rename() refuses to; both
    // paths must be on one file system.
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Moves entry index's copy unpacked ahead to destination when it is that
// entry: same name, method, sizes and checksum. False: unpack it here.
bool takeUnpackedAhead(zip_t *archive, zip_uint64_t index, UnpackedAheadMap &ahead, const QString &destination)
{
    if (ahead.isEmpty())
        return false;
    zip_stat_t stat;
    // The raw flag returns the name as the bytes stored in the archive, unconverted, which is the
    // form it is looked up by.
    if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) != 0)
        return false;
    constexpr zip_uint64_t needed = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
    // libzip fills in a field only when its bit in valid is set; comparing an unset one would be
    // meaningless.
    if ((stat.valid & needed) != needed)
        return false;
    const auto found = ahead.constFind(QByteArray(stat.name));
    if (found == ahead.constEnd())
        return false;
    // Copied, because erasing ends the life of the map's element. The record goes before the
    // comparison, so this copy is offered once; a later entry of the same name is unpacked from
    // the archive.
    const UnpackedAhead entry = *found;
    ahead.erase(found);
    return entry.crc == stat.crc && entry.size == qint64(stat.size) && entry.compressedSize == qint64(stat.comp_size)
           && entry.method == stat.comp_method && renamePath(entry.path, destination);
}

// Works in two passes over the archive. The first only reads the directory, collecting refused
// entries and adding up declared sizes; the second writes the rest below staging. Returns false
// when cancelled and throws on a broken pack or a folder error, in both cases leaving staging half
// filled for the caller to discard.
bool unpack(const QString &packId, const QString &archivePath, const QString &staging, const PackLimits &limits,
            const std::atomic_bool *cancelled, QList<RefusedEntry> &refused, UnpackedAheadMap ahead)
{
    ZipArchive archive = openArchive(archivePath);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0 || count > limits.maxEntries)
        fail(QStringLiteral("模型包条目过多"), QStringLiteral("The model pack holds too many entries"));

    // Refuse the whole archive before writing anything when the sizes it
    // declares are too large; note the entries that may not be written.
    qint64 declared = 0;
    // Indexed like the archive, so the second pass skips what the first refused without judging it
    // again.
    QList<bool> writable(count, true);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
            fail(QStringLiteral("模型包已损坏"), QStringLiteral("The model pack is damaged"));
        const QString name = QString::fromUtf8(stat.name).replace(u'\\', u'/');
        std::optional<QString> reason = unsafeEntryReason(name);
        if (!reason && isZipSymlink(archive.get(), zip_uint64_t(i)))
            reason = trPair(QStringLiteral("符号链接"), QStringLiteral("a symbolic link"));
        if (reason) {
            refused.append({name, *reason});
            writable[i] = false;
            continue;
        }
        // An entry that declares no size adds nothing here; the running count in writeEntry()
        // covers it.
        if (stat.valid & ZIP_STAT_SIZE)
            declared += qint64(stat.size);
        if (declared > limits.maxBytes)
            fail(QStringLiteral("模型包解压后过大"), QStringLiteral("The model pack unpacks to more than allowed"));
    }

    // The closing slash makes the startsWith() test below mean "inside this folder": without it,
    // "/m/.staging-ab" would also accept "/m/.staging-abc/x".
    const QString root = QDir::cleanPath(staging) + u'/';
    qint64 written = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        if (!writable[i])
            continue;
        const QString name = QString::fromUtf8(zip_get_name(archive.get(), zip_uint64_t(i), 0));
        const std::optional<QString> mapped = mapPackEntry(packId, name);
        // Entries the pack's layout has no place for are dropped silently; they do not appear in
        // refused.
        if (!mapped)
            continue;
        const QString destination = QDir::cleanPath(root + *mapped);
        if (!destination.startsWith(root))
            fail(QStringLiteral("模型包含有不安全的路径：") + name,
                 QStringLiteral("The model pack holds an unsafe path: ") + name);
        // Asked of mapped, since cleanPath() has removed the closing slash from destination.
        if (mapped->endsWith(u'/')) {
            makeStagedFolders(root, *mapped);
            continue;
        }
        makeStagedFolders(root, QFileInfo(*mapped).path());
        // The opposite clash, a file where a folder is needed, was caught by makeStagedFolders().
        if (QFileInfo(destination).isDir())
            failBroken(*mapped);
        if (cancelled && cancelled->load())
            return false;
        if (takeUnpackedAhead(archive.get(), zip_uint64_t(i), ahead, destination)) {
            zip_stat_t stat;
            zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat);
            // A moved file never went through writeEntry(), so its size is added here to keep the
            // limit true for the whole pack.
            written += qint64(stat.size);
            if (written > limits.maxBytes)
                fail(QStringLiteral("模型包解压后过大"), QStringLiteral("The model pack unpacks to more than allowed"));
            continue;
        }
        bool stopped = false;
        writeEntry(archive.get(), zip_uint64_t(i), destination, written, limits, cancelled, stopped);
        if (stopped)
            return false;
    }
    return true;
}

// Removes path: a folder with everything in it, anything else (a symbolic
// link to a folder too) by unlinking it. Links are never followed.
bool removeWithoutFollowing(const QString &path)
{
    const QFileInfo item(path);
    // isDir() follows links, so without the second test a link to a folder would have the folder's
    // contents deleted.
    if (item.isDir() && !item.isSymLink())
        return QDir(path).removeRecursively();
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}

// Puts staged at destination, replacing what is there by renaming: a file a
// loaded model still reads stays intact under its old inode. A symbolic link
// at destination is replaced itself; what it points at is left alone.
void moveIntoPlace(const QString &staged, const QString &destination, const QString &modelsDir)
{
    const QFileInfo existing(destination);
    QString aside;
    // exists() looks through a link and is false for a dangling one, which still occupies the
    // name.
    if (existing.exists() || existing.isSymLink()) {
        // rename(2) cannot replace a folder that has files in it, so the old item first moves to a
        // fresh name. That name lies in the models folder to stay on the same file system.
        aside = QDir(modelsDir).filePath(QStringLiteral(".replaced-") + QUuid::createUuid().toString(QUuid::Id128));
        if (!renamePath(destination, aside))
            failFolder(QStringLiteral("无法替换旧的模型文件"), QStringLiteral("Cannot replace the old model files"));
    }
    if (!renamePath(staged, destination)) {
        // Tries to give the old files their name back, so that a failed move does not cost the
        // user the installed pack.
        if (!aside.isEmpty())
            renamePath(aside, destination);
        failFolder(QStringLiteral("无法安装模型文件"), QStringLiteral("Cannot install the model files"));
    }
    // The new files are in place by now, so failing to delete the old ones is only logged.
    if (!aside.isEmpty() && !removeWithoutFollowing(aside))
        qCWarning(lcEngine) << "could not remove replaced model files at" << aside;
}

// Makes every folder of `relative` below modelsDir a real folder: a
// symbolic link on the way is removed (what it points at is left alone) and
// a missing folder is created.
void makeRealFolders(const QString &modelsDir, const QString &relative)
{
    // modelsDir itself is taken as it is, even if it is a link; only the parts below it are
    // checked.
    QString path = QDir::cleanPath(modelsDir);
    for (const QString &part : relative.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        path += u'/' + part;
        // Must come before makeFolder(): mkpath() is content with a link to a folder, and the pack
        // would land wherever it points.
        if (QFileInfo(path).isSymLink() && ::unlink(QFile::encodeName(path).constData()) != 0)
            failFolder(QStringLiteral("无法替换模型目录中的链接：") + path,
                       QStringLiteral("Cannot replace a link in the models folder: ") + path);
        makeFolder(path);
    }
}

} // namespace

std::optional<QString> unsafeEntryReason(const QString &name)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    const QString path = QString(name).replace(u'\\', u'/');
    // The drive pattern needs no slash after the colon, so "C:file" is refused as well as
    // "C:\file".
    if (path.startsWith(u'/') || drive.match(path).hasMatch())
        return trPair(QStringLiteral("绝对路径"), QStringLiteral("an absolute path"));
    // Whole path parts are compared: "a/../b" is refused, while "a..b/c" passes.
    if (path.split(u'/').contains(QStringLiteral("..")))
        return trPair(QStringLiteral("指向上级目录（..）"), QStringLiteral("it climbs out through \"..\""));
    return std::nullopt;
}

bool isUnsafeEntryName(const QString &name)
{
    return unsafeEntryReason(name).has_value();
}

// Gives the path below the models folder where an entry belongs, or none if it is to be left out.
// A closing slash survives the mapping, which is how unpack() recognises folder entries.
std::optional<QString> mapPackEntry(const QString &packId, const QString &rawName)
{
    QString name = rawName;
    name.replace(u'\\', u'/');
    if (name.isEmpty() || name.startsWith(QStringLiteral("__MACOSX/")) || isUnsafeEntryName(name))
        return std::nullopt;
    if (name.startsWith(QStringLiteral("./")))
        name = name.mid(2);
    // The entry "./" is empty once its prefix is gone.
    if (name.isEmpty())
        return std::nullopt;
    if (packId == QLatin1String("merrow_v1")) {
        // Both spellings lead to the path ModelPaths::ttsModel() reads. If an archive holds both,
        // the later entry replaces the earlier one in staging.
        if (name == QLatin1String("model.onnx") || name == QLatin1String("tts/model.onnx"))
            return QStringLiteral("tts/model.onnx");
        if (name.startsWith(QStringLiteral("phonemizer/")) || name.startsWith(QStringLiteral("tts/")))
            return name;
        return std::nullopt;
    }
    if (packId == QLatin1String("tolvin_v1"))
        return name.startsWith(QStringLiteral("tolvin/")) ? name : QStringLiteral("tolvin/") + name;
    return name;
}

ArchiveInstall installArchivePack(const QString &packId, const QString &archivePath, const QString &modelsDir,
                                  const PackLimits &limits, const std::atomic_bool *cancelled,
                                  ZipStreamUnpacker *ahead)
{
    // Inside the models folder, so the final moves are renames on one file
    // system. Removed with whatever it still holds.
    if (!QDir().mkpath(modelsDir))
        failFolder(QStringLiteral("无法创建模型目录：") + modelsDir,
                   QStringLiteral("Cannot create the models folder: ") + modelsDir);
    // QTemporaryDir replaces the X's with random characters, so a folder left by an earlier run is
    // not reused, and its destructor clears up on every way out, exceptions included.
    QTemporaryDir staging(QDir(modelsDir).filePath(QStringLiteral(".staging-") + packId + QStringLiteral("-XXXXXX")));
    if (!staging.isValid())
        failFolder(QStringLiteral("无法创建解压目录：") + staging.errorString(),
                   QStringLiteral("Cannot create the unpacking folder: ") + staging.errorString());
    ArchiveInstall result;
    UnpackedAheadMap unpackedAhead = ahead ? ahead->takeEntries() : UnpackedAheadMap();
    if (!unpack(packId, archivePath, staging.path(), limits, cancelled, result.refused, std::move(unpackedAhead)))
        return result;
    // Once the moves begin they all run: a pack is installed whole or not
    // at all.
    if (cancelled && cancelled->load())
        return result;
    // Hidden is needed for names that begin with a dot, which would otherwise stay behind and be
    // deleted with staging.
    const QFileInfoList staged =
        QDir(staging.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Without this, a pack whose entries were all refused would be reported as installed.
    if (staged.isEmpty() && !result.refused.isEmpty()) {
        QStringList named;
        for (const RefusedEntry &entry : std::as_const(result.refused))
            named.append(QStringLiteral("\"") + entry.name + QStringLiteral("\" (") + entry.reason + u')');
        const QString list = named.join(QStringLiteral("; "));
        fail(QStringLiteral("模型包中没有可安装的文件，拒绝了：") + list,
             QStringLiteral("The model pack holds nothing that may be installed; refused: ") + list);
    }
    // Each top-level item replaces its namesake whole: a staged "tts" removes files that only the
    // old "tts" had, while folders the pack does not bring, such as "qwen35", stay untouched.
    for (const QFileInfo &item : staged)
        moveIntoPlace(item.filePath(), QDir(modelsDir).filePath(item.fileName()), modelsDir);
    result.installed = true;
    return result;
}

// downloadedPath has to be on the file system of modelsDir, since rename(2) cannot move a file
// between two. On success the downloaded file no longer exists under its old name.
void installSingleFilePack(const QString &downloadedPath, const QString &modelsDir, const QString &target)
{
    // For "qwen35/model.gguf" this prepares "qwen35"; a target without a folder has the path ".",
    // which is skipped.
    makeRealFolders(modelsDir, QFileInfo(target).path());
    // rename(2) replaces the old file (or a link in its place) in one step.
    if (!renamePath(downloadedPath, QDir(modelsDir).filePath(target)))
        failFolder(QStringLiteral("无法安装模型文件"), QStringLiteral("Cannot install the model files"));
}
