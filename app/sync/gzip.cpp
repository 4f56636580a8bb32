#include "app/sync/gzip.h"

#include <algorithm>
#include <optional>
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

QByteArray _serial(const QByteArray &bytes)
{
    z_stream stream{};
    // 16 + MAX_WBITS asks zlib for the gzip wrapper instead of zlib's own.
    if (deflateInit2(&stream, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size())) + 32), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

struct Part {
    QByteArray deflated;
    uLong crc = 0;
    bool ok = false;
};

// A part as raw deflate blocks. A part but the last ends with a sync flush:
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

void _appendLittleEndian(QByteArray &out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

} // namespace

QByteArray gzipCompress(const QByteArray &bytes)
{
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int parts = int(std::clamp<qsizetype>(bytes.size() / minPartBytes, 1, std::min(maxParts, cores)));
    if (parts == 1)
        return _serial(bytes);

    std::vector<Part> packed(static_cast<size_t>(parts));
    std::vector<std::thread> workers;
    const qsizetype step = bytes.size() / parts;
    for (int i = 0; i < parts; ++i) {
        const qsizetype begin = i * step;
        const qsizetype end = i == parts - 1 ? bytes.size() : begin + step;
        workers.emplace_back([&packed, &bytes, i, begin, end, parts] {
            packed[size_t(i)] = _deflatePart(bytes.constData() + begin, end - begin, i == parts - 1);
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    if (!std::all_of(packed.cbegin(), packed.cend(), [](const Part &part) { return part.ok; }))
        return _serial(bytes);

    // The gzip header (deflate, no name, no time, fastest level, Unix), the
    // joined blocks, then the checksum and the length of the whole.
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x04\x03", 10);
    qsizetype total = out.size() + 8;
    for (const Part &part : packed)
        total += part.deflated.size();
    out.reserve(total);
    uLong crc = packed.front().crc;
    for (size_t i = 0; i < packed.size(); ++i) {
        out.append(packed[i].deflated);
        if (i > 0) {
            const qsizetype length = i == packed.size() - 1 ? bytes.size() - qsizetype(i) * step : step;
            crc = crc32_combine(crc, packed[i].crc, z_off_t(length));
        }
    }
    _appendLittleEndian(out, quint32(crc));
    _appendLittleEndian(out, quint32(quint64(bytes.size()) & 0xffffffffu));
    return out;
}
