/*
 * Converts PCM bytes to float samples, runs them through one short-lived stream and copies the
 * text out before the library's objects are destroyed.
 */
#include "runner/voice_engine/asr_decode.h"

#include "runner/voice_engine/little_endian.h"
#include "runner/voice_engine/speech_library_loader.h"

#include <vector>

std::optional<std::string> decodePcmPiece(const SherpaOnnxApi &sherpa, const SherpaOnnxOfflineRecognizer *recognizer,
                                          std::string_view pcm, int32_t rate, const std::string &language)
{
    const size_t n = pcm.size() / 2;
    std::vector<float> samples(n, 0.0f);
    for (size_t i = 0; i < n; ++i)
        samples[i] = float(readLE16(pcm.data() + 2 * i)) / 32768.0f;
    const SherpaOnnxOfflineStream *stream = sherpa.CreateOfflineStream(recognizer);
    if (!stream)
        return std::nullopt;
    if (!language.empty())
        sherpa.OfflineStreamSetOption(stream, "language", language.c_str());
    sherpa.AcceptWaveformOffline(stream, rate, samples.data(), int32_t(n));
    sherpa.DecodeOfflineStream(recognizer, stream);

    std::string text;
    if (const SherpaOnnxOfflineRecognizerResult *result = sherpa.GetOfflineStreamResult(stream)) {
        // The copy must precede the destroy call below, which frees the result. A null text leaves
        // the string empty, which callers can tell from the nullopt of a missing stream.
        if (result->text)
            text = result->text;
        sherpa.DestroyOfflineRecognizerResult(result);
    }
    sherpa.DestroyOfflineStream(stream);
    return text;
}
