#include "app/voice/oversized_chunks.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// Counts 10 ids per code unit, so anything over 22 units is "too long".
int tenPerUnit(const QString &text)
{
    return int(text.size()) * 10;
}

QString describe(const QList<SpeechChunk> &chunks)
{
    QStringList parts;
    for (const SpeechChunk &chunk : chunks)
        parts << u"%1@%2-%3"_s.arg(chunk.text).arg(chunk.start).arg(chunk.end);
    return parts.join(u" | "_s);
}

TEST(OversizedChunks, LongChunksAreHalvedAtTheBreakNearestTheMiddle)
{
    const struct {
        const char16_t *text;
        int start;
        const char16_t *expected;
    } rows[] = {
        // Short enough: unchanged (22 units = 220 ids).
        {u"abcdefghij klmnopqrstu", 5, u"abcdefghij klmnopqrstu@5-27"},
        // Split at the blank nearest the middle, blanks trimmed, offsets kept.
        {u"aaaaaaaaaaaa  bbbbbbbbbbbb", 0, u"aaaaaaaaaaaa@0-12 | bbbbbbbbbbbb@14-26"},
        // Commas (ASCII, full-width, ideographic) break too and stay left.
        {u"一二三四五六七八九十一二，三四五六七八九十一二三四", 10, u"一二三四五六七八九十一二，@10-23 | 三四五六七八九十一二三四@23-35"},
        // No break at all: cut at the middle.
        {u"abcdefghijklmnopqrstuvwxyz", 0, u"abcdefghijklm@0-13 | nopqrstuvwxyz@13-26"},
        // A chunk of 12 units or less is never split, whatever its ids.
        {u"abcdefghijkl", 0, u"abcdefghijkl@0-12"},
    };
    for (const auto &row : rows) {
        const QString text = QString::fromUtf16(row.text);
        const QList<SpeechChunk> out =
            expandOversizedChunks({{text, row.start, row.start + int(text.size())}}, tenPerUnit);
        EXPECT_EQ(describe(out), QString::fromUtf16(row.expected)) << text.toStdString();
    }
}

TEST(OversizedChunks, SplittingStopsFourLevelsDown)
{
    const QString text = QString(400, u'x');
    const QList<SpeechChunk> out = expandOversizedChunks({{text, 0, 400}}, tenPerUnit);
    EXPECT_EQ(out.size(), 16);
    EXPECT_EQ(out.first().start, 0);
    EXPECT_EQ(out.last().end, 400);
    for (int i = 1; i < out.size(); ++i)
        EXPECT_EQ(out[i].start, out[i - 1].end);
}

} // namespace
