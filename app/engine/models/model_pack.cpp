/*
 * Describes each pack in one fixed record and picks its title for the interface language. The
 * records are function-local statics, built when modelPackInfo() is first called, and callers get
 * a reference to the same object every time, so nothing is copied and the reference stays good
 * while the program runs.
 */
#include "app/engine/models/model_pack.h"

#include "app/common/tr.h"

const ModelPackInfo &modelPackInfo(ModelPack pack)
{
    // The id is spelled out again in mapPackEntry(), which sorts the entries of this pack by it;
    // change both together. The empty last field marks a zip archive.
    static const ModelPackInfo tts{QStringLiteral("merrow_v1"),
                                   QStringLiteral("语音朗读模型"),
                                   QStringLiteral("Text-to-Speech Model"),
                                   QStringLiteral("离线文字转语音（TTS + 中英词音器）"),
                                   QStringLiteral("Offline text-to-speech (TTS + bilingual phonemizer)"),
                                   QStringLiteral("/files/merrow_v1.zip"),
                                   QStringLiteral("21 MB"),
                                   QString()};
    static const ModelPackInfo asr{QStringLiteral("tolvin_v1"),
                                   QStringLiteral("语音识别模型"),
                                   QStringLiteral("Speech Recognition Model"),
                                   QStringLiteral("离线按住说话与边录边转文字（ASR）"),
                                   QStringLiteral("Offline Hold to Speak & voice transcription (ASR)"),
                                   QStringLiteral("/files/tolvin_v1.zip"),
                                   QStringLiteral("529 MB"),
                                   QString()};
    // The one record with a target: "qwen35/model.gguf" is also written out in
    // ModelPaths::llmModel() and holdsPack(), and a different path here would install a file those
    // two do not find.
    static const ModelPackInfo llm{QStringLiteral("qwen35_v1"),
                                   QStringLiteral("智能标签模型"),
                                   QStringLiteral("Auto-Tagging Model"),
                                   QStringLiteral("离线自动识别闪念标签（端侧小模型）"),
                                   QStringLiteral("Offline auto-tagging for thoughts (on-device LLM)"),
                                   QStringLiteral("/files/qwen35_0.8b_q4.gguf"),
                                   QStringLiteral("533 MB"),
                                   QStringLiteral("qwen35/model.gguf")};
    switch (pack) {
    case ModelPack::Tts:
        return tts;
    case ModelPack::Asr:
        return asr;
    case ModelPack::Llm:
        return llm;
    }
    // Reached only by a value outside the enumerators; a reference must still refer to something.
    return tts;
}

QString modelPackTitle(ModelPack pack)
{
    const ModelPackInfo &info = modelPackInfo(pack);
    return trPair(info.titleZh, info.titleEn);
}
