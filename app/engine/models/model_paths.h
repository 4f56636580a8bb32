#pragma once

#include "app/engine/models/model_status.h"

#include <QString>
#include <QStringList>

// The folder the speech model packs live in, and the paths inside it.
struct ModelPaths {
    QString modelsDir;

    QString asrDir() const { return modelsDir + QStringLiteral("/tolvin"); }
    QString ttsModel() const { return modelsDir + QStringLiteral("/tts/model.onnx"); }
    QString lexicon() const { return modelsDir + QStringLiteral("/phonemizer/lexicon.tsv"); }
    QString llmModel() const { return modelsDir + QStringLiteral("/qwen35/model.gguf"); }

    // Chooses among "models" in the application-support folder, then in the
    // documents folder (this platform has no external storage): the first
    // that already holds a pack, else the first that can be created and
    // listed. Throws ModelsFolderError "没有可读写的模型目录"/"No
    // readable/writable model directory available" when none will do.
    static ModelPaths resolve();
    // The same choice among `baseFolders` + "/models", in order.
    static ModelPaths resolveAmong(const QStringList &baseFolders);

    // What is installed; file-system errors count as missing files and 0 bytes.
    ModelStatus status() const;

    bool operator==(const ModelPaths &) const = default;
};
