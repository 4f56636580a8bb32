/*
 * Checks how a recording is prepared for speech recognition and how the answers are put together.
 * Synthetic 16-bit samples go through decode(), which runs the decoder to its end against a
 * FakeRecognizer; the fake keeps what it was sent and replies from a prepared list. The tests then
 * compare the recorded pieces, rates and languages, the joined result or the error message. Cut
 * positions are also checked directly on splitForDecoding, without a recognizer.
 */
#include "app/common/app_error.h"
#include "app/engine/dictation_decoder.h"

#include <QCoro/QCoroTask>
#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr int kRate = 16000;

QByteArray samplesToBytes(const std::vector<qint16> &samples)
{
    return QByteArray(reinterpret_cast<const char *>(samples.data()), qsizetype(samples.size() * 2));
}

// A steady tone (never silent over 20 ms) of `count` samples.
std::vector<qint16> tone(qsizetype count)
{
    std::vector<qint16> samples(static_cast<size_t>(count));
    // The alternating 3000 keeps neighbouring samples apart even where the sine crosses zero, and
    // the peak of 11000 stays within qint16.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = qint16(8000 * std::sin(2 * M_PI * 440.0 * double(i) / kRate) + (i % 2 ? 3000 : -3000));
    return samples;
}

QCoro::Task<QVariantMap> ready(QVariantMap reply)
{
    co_return reply;
}

// Plays the engine: records every piece and answers from a list of replies
// (the last one repeats).
struct FakeRecognizer {
    QList<QByteArray> pieces;
    QList<std::optional<QString>> languages;
    QList<int> rates;
    QList<QVariantMap> replies{QVariantMap{
        {QStringLiteral("ok"), true}, {QStringLiteral("text"), QStringLiteral("x")}, {QStringLiteral("ms"), 1}}};

    TranscribeFunction function()
    {
        // The lambda holds a pointer to this fake, so the fake must outlive the returned function.
        return [this](QByteArray pcm, int rate, std::optional<QString> language) {
            pieces.append(pcm);
            rates.append(rate);
            languages.append(language);
            // The piece is already appended, so size - 1 is its own index: with a single reply,
            // the third piece asks for index 2 and falls back to the last. The list must not be
            // empty, because last() is evaluated on each call.
            return ready(replies.value(pieces.size() - 1, replies.last()));
        };
    }

    QList<qsizetype> pieceSamples() const
    {
        QList<qsizetype> sizes;
        for (const QByteArray &piece : pieces)
            sizes.append(piece.size() / 2);
        return sizes;
    }
};

// Runs the decoder; a thrown AppError comes back as its message.
QString decode(FakeRecognizer &engine, const QByteArray &recording, AsrResult *result,
               std::optional<QString> language = std::nullopt)
{
    // An empty string stands for success; when an AppError is caught, *out keeps its old value.
    const auto run = [](QCoro::Task<AsrResult> task, AsrResult *out) -> QCoro::Task<QString> {
        try {
            *out = co_await task;
        } catch (const AppError &e) {
            co_return e.message();
        }
        co_return QString();
    };
    return QCoro::waitFor(run(transcribePrepared(engine.function(), recording, language), result));
}

TEST(DictationDecoder, PadsShortRecordingsAndSplitsLongOnes)
{
    // At 16000 samples a second, 46400 samples gain 24000 on each side and become 94400. The
    // silent 480000 are cut at 5 s, which leaves 400000, still above 320000, so a second cut after
    // 5 s leaves exactly 320000 for the last piece.
    const struct {
        const char *what;
        qsizetype samples;
        QList<qsizetype> pieces;
    } cases[] = {
        {"empty: three seconds of silence", 0, {48000}},
        {"2.9 s framed by 1.5 s of silence on each side", 46400, {94400}},
        {"exactly 3.0 s is sent as it is", 48000, {48000}},
        {"exactly 20.0 s is one piece", 320000, {320000}},
        {"20.01 s is split", 320160, {80000, 240160}},
        {"30 s of silence: the earliest quiet window wins each time", 480000, {80000, 80000, 320000}},
    };
    for (const auto &c : cases) {
        FakeRecognizer engine;
        AsrResult result;
        EXPECT_EQ(decode(engine, QByteArray(c.samples * 2, '\0'), &result), QString()) << c.what;
        EXPECT_EQ(engine.pieceSamples(), c.pieces) << c.what;
        EXPECT_EQ(engine.rates, QList<int>(c.pieces.size(), kRate)) << c.what;
    }

    // The padding is silence around the untouched recording.
    FakeRecognizer engine;
    AsrResult result;
    const QByteArray recording = samplesToBytes(tone(1000));
    ASSERT_EQ(decode(engine, recording, &result), QString());
    // The 48000 here counts bytes: 24000 samples, or 1.5 s, on each side.
    EXPECT_EQ(engine.pieces.value(0), QByteArray(48000, '\0') + recording + QByteArray(48000, '\0'));
}

