#include "app/sync/transport/gzip.h"

#include <QtEndian>

#include <algorithm>
#include <thread>
#include <vector>
#include <zlib.h>

namespace {

// The fastest level: answers go to devices on the local network, where a
// manifest answer of many megabytes compressed harder would take longer to
// make than to send.
constexpr int level = Z_BEST_SPEED;
constexpr qsizetype minPartBytes = 512 * 1024;
constexpr int maxParts = 4;

struct Part {
    QByteArray deflated;
    uLong crc = 0;
    bool ok = false;
};

// A part as raw deflate blocks (the caller writes the gzip wrapper). A part but the last ends with a sync flush:
// its blocks end on a byte boundary and none is marked final, so the next
// part's blocks can follow it in one stream. Each part starts without the
// previous part's text as its dictionary, which costs a little of the ratio.
Part _deflatePart(const char *data, qsizetype size, bool last)
{
    Part part;
    part.crc = crc32_z(0, reinterpret_cast<const Bytef *>(data), size_t(size));
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return part;
    // The bound covers a finished stream; a sync flush adds a few bytes.
    part.deflated = QByteArray(qsizetype(deflateBound(&stream, uLong(size)) + 64), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    stream.avail_in = uInt(size);
    stream.next_out = reinterpret_cast<Bytef *>(part.deflated.data());
    stream.avail_out = uInt(part.deflated.size());
    const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    part.ok = last ? result == Z_STREAM_END : (result == Z_OK && stream.avail_in == 0 && stream.avail_out > 0);
    part.deflated.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return part;
}

} // namespace

QByteArray gzipCompress(const QByteArray &bytes)
{
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int parts = int(std::clamp<qsizetype>(bytes.size() / minPartBytes, 1, std::min(maxParts, cores)));
    const qsizetype step = bytes.size() / parts;
    const auto lengthOf = [&](int i) { return i == parts - 1 ? bytes.size() - i * step : step; };
    std::vector<Part> packed(static_cast<size_t>(parts));
    const auto pack = [&](int i) {
        packed[size_t(i)] = _deflatePart(bytes.constData() + i * step, lengthOf(i), i == parts - 1);
    };
    if (parts == 1) {
        pack(0);
    } else {
        std::vector<std::thread> workers;
        for (int i = 0; i < parts; ++i)
            workers.emplace_back(pack, i);
        for (std::thread &worker : workers)
            worker.join();
    }
    if (!std::all_of(packed.cbegin(), packed.cend(), [](const Part &part) { return part.ok; }))
        return {};

    // The gzip header (deflate, no name, no time, fastest level, Unix), the
    // joined blocks, then the checksum and the length of the whole.
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x04\x03", 10);
    uLong crc = packed.front().crc;
    for (int i = 0; i < parts; ++i) {
        out.append(packed[size_t(i)].deflated);
        if (i > 0)
            crc = crc32_combine(crc, packed[size_t(i)].crc, z_off_t(lengthOf(i)));
    }
    const quint32 trailer[2] = {qToLittleEndian(quint32(crc)), qToLittleEndian(quint32(quint64(bytes.size())))};
    out.append(reinterpret_cast<const char *>(trailer), sizeof trailer);
    return out;
}

GzipStream::GzipStream()
    : m_stream(std::make_unique<z_stream>())
{
    // A window of 15 bits plus 16 asks zlib for the gzip wrapper.
    m_ok = deflateInit2(m_stream.get(), level, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

GzipStream::~GzipStream()
{
    if (m_ok)
        deflateEnd(m_stream.get());
}

QByteArray GzipStream::piece(const QByteArray &bytes)
{
    return deflateSome(bytes, Z_SYNC_FLUSH);
}

QByteArray GzipStream::finish()
{
    return deflateSome({}, Z_FINISH);
}

QByteArray GzipStream::deflateSome(const QByteArray &bytes, int flush)
{
    if (!m_ok)
        return {};
    z_stream &stream = *m_stream;
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size())) + 64), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    qsizetype written = 0;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + written);
        stream.avail_out = uInt(out.size() - written);
        const int result = deflate(&stream, flush);
        written = out.size() - qsizetype(stream.avail_out);
        const bool flushed = flush != Z_FINISH && (result == Z_OK || result == Z_BUF_ERROR) &&
                             stream.avail_in == 0 && stream.avail_out > 0;
        if (result == Z_STREAM_END || flushed)
            break;
        if (result != Z_OK && result != Z_BUF_ERROR) {
            m_ok = false;
            return {};
        }
        out.resize(out.size() * 2);
    }
    out.resize(written);
    return out;
}

GunzipStream::GunzipStream()
    : m_stream(std::make_unique<z_stream>())
{
    // A window of 15 bits plus 16 reads the gzip wrapper (and checks its
    // checksum and length).
    m_ok = inflateInit2(m_stream.get(), MAX_WBITS + 16) == Z_OK;
}

GunzipStream::~GunzipStream()
{
    inflateEnd(m_stream.get());
}

void GunzipStream::feed(QByteArray packed)
{
    z_stream &stream = *m_stream;
    m_fed = m_fed || !packed.isEmpty();
    if (stream.avail_in > 0)
        m_packed = m_packed.right(qsizetype(stream.avail_in)) + packed;
    else
        m_packed = std::move(packed);
    stream.next_in = reinterpret_cast<Bytef *>(m_packed.data());
    stream.avail_in = uInt(m_packed.size());
}

std::optional<QByteArray> GunzipStream::next(qsizetype maxBytes)
{
    if (!m_ok)
        return std::nullopt;
    z_stream &stream = *m_stream;
    QByteArray out(maxBytes, Qt::Uninitialized);
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    while (stream.avail_out > 0) {
        if (m_ended) {
            if (stream.avail_in == 0)
                break;
            // Bytes after a member's end begin the next member.
            inflateReset(&stream);
            m_ended = false;
        }
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            m_ended = true;
            continue;
        }
        // Without more input nothing more comes out (output left unwritten
        // waits for the next call, with room).
        if (result == Z_BUF_ERROR || (result == Z_OK && stream.avail_in == 0))
            break;
        if (result != Z_OK) {
            m_ok = false;
            return std::nullopt;
        }
    }
    out.resize(out.size() - qsizetype(stream.avail_out));
    return out;
}

bool GunzipStream::isWhole() const
{
    return m_ok && (!m_fed || (m_ended && m_stream->avail_in == 0));
}
