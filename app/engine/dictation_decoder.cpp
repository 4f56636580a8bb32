/*
 * Turns a recording into text by choosing a padded or unpadded buffer, dividing it into sample
 * ranges and awaiting the recognizer once for each range. The buffer lives in the coroutine's
 * frame, and both the sample view and the ranges refer to it, so it must not change while pieces
 * are being sent. A piece is sent only after the reply to the one before has been accepted.
 */
#include "app/engine/dictation_decoder.h"

#include "app/common/app_error.h"
#include "app/common/trim_text.h"

#include <QtEndian>
#include <cmath>

namespace {

constexpr int kSampleRate = 16000;
constexpr double kPadBelowSeconds = 3.0;
constexpr qsizetype kPadSamples = 24000; // 1.5 s on each side
constexpr qsizetype kMinPiece = 80000;   // 5 s
constexpr qsizetype kMaxPiece = 320000;  // 20 s
constexpr qsizetype kWindow = 320;       // 20 ms
constexpr qsizetype kWindowStep = 160;   // 10 ms

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the recording's bytes are read in place as samples");

std::span<const qint16> samplesOf(const QByteArray &bytes)
{
    // A view that owns nothing, so bytes must outlive it. The division drops an odd last byte.
    return {reinterpret_cast<const qint16 *>(bytes.constData()), size_t(bytes.size() / 2)};
}

QByteArray padded(const QByteArray &recording)
{
    const QByteArray silence(kPadSamples * 2, '\0');
    return silence + recording + silence;
}

// The bytes of one piece. The whole buffer is shared, not copied; a part of
// it is copied, because the piece travels to the engine's thread and must
// not depend on this coroutine's buffer staying alive.
QByteArray pieceBytes(const QByteArray &buffer, const DecodingSegment &segment)
{
    // Ranges count samples and the buffer counts bytes, hence the factor 2. An odd last byte makes
    // this test fail, and the copy below then leaves that byte out.
    if (segment.start == 0 && 2 * segment.end == buffer.size())
        return buffer;
    return QByteArray(buffer.constData() + 2 * segment.start, 2 * (segment.end - segment.start));
}

bool replySucceeded(const QVariantMap &reply)
{
    const QVariant ok = reply.value(QStringLiteral("ok"));
    // Only a real boolean true counts; a number 1 or a text "true" is treated as failure.
    return ok.typeId() == QMetaType::Bool && ok.toBool();
}

qint64 wholeNumber(const QVariant &value)
{
    // Fractions are cut off toward zero, so 12.9 ms counts as 12.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return qint64(std::trunc(value.toDouble()));
    return value.toLongLong();
}

} // namespace

std::vector<DecodingSegment> splitForDecoding(std::span<const qint16> samples)
{
    const auto length = qsizetype(samples.size());
    std::vector<DecodingSegment> segments;
    qsizetype start = 0;
    while (start < length) {
        // A rest of up to 20 s is taken whole, so the last piece may be shorter than 5 s: 336000
        // samples (21 s) are cut between 80000 and 319680, which leaves at least 16320.
        if (length - start <= kMaxPiece) {
            segments.push_back({start, length});
            break;
        }
        const qsizetype limit = start + kMaxPiece;
        qsizetype cut = start + kMinPiece;
        qint64 quietest = -1;
        // Neighbouring windows overlap by half. A cut lies at least kMinPiece after start, so each
        // round of the outer loop makes progress.
        for (qsizetype window = start + kMinPiece; window + kWindow <= limit; window += kWindowStep) {
            qint64 energy = 0;
            // One square can reach 2^30, so a sum over 320 samples needs 64 bits.
            for (qsizetype i = window; i < window + kWindow; ++i)
                energy += qint64(samples[size_t(i)]) * samples[size_t(i)];
            if (quietest < 0 || energy < quietest) {
                quietest = energy;
                cut = window;
            }
        }
        segments.push_back({start, cut});
        start = cut;
    }
    return segments;
}

QCoro::Task<AsrResult> transcribePrepared(TranscribeFunction transcribe, QByteArray recording,
                                          std::optional<QString> language)
{
    const double seconds = double(recording.size() / 2) / kSampleRate;
    // A 2 s recording of 32000 samples grows to 80000, or 5 s. An empty one becomes 3 s of silence
    // and is still sent.
    const QByteArray buffer = seconds < kPadBelowSeconds ? padded(recording) : recording;
    const std::span<const qint16> samples = samplesOf(buffer);
    std::vector<DecodingSegment> segments;
    if (qsizetype(samples.size()) <= kMaxPiece)
        segments.push_back({0, qsizetype(samples.size())});
    else
        segments = splitForDecoding(samples);

    QStringList texts;
    qint64 totalMs = 0;
    for (const DecodingSegment &segment : segments) {
        // No temporaries inside the co_await expression (g++ 12 may destroy
        // them twice).
        QCoro::Task<QVariantMap> call = transcribe(pieceBytes(buffer, segment), kSampleRate, language);
        const QVariantMap reply = co_await std::move(call);
        if (!replySucceeded(reply))
            throw AppError(reply.value(QString::fromUtf8("error")).toString());
        totalMs += wholeNumber(reply.value(QString::fromUtf8("ms")));
        const QString text = trimText(reply.value(QString::fromUtf8("text")).toString());
        if (!text.isEmpty())
            texts.append(text);
    }
    AsrResult result;
    result.text = texts.join(QLatin1Char(' '));
    result.ms = totalMs;
    co_return result;
}
