/*
 * Builds a zip archive in memory with libzip. add() only queues names and bytes; finish() replays
 * the queue into a growable buffer, closes the archive so that libzip compresses and writes it,
 * and then reads the buffer back. The queue is left unchanged by finish().
 */
#include "app/export/zip_writer.h"

#include <ctime>
#include <memory>
#include <zip.h>

using namespace Qt::StringLiterals;

namespace {

Error _zipError(zip_error_t *error)
{
    return Error{u"zip"_s, QString::fromUtf8(zip_error_strerror(error))};
}

Error _archiveError(zip_t *archive)
{
    return _zipError(zip_get_error(archive));
}

struct SourceFree {
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};

} // namespace

void ZipWriter::add(const QString &name, QByteArray bytes)
{
    m_entries.append({name, std::move(bytes)});
}

Result<QByteArray> ZipWriter::finish() const
{
    zip_error_t error;
    zip_error_init(&error);
    // The unique_ptr holds our own reference to the buffer, so every return below gives it up.
    std::unique_ptr<zip_source_t, SourceFree> target(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!target)
        return _zipError(&error);
    zip_t *archive = zip_open_from_source(target.get(), ZIP_TRUNCATE, &error);
    if (!archive)
        return _zipError(&error);
    // The archive releases the target when it closes; we still read it then.
    zip_source_keep(target.get());

    const time_t now = std::time(nullptr);
    for (const Entry &entry : m_entries) {
        // The last argument tells libzip not to free these bytes. It reads them only in zip_close,
        // so m_entries must keep them unchanged until then.
        zip_source_t *source = zip_source_buffer(archive, entry.bytes.constData(), zip_uint64_t(entry.bytes.size()), 0);
        const zip_int64_t index = source ? zip_file_add(archive, entry.name.toUtf8().constData(), source,
                                                        ZIP_FL_ENC_UTF_8)
                                         : -1;
        // A source that was not added is still ours to free; once added it belongs to the archive.
        // A name queued twice ends here too, since no overwrite flag is given.
        if (index < 0) {
            const Error failure = _archiveError(archive);
            if (source)
                zip_source_free(source);
            zip_discard(archive);
            return failure;
        }
        if (zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0
            || zip_file_set_mtime(archive, zip_uint64_t(index), now, 0) != 0) {
            // The error is stored in the archive, so it is copied out before the discard.
            const Error failure = _archiveError(archive);
            zip_discard(archive);
            return failure;
        }
    }
    if (zip_close(archive) != 0) {
        const Error failure = _archiveError(archive);
        zip_discard(archive);
        return failure;
    }

    zip_stat_t stat;
    if (zip_source_stat(target.get(), &stat) != 0 || zip_source_open(target.get()) != 0)
        return _zipError(zip_source_error(target.get()));
    QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t read = zip_source_read(target.get(), bytes.data(), stat.size);
    zip_source_close(target.get());
    if (read != zip_int64_t(stat.size))
        return _zipError(zip_source_error(target.get()));
    return bytes;
}
