#include "app/sync/gzip.h"

#include <zlib.h>

QByteArray gzipCompress(const QByteArray &bytes)
{
    z_stream stream{};
    // 16 + MAX_WBITS asks zlib for the gzip wrapper instead of zlib's own.
    // The fastest level: answers go to devices on the local network, where
    // a manifest answer of many megabytes compressed harder would take
    // longer to make than to send.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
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
