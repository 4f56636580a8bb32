/*
 * Follows a growing zip from its first local header onwards and writes each stored or deflated
 * entry to a numbered file. Writer calls to grown() and finish() move a shared byte count and flag
 * under one mutex; the worker thread sleeps in _readSome() until they let it go on. The read
 * position, the open file and the map of entries belong to the worker until it is joined, so they
 * need no lock. Whatever ends the loop early keeps the entries already completed. finish() or a
 * stop has to come before takeEntries(), which otherwise waits for a worker still waiting for
 * bytes.
 */
#include "app/engine/models/zip_stream_unpacker.h"

#include <QDir>
#include <QFile>
#include <zlib.h>

namespace {

constexpr qint64 blockBytes = 1 << 20;
constexpr quint32 localHeaderSignature = 0x04034b50;
// The fixed part only; the name and the extra field follow it, with lengths given inside it.
constexpr int localHeaderBytes = 30;
// General purpose flags: encrypted, sizes in a descriptor after the data.
constexpr quint16 encryptedFlag = 0x0001;
constexpr quint16 descriptorFlag = 0x0008;
constexpr int storedMethod = 0;
constexpr int deflatedMethod = 8;

quint16 le16(const unsigned char *at)
{
    return quint16(at[0] | (at[1] << 8));
}

// Widened before shifting, because a top byte of 0x80 or more shifted by 24 would not fit an int.
// The bytes 50 4b 03 04 give 0x04034b50, whatever the host's byte order.
quint32 le32(const unsigned char *at)
{
    return quint32(at[0]) | (quint32(at[1]) << 8) | (quint32(at[2]) << 16) | (quint32(at[3]) << 24);
}

} // namespace

ZipStreamUnpacker::ZipStreamUnpacker(QString archivePath, const QString &folderParent, qint64 maxBytes,
                                     std::shared_ptr<std::atomic_bool> stop)
    : m_archivePath(std::move(archivePath))
    , m_folder(QDir(folderParent).filePath(QStringLiteral(".ahead-XXXXXX")))
    , m_maxBytes(maxBytes)
    , m_stop(std::move(stop))
{
    // Without a folder of its own it does nothing: the pack is then unpacked
    // after the download, as a whole.
    if (m_folder.isValid())
        m_worker = std::thread([this] { _run(); });
}

ZipStreamUnpacker::~ZipStreamUnpacker()
{
    // The flag goes first, or the join could wait on a worker that sleeps for bytes. The thread is
    // not joinable when the folder failed or takeEntries() already joined it.
    _quit();
    if (m_worker.joinable())
        m_worker.join();
}

void ZipStreamUnpacker::_quit()
{
    // Although m_quit is atomic, it is set under the mutex: otherwise the worker could test its
    // condition, miss the change and then sleep through the notification.
    std::lock_guard lock(m_mutex);
    m_quit = true;
    m_arrived.notify_all();
}

void ZipStreamUnpacker::grown(qint64 size)
{
    std::lock_guard lock(m_mutex);
    // A total, not an increment: after grown(1000) and grown(1500), a worker at 1000 may read 500
    // more bytes.
    m_available = size;
    m_arrived.notify_all();
}

void ZipStreamUnpacker::finish()
{
    std::lock_guard lock(m_mutex);
    m_finished = true;
    m_arrived.notify_all();
}

UnpackedAheadMap ZipStreamUnpacker::takeEntries()
{
    if (m_worker.joinable())
        m_worker.join();
    return std::exchange(m_entries, {});
}

bool ZipStreamUnpacker::_stopped() const
{
    return m_quit || (m_stop && m_stop->load());
}

