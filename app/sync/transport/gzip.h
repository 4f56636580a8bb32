#pragma once

#include <QByteArray>
#include <memory>
#include <optional>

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

// A gzip stream read piece by piece as it arrives (members joined one
// after another are read on): what the bytes fed unpack to comes out in
// parts of a size the caller bounds, so a few bytes that unpack to many
// megabytes are never held whole.
class GunzipStream {
public:
    GunzipStream();
    ~GunzipStream();
    Q_DISABLE_COPY_MOVE(GunzipStream)

    // The next packed bytes, read out by next().
    void feed(QByteArray packed);
    // Up to maxBytes more of what the bytes fed so far unpack to; empty
    // once all of it is out; none when the bytes are no gzip stream.
    std::optional<QByteArray> next(qsizetype maxBytes);
    // Whether the bytes fed end where a stream ends (none fed counts as
    // whole): else the stream was cut short.
    bool isWhole() const;

private:
    std::unique_ptr<z_stream_s> m_stream;
    QByteArray m_packed; // what next_in points into
    bool m_ok = false;
    bool m_fed = false;
    bool m_ended = false; // the last member read ended
};
