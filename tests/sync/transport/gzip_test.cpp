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

} // namespace
