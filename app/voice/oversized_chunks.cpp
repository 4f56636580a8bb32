/*
 * Splits chunks with too many ids by recursion: push() keeps a chunk that is small enough or at
 * the depth limit, or else cuts it at splitPoint() and handles the left half first, which keeps
 * text order.
 */
#include "app/voice/oversized_chunks.h"

#include "app/common/trim_text.h"

namespace {

constexpr int maxIds = 220;
constexpr int minSplitLength = 12;
constexpr int maxDepth = 4;

bool isBreak(QChar c)
{
    return c.unicode() <= 0x20 || c == u',' || c == QChar(0xFF0C) || c == QChar(0x3001);
}

// Searches outward from the middle, the right side first at equal distance. The result is the
// index after the break, so a comma stays with the left half; without a usable break it is the
// middle.
int splitPoint(const QString &text)
{
    const int length = int(text.size());
    const int mid = length / 2;
    for (int i = 0; i < mid; ++i) {
        int point = -1;
        if (mid + i < length && isBreak(text[mid + i]))
            point = mid + i + 1;
        else if (mid - i > 0 && isBreak(text[mid - i]))
            point = mid - i + 1;
        if (point >= 0)
            return point > 0 && point < length ? point : mid;
    }
    return mid;
}

void push(QList<SpeechChunk> &out, const SpeechChunk &chunk, int depth,
          const std::function<int(const QString &)> &idCount)
{
    // idCount comes last, so it is not run on short or fully split text.
    if (depth >= maxDepth || chunk.text.size() <= minSplitLength || idCount(chunk.text) <= maxIds) {
        out.append(chunk);
        return;
    }
    const int point = splitPoint(chunk.text);
    const QString left = trimEnd(chunk.text.left(point));
    const QString tail = chunk.text.mid(point);
    const QString right = trimStart(tail);
    if (!left.isEmpty())
        push(out, {left, chunk.start, chunk.start + int(left.size())}, depth + 1, idCount);
    if (!right.isEmpty()) {
        // Counts the trimmed blanks back in: "abcdefgh, ijklmn" starting at 100 is cut at 9, one
        // blank goes, and the right half spans 110 to 116.
        const int start = chunk.start + point + int(tail.size() - right.size());
        push(out, {right, start, start + int(right.size())}, depth + 1, idCount);
    }
}

} // namespace

QList<SpeechChunk> expandOversizedChunks(const QList<SpeechChunk> &chunks,
                                         const std::function<int(const QString &)> &idCount)
{
    QList<SpeechChunk> out;
    for (const SpeechChunk &chunk : chunks)
        push(out, chunk, 0, idCount);
    return out;
}
