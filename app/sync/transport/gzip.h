#pragma once

#include <QByteArray>
#include <memory>

struct z_stream_s;

// The gzip form of bytes (zlib's deflate, fastest level); empty when zlib
// fails. A
// body of a megabyte or more is cut into parts compressed side by side on
// up to four threads and joined into one stream, as a single-threaded
// compressor of a multi-megabyte sync answer kept the peer waiting.
QByteArray gzipCompress(const QByteArray &bytes);

// One gzip stream made piece by piece, for a body sent while it is made:
// each piece's bytes come out whole (a sync flush), so the receiver can
// read them before the next piece exists. Fastest level, as above.
class GzipStream {
public:
    GzipStream();
    ~GzipStream();
    Q_DISABLE_COPY_MOVE(GzipStream)

    // False when zlib could not start; then nothing is compressed.
    bool isValid() const { return m_ok; }
    // The compressed form of the next piece; empty when zlib fails.
    QByteArray piece(const QByteArray &bytes);
    // The end of the stream (its last block and trailer).
    QByteArray finish();

private:
    QByteArray deflateSome(const QByteArray &bytes, int flush);

    std::unique_ptr<z_stream_s> m_stream;
    bool m_ok = false;
};
