/*
 * Holds the fixed facts about each offline model pack and picks its title by language.
 */
#include "app/engine/model_pack.h"

#include "app/common/tr.h"

const ModelPackInfo &modelPackInfo(ModelPack pack)
{
    // Built on the first call and kept until exit, so callers may hold the returned reference, as
    // ModelDownloader does across its waits.
    static const ModelPackInfo tts{QStringLiteral("merrow_v1"), QStringLiteral("语音朗读模型"),
                                   QStringLiteral("Text-to-Speech Model"), QStringLiteral("21 MB")};
    static const ModelPackInfo asr{QStringLiteral("tolvin_v1"), QStringLiteral("语音识别模型"),
                                   QStringLiteral("Speech Recognition Model"), QStringLiteral("529 MB")};
    static const ModelPackInfo llm{QStringLiteral("qwen35_v1"), QStringLiteral("智能标签模型"),
                                   QStringLiteral("Auto-Tagging Model"), QStringLiteral("533 MB")};
    switch (pack) {
    case ModelPack::Tts:
        return tts;
    case ModelPack::Asr:
        return asr;
    case ModelPack::Llm:
        return llm;
    }
    // Reached just for a value outside the enumerators.
    return tts;
}

QString modelPackTitle(ModelPack pack)
{
    const ModelPackInfo &info = modelPackInfo(pack);
    return trPair(info.titleZh, info.titleEn);
}
