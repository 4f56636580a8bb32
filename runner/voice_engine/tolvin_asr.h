#pragma once

#include "runner/voice_engine/sherpa_onnx_api.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

// The recognizer configuration for a Qwen3-ASR folder, with the texts it
// points to. Not copyable: the configuration points into its own members.
class TolvinAsrConfig {
public:
    TolvinAsrConfig(const QString &folder, int32_t threads);
    TolvinAsrConfig(const TolvinAsrConfig &) = delete;
    TolvinAsrConfig &operator=(const TolvinAsrConfig &) = delete;

    const SherpaOnnxOfflineRecognizerConfig *get() const { return &m_config; }

private:
    QByteArray m_convFrontend;
    QByteArray m_encoder;
    QByteArray m_decoder;
    QByteArray m_tokenizer;
    SherpaOnnxOfflineRecognizerConfig m_config{};
};

// Speech recognition with the "tolvin" pack (a Qwen3-ASR model) through
// sherpa-onnx: one recognizer, built by load and used by every transcribe.
// Not thread-safe: the engine calls it from its one worker thread only.
class TolvinAsr {
public:
    // Decides whether the recognizer may be built in this process; answers
    // an empty text when it may, else the failure message to reply with.
    using BuildCheck = std::function<QString(const QString &folder, int32_t threads)>;

    // The most samples one "transcribe" takes: five minutes at 16 kHz, well
    // above the 20-second pieces the application sends.
    static constexpr qsizetype maxSamples = 16000LL * 60 * 5;

    explicit TolvinAsr(BuildCheck check);
    ~TolvinAsr();
    TolvinAsr(const TolvinAsr &) = delete;
    TolvinAsr &operator=(const TolvinAsr &) = delete;

    // The files a model folder must hold, in the order they are tested.
    static const QStringList &requiredFiles();

    // The engine channel's "loadAsr" and "transcribe": reply maps as the
    // channel carries them.
    QVariantMap load(const QString &folder, int32_t threads);
    QVariantMap transcribe(const QByteArray &pcm, int32_t rate, const QString &language);
    void release();

    const SherpaOnnxOfflineRecognizer *recognizer() const { return m_recognizer; }

private:
    BuildCheck m_check;
    const SherpaOnnxOfflineRecognizer *m_recognizer = nullptr;
};

// The text the recognizer gave, cleaned for the application: trimmed, and a
// leading language tag ("language Chinese", any letter case) removed together
// with the punctuation that joins it to the text.
QString cleanRecognizedText(const QString &raw);
