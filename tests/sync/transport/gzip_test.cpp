#include "app/sync/transport/gzip.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// What a gzip reader makes of packed: one call of zlib's inflate with the
// gzip wrapper, which checks the checksum and the length at the end.
std::optional<QByteArray> gunzip(const QByteArray &packed, qsizetype expected)
{
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    QByteArray out(expected + 16, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    stream.avail_in = uInt(packed.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = inflate(&stream, Z_FINISH);
    const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
    out.resize(qsizetype(stream.total_out));
    inflateEnd(&stream);
    return whole ? std::optional(out) : std::nullopt;
}

QByteArray text(qsizetype size)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < size; ++i)
        bytes += R"({"uuid":"n)" + QByteArray::number(i) + R"(","content":"# Orchard survey )" +
                 QByteArray::number(i * 7) + R"(\nCount blossoms per tree."},)";
    bytes.resize(size);
    return bytes;
}

QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Small bodies in one stream, large ones in parts joined into one: either
// way a gzip reader gets back every byte, with a matching checksum and
// length.
TEST(GzipTest, EveryBodyComesBackWhole)
{
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"a small answer", text(300)},
        {"just under the size for parts", text(1024 * 1024 - 1)},
        {"several parts of text", text(11 * 1024 * 1024 + 3)},
        {"incompressible parts", noise(3 * 1024 * 1024)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray packed = gzipCompress(c.bytes);
        ASSERT_FALSE(packed.isEmpty());
        EXPECT_TRUE(packed.startsWith("\x1f\x8b\x08"));
        const std::optional<QByteArray> unpacked = gunzip(packed, c.bytes.size());
        ASSERT_TRUE(unpacked.has_value());
        EXPECT_TRUE(*unpacked == c.bytes);
    }
    EXPECT_LT(gzipCompress(text(4 * 1024 * 1024)).size(), 1024 * 1024) << "text still shrinks in parts";
}

// What a GunzipStream makes of packed fed in pieces of pieceBytes, read out
// in parts of at most partBytes; none when it fails. Every part is checked
// against the bound.
std::optional<QByteArray> unpackInPieces(const QByteArray &packed, qsizetype pieceBytes, qsizetype partBytes,
                                         bool *whole)
{
    GunzipStream stream;
    QByteArray out;
    for (qsizetype at = 0; at < packed.size(); at += pieceBytes) {
        stream.feed(packed.mid(at, pieceBytes));
        for (;;) {
            const std::optional<QByteArray> part = stream.next(partBytes);
            if (!part)
                return std::nullopt;
            EXPECT_LE(part->size(), partBytes);
            if (part->isEmpty())
                break;
            out += *part;
        }
    }
    *whole = stream.isWhole();
    return out;
}

// A stream read as it arrives gives back every byte whatever the pieces it
// comes in, members joined one after another included, and never more at
// once than asked: 64 MiB of zeros packed into 64 KiB come out a part at a
// time.
TEST(GzipTest, AStreamReadInPiecesComesBackWholeAPartAtATime)
{
    const QByteArray zeros(64 * 1024 * 1024, '\0');
    const struct {
        const char *name;
        QByteArray plain;
        QByteArray packed;
        qsizetype pieceBytes;
    } cases[] = {
        {"text, a byte at a time", text(20000), gzipCompress(text(20000)), 1},
        {"text in parts, odd pieces", text(3 * 1024 * 1024 + 5), gzipCompress(text(3 * 1024 * 1024 + 5)), 65537},
        {"noise, one piece", noise(1024 * 1024), gzipCompress(noise(1024 * 1024)), 1024 * 1024 + 64},
        {"two members", text(5000) + noise(4096), gzipCompress(text(5000)) + gzipCompress(noise(4096)), 333},
        {"zeros", zeros, gzipCompress(zeros), 256 * 1024},
        {"nothing", QByteArray(), QByteArray(), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool whole = false;
        const std::optional<QByteArray> out = unpackInPieces(c.packed, c.pieceBytes, 256 * 1024, &whole);
        ASSERT_TRUE(out.has_value());
        EXPECT_TRUE(*out == c.plain);
        EXPECT_TRUE(whole);
    }
}

// A stream cut short reads as far as it goes and is not whole; one with a
// damaged byte or a wrong checksum fails.
TEST(GzipTest, AStreamCutShortOrDamagedIsNeverTakenAsWhole)
{
    const QByteArray plain = text(200000);
    const QByteArray packed = gzipCompress(plain);
    bool whole = true;
    const std::optional<QByteArray> cut = unpackInPieces(packed.left(packed.size() - 5), 4096, 65536, &whole);
    ASSERT_TRUE(cut.has_value());
    EXPECT_TRUE(plain.startsWith(*cut));
    EXPECT_FALSE(whole);

    for (const qsizetype at : {qsizetype(1), packed.size() / 2, packed.size() - 6}) {
        SCOPED_TRACE(at);
        QByteArray damaged = packed;
        damaged[at] = char(damaged[at] ^ 0x5a);
        whole = true;
        const std::optional<QByteArray> out = unpackInPieces(damaged, 4096, 65536, &whole);
        EXPECT_TRUE(!out || !whole);
    }
}

} // namespace
