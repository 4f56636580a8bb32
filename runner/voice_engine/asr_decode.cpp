#include "runner/voice_engine/asr_decode.h"

#include "runner/voice_engine/engine_values.h"
#include "runner/voice_engine/inference_libraries.h"

#include <vector>

std::optional<QByteArray> decodePcmPiece(const SherpaOnnxApi &sherpa, const SherpaOnnxOfflineRecognizer *recognizer,
                                         const QByteArray &pcm, int32_t rate, const QByteArray &language)
{
    const qsizetype n = pcm.size() / 2;
    std::vector<float> samples(size_t(n), 0.0f);
    for (qsizetype i = 0; i < n; ++i)
        samples[size_t(i)] = float(readLE16(pcm.constData() + 2 * i)) / 32768.0f;
    const SherpaOnnxOfflineStream *stream = sherpa.CreateOfflineStream(recognizer);
    if (!stream)
        return std::nullopt;
    if (!language.isEmpty())
        sherpa.OfflineStreamSetOption(stream, "language", language.constData());
    sherpa.AcceptWaveformOffline(stream, rate, samples.data(), int32_t(n));
    sherpa.DecodeOfflineStream(recognizer, stream);

    QByteArray text;
    if (const SherpaOnnxOfflineRecognizerResult *result = sherpa.GetOfflineStreamResult(stream)) {
        text = QByteArray(result->text);
        sherpa.DestroyOfflineRecognizerResult(result);
    }
    sherpa.DestroyOfflineStream(stream);
    return text;
}