qint64 ZipStreamUnpacker::_readSome(char *into, qint64 max)
{
    qint64 available = 0;
    {
        std::unique_lock lock(m_mutex);
        m_arrived.wait(lock, [&] { return m_available > m_position || m_finished || _stopped(); });
        available = m_available;
    }
    if (_stopped() || available <= m_position)
        return 0;
    // Opened only once bytes are reported, so the archive need not exist when the worker starts.
    if (!m_in->isOpen() && !m_in->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return 0;
    // Capped at the reported size, so bytes the writer has not yet announced are left alone. With
    // 5000 available and the position at 4096, a request for 4096 returns at most 904.
    const qint64 read = m_in->read(into, std::min(max, available - m_position));
    if (read <= 0)
        return 0;
    m_position += read;
    return read;
}

bool ZipStreamUnpacker::_readExact(char *into, qint64 size)
{
    // On false, part of the data may already be consumed, so the caller cannot retry and has to
    // give up.
    while (size > 0) {
        const qint64 read = _readSome(into, size);
        if (read == 0)
            return false;
        into += read;
        size -= read;
    }
    return true;
}

bool ZipStreamUnpacker::_skip(qint64 size)
{
    // Reads instead of seeking, so that it waits for bytes still to arrive and keeps m_position
    // true.
    char buffer[4096];
    while (size > 0) {
        const qint64 read = _readSome(buffer, std::min<qint64>(size, sizeof buffer));
        if (read == 0)
            return false;
        size -= read;
    }
    return true;
}

void ZipStreamUnpacker::_run()
{
    QFile in(m_archivePath);
    m_in = &in;
    QByteArray input(blockBytes, Qt::Uninitialized);
    QByteArray output(blockBytes, Qt::Uninitialized);
    qint64 produced = 0;
    for (int sequence = 0;; ++sequence) {
        unsigned char head[localHeaderBytes];
        if (!_readExact(reinterpret_cast<char *>(head), localHeaderBytes) || le32(head) != localHeaderSignature)
            break; // the central directory, or the end
        const quint16 flags = le16(head + 6);
        const int method = le16(head + 8);
        const quint32 crc = le32(head + 14);
        const quint32 compressed = le32(head + 18);
        const quint32 size = le32(head + 22);
        QByteArray name(le16(head + 26), Qt::Uninitialized);
        if ((flags & (encryptedFlag | descriptorFlag)) || compressed == 0xffffffffu || size == 0xffffffffu)
            break;
        if (!_readExact(name.data(), name.size()) || !_skip(le16(head + 28)))
            break;
        if ((method != storedMethod && method != deflatedMethod) || size == 0 || name.endsWith('/')) {
            // The data still has to be passed over to reach the next header. Such an entry gets no
            // place in the map but uses up a sequence number.
            if (!_skip(compressed))
                break;
            continue;
        }
        // Declared sizes are charged before anything is written, and put() holds the entry to its
        // declared size. With a limit of 100, entries of 60 and 50 stop the work at the second.
        produced += size;
        if (produced > m_maxBytes || (method == storedMethod && compressed != size))
            break;

        const QString path = QDir(m_folder.path()).filePath(QString::number(sequence));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            break;
        z_stream inflater{};
        // Negative window bits select raw deflate, since zip entries carry no zlib header.
        if (method == deflatedMethod && inflateInit2(&inflater, -MAX_WBITS) != Z_OK)
            break;
        quint32 sum = crc32(0, nullptr, 0);
        qint64 remaining = compressed;
        qint64 written = 0;
        // Stored data has no end marker of its own; its length and checksum decide alone.
        bool ended = method == storedMethod;
        bool good = true;
        const auto put = [&](const char *bytes, qint64 count) {
            written += count;
            if (written > size || out.write(bytes, count) != count)
                return false;
            sum = crc32(sum, reinterpret_cast<const Bytef *>(bytes), uInt(count));
            return true;
        };
        while (good && remaining > 0) {
            const qint64 read = _readSome(input.data(), std::min<qint64>(remaining, input.size()));
            if (read == 0) {
                good = false;
                break;
            }
            remaining -= read;
            if (method == storedMethod) {
                good = put(input.constData(), read);
                continue;
            }
            inflater.next_in = reinterpret_cast<Bytef *>(input.data());
            inflater.avail_in = uInt(read);
            // One block of input can inflate to more than one output buffer, so it is fed again
            // until used up or the stream ends.
            while (good && inflater.avail_in > 0 && !ended) {
                inflater.next_out = reinterpret_cast<Bytef *>(output.data());
                inflater.avail_out = uInt(output.size());
                const int status = inflate(&inflater, Z_NO_FLUSH);
                if (status != Z_OK && status != Z_STREAM_END) {
                    good = false;
                    break;
                }
                good = put(output.constData(), output.size() - inflater.avail_out);
                ended = status == Z_STREAM_END;
            }
        }
        if (method == deflatedMethod)
            inflateEnd(&inflater);
        out.close();
        // Only an entry with the declared length and checksum reaches the map. After a failure the
        // position may lie inside an entry, so no further header is looked for.
        if (!good || !ended || written != size || sum != crc) {
            QFile::remove(path);
            break;
        }
        // A repeated name replaces the earlier record; the earlier file stays in the folder under
        // its own number.
        m_entries.insert(name, {path, crc, size, compressed, method});
    }
    m_in = nullptr;
}
