#pragma once

#include <QString>

// The offline model packs the user can download, in banner order.
enum class ModelPack { Tts, Asr, Llm };

// The download server's name of the pack and how it is shown.
struct ModelPackInfo {
    QString id;
    QString titleZh;
    QString titleEn;
    QString sizeLabel;
};

const ModelPackInfo &modelPackInfo(ModelPack pack);
// The pack's title in the interface language.
QString modelPackTitle(ModelPack pack);