TEST(DictationDecoder, CutsAtTheQuietestWindow)
{
    // 30 s of tone with silent gaps at 3 s (too early for a cut) and 12 s,
    // and a softer stretch at 8 s that is quiet but not the quietest.
    std::vector<qint16> samples = tone(480000);
    std::fill(samples.begin() + 48000, samples.begin() + 48320, qint16(0));
    for (size_t i = 128000; i < 128320; ++i)
        samples[i] /= 4;
    std::fill(samples.begin() + 192000, samples.begin() + 192320, qint16(0));
    const std::vector<DecodingSegment> segments = splitForDecoding(samples);
    // The cut falls on the start of the silent window at 12 s, and the 288000 samples left fit in
    // one piece.
    EXPECT_EQ(segments, (std::vector<DecodingSegment>{{0, 192000}, {192000, 480000}}));

    // Every piece but the last stays within 5 to 20 s, and nothing is lost.
    const std::vector<qint16> longTone = tone(kRate * 95);
    const std::vector<DecodingSegment> pieces = splitForDecoding(longTone);
    ASSERT_GT(pieces.size(), 4u);
    qsizetype expectedStart = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].start, expectedStart);
        const qsizetype length = pieces[i].end - pieces[i].start;
        EXPECT_LE(length, 320000);
        if (i + 1 < pieces.size()) {
            EXPECT_GE(length, 80000);
            // This is 20 s less one window of 320 samples, since a cut falls at the start of its
            // window.
            EXPECT_LE(length, 319680);
        }
        expectedStart = pieces[i].end;
    }
    EXPECT_EQ(expectedStart, qsizetype(longTone.size()));
}

TEST(DictationDecoder, JoinsTrimmedTextsAndAddsUpTheTimes)
{
    FakeRecognizer engine;
    // Three replies match the three pieces that 30 s of silence is cut into. The blank second text
    // must not leave a double space, U+FEFF is removed although Qt does not count it as
    // whitespace, and the times add up to 60.7 but come out as 60.
    engine.replies = {
        {{QStringLiteral("ok"), true}, {QStringLiteral("text"), QStringLiteral(" 你好 ")}, {QStringLiteral("ms"), 10}},
        {{QStringLiteral("ok"), true}, {QStringLiteral("text"), QStringLiteral(" \n ")}, {QStringLiteral("ms"), 20}},
        {{QStringLiteral("ok"), true},
         {QStringLiteral("text"), QStringLiteral("world\uFEFF")},
         {QStringLiteral("ms"), 30.7}},
    };
    AsrResult result;
    ASSERT_EQ(decode(engine, QByteArray(480000 * 2, '\0'), &result, QStringLiteral("zh")), QString());
    EXPECT_EQ(result, (AsrResult{QStringLiteral("你好 world"), 60}));
    EXPECT_EQ(engine.languages, (QList<std::optional<QString>>(3, QStringLiteral("zh"))));
}

TEST(DictationDecoder, AFailedPieceFailsTheWholeDictationWithItsMessage)
{
    FakeRecognizer engine;
    engine.replies = {{{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("ASR 未加载")}}};
    AsrResult result;
    EXPECT_EQ(decode(engine, QByteArray(480000 * 2, '\0'), &result), QStringLiteral("ASR 未加载"));
    // The same recording makes three pieces when the replies succeed, so a single recorded piece
    // shows that nothing more is sent after a failure.
    EXPECT_EQ(engine.pieces.size(), 1);
    EXPECT_EQ(engine.languages.value(0), std::nullopt);
}

} // namespace
