#pragma once

#include "runner/voice_engine/onnx_runtime_api.h"
#include "runner/voice_engine/private_temp_folder.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>
#include <string>
#include <vector>

// Speech synthesis: one ONNX model run through ONNX Runtime turns phone ids
// and stress values into a 24 kHz waveform and per-id durations, which are
// written as a WAV file into a private temporary folder.
//
// Model inputs are matched by name: "tokens" and "stress" (int64 [1, n]),
// "voice" (int64 [1]), "speed", "pitch_shift" and "pitch_range" (float [1]);
// any other input name makes every synthesis fail. Output 0 is the waveform
// (float), output 1, when present, the durations (int64) in frames of 256
// samples.
//
// Not thread-safe: the engine calls it from its one worker thread only.
class NimbrelTts {
public:
    // The most ids one synthesis takes; the application's longest chunk
    // needs a few hundred.
    static constexpr qsizetype maxIds = 16384;

    NimbrelTts();
    ~NimbrelTts();
    NimbrelTts(const NimbrelTts &) = delete;
    NimbrelTts &operator=(const NimbrelTts &) = delete;

    // The engine channel's "loadTts" and "synth": reply maps as the channel
    // carries them (see engine_values.h for the failure shape). A synthesis
    // reports its whole time (totalMs), the time to the limited waveform
    // (inferMs), both in whole milliseconds, and the model's Run alone
    // (runMs, fractional).
    QVariantMap load(const QString &modelPath);
    QVariantMap synth(const QByteArray &ids, const std::optional<QByteArray> &stress, int32_t voice);

    // Releases the loaded model, then the runtime environment.
    void Close();

    bool isLoaded() const { return m_model != nullptr; }
    // Where the WAV files go; empty until the first synthesis made it.
    QString wavFolder() const { return m_wavFolderPath; }

private:
    QString statusMessage(OrtStatus *status) const; // also releases the status
    // runMs: how long the model's Run alone took, so a caller can tell the
    // model's time from what the engine adds around it.
    QVariantMap run(std::vector<float> &waveform, std::vector<int64_t> &durations, double &runMs);

    OrtApiTable m_api;
    OrtEnv *m_env = nullptr;
    OrtSession *m_model = nullptr;
    OrtAllocator *m_allocator = nullptr;
    OrtMemoryInfo *m_memoryInfo = nullptr;
    std::vector<std::string> m_inputNames;
    // Inputs of the call in progress; the tensors point into them.
    std::vector<int64_t> m_idsBuffer;
    std::vector<int64_t> m_stressBuffer;
    int64_t m_voice = 0;
    float m_speed = 1.0f;
    float m_pitchShift = 0.0f;
    float m_pitchRange = 1.0f;

    PrivateTempFolder m_wavFolder;
    QString m_wavFolderPath;
};
