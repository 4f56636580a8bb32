#pragma once

#include "runner/voice_engine/asr_build_check.h"
#include "runner/voice_engine/sherpa_onnx_api.h"
#include "runner/voice_engine/tolvin_asr_config.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

// Speech recognition with the "tolvin" pack (a Qwen3-ASR model) through
// sherpa-onnx: one recognizer, built by load and used by every transcribe,
// either in this process or in the check helper that built it
// (asr_build_check.h). Not thread-safe: the engine calls it from its one
// worker thread only.
class TolvinAsr {
public:
    // Decides where the recognizer of a set is built, or refuses the set.
    using BuildCheck = std::function<AsrCheckOutcome(const QString &folder, int32_t threads)>;
    // Told about a set whose helper died while serving it.
    using ServingFailed = std::function<void(const QString &folder)>;

    // The most samples one "transcribe" takes: five minutes at 16 kHz, well
    // above the 20-second pieces the application sends.
    static constexpr qsizetype maxSamples = 16000LL * 60 * 5;

    explicit TolvinAsr(BuildCheck check, ServingFailed servingFailed = {});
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
    // The raw text of one piece, nothing when no stream could be made; an
    // error text when the helper died on it.
    std::optional<QByteArray> decode(const QByteArray &pcm, int32_t rate, const QString &language, QString *error);

    BuildCheck m_check;
    ServingFailed m_servingFailed;
    const SherpaOnnxOfflineRecognizer *m_recognizer = nullptr;
    std::unique_ptr<AsrHelperProcess> m_helper;
    QString m_helperFolder;
};

// The text the recognizer gave, cleaned for the application: trimmed, and a
// leading language tag ("language Chinese", any letter case) removed together
// with the punctuation that joins it to the text.
QString cleanRecognizedText(const QString &raw);
