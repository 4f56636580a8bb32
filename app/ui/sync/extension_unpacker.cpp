/*
 * Unpacks a zip held in memory into a folder that it replaces completely. unpack() goes over the
 * entries twice: the first pass checks names and links without touching the disk, the second
 * writes after the old folder has been removed. The helpers turn libzip errors into AppError, and
 * the ZipArchive and ZipEntry handles release their objects when such an exception leaves a
 * function.
 */
#include "app/ui/sync/extension_unpacker.h"

#include "app/common/app_error.h"
#include "app/common/zip_handles.h"
#include "app/engine/models/pack_extractor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

[[noreturn]] void fail(const QString &cause)
{
    throw AppError(cause);
}

ZipArchive openInMemory(const QByteArray &bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // The source reads the caller's bytes, which outlive the archive.
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) {
        // The text belongs to the error object, so it is copied before zip_error_fini() releases
        // it.
        const QString cause = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        fail(cause);
    }
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        // The archive takes over the source only when opening succeeds; on failure it still
        // belongs to this function and has to be freed here.
        zip_source_free(source);
        const QString cause = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        fail(cause);
    }
    zip_error_fini(&error);
    return ZipArchive(archive);
}

QByteArray readEntry(zip_t *archive, zip_uint64_t index, zip_uint64_t size)
{
    ZipEntry entry(zip_fopen_index(archive, index, 0));
    if (!entry)
        fail(QString::fromUtf8(zip_strerror(archive)));
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    zip_uint64_t done = 0;
    // zip_fread() may deliver less than asked for, so reading goes on behind the bytes already
    // received. The buffer starts uninitialised; the final truncate cuts off whatever was not
    // filled.
    while (done < size) {
        const zip_int64_t read = zip_fread(entry.get(), bytes.data() + done, size - done);
        if (read < 0)
            fail(QString::fromUtf8(zip_file_strerror(entry.get())));
        if (read == 0)
            break;
        done += zip_uint64_t(read);
    }
    bytes.truncate(qsizetype(done));
    return bytes;
}

} // namespace

void ExtensionUnpacker::unpack(const QByteArray &zipBytes, const QString &folder)
{
    ZipArchive archive = openInMemory(zipBytes);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0)
        fail(QString::fromUtf8(zip_strerror(archive.get())));
    // Every name is checked before the old folder goes.
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(archive.get(), zip_uint64_t(i), 0);
        if (!raw)
            fail(QString::fromUtf8(zip_strerror(archive.get())));
        // Backslashes count as separators, so "js\main.js" is checked as "js/main.js". The second
        // pass must convert the same way, or it would write names other than those checked.
        const QString name = QString::fromUtf8(raw).replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (name.isEmpty() || isUnsafeEntryName(name))
            fail(QStringLiteral("unsafe entry \"") + name + QStringLiteral("\""));
        if (isZipSymlink(archive.get(), zip_uint64_t(i)))
            fail(QStringLiteral("symbolic link \"") + name + QStringLiteral("\""));
    }

    QDir target(folder);
    if (target.exists() && !target.removeRecursively())
        fail(QStringLiteral("cannot delete ") + folder);
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("cannot create ") + folder);

    // The trailing slash matters for the prefix test below: with "/data/clip/" a path such as
    // "/data/clip2/x" does not match, while with "/data/clip" it would.
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + QLatin1Char('/');
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat) != 0)
            fail(QString::fromUtf8(zip_strerror(archive.get())));
        const QString name = QString::fromUtf8(stat.name).replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString path = QDir::cleanPath(root + name);
        if (!path.startsWith(root))
            fail(QStringLiteral("unsafe entry \"") + name + QStringLiteral("\""));
        if (name.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(path))
                fail(QStringLiteral("cannot create ") + path);
            continue;
        }
        // An archive may list "js/main.js" without an entry for "js/", so the parent folder is
        // created for each file.
        if (!QDir().mkpath(QFileInfo(path).path()))
            fail(QStringLiteral("cannot create ") + QFileInfo(path).path());
        const QByteArray bytes =
            (stat.valid & ZIP_STAT_SIZE) && stat.size > 0 ? readEntry(archive.get(), zip_uint64_t(i), stat.size) : QByteArray();
        QFile file(path);
        // The order counts: each step runs only if the one before succeeded. write() may just fill
        // a buffer, so flush() is what brings out an error such as a full disk.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
            fail(file.errorString() + QStringLiteral(": ") + path);
        file.close();
    }
}
