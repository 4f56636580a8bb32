#pragma once

#include <QString>

// The offline model packs the user can download, in banner order.
enum class ModelPack { Tts, Asr, Llm };

inline constexpr ModelPack allModelPacks[] = {ModelPack::Tts, ModelPack::Asr, ModelPack::Llm};

// The download server's name of the pack and how it is shown.
struct ModelPackInfo {
    QString id;
    QString titleZh;
    QString titleEn;
    QString descZh;
    QString descEn;
    QString serverPath; // on the download server, from its root
    QString sizeLabel;
    // Where a single-file pack is placed under the models folder; empty for
    // a zip archive.
    QString target;
};

const ModelPackInfo &modelPackInfo(ModelPack pack);
// The pack's title in the interface language.
QString modelPackTitle(ModelPack pack);
