/*
 * Chooses the models folder and reports what is installed in it. resolve() turns the standard
 * locations into base folders, and resolveAmong() goes through them twice, first looking for a
 * pack, then for a folder it can create and list. status() keeps nothing between calls: it reads
 * the disk each time.
 */
#include "app/engine/models/model_paths.h"

#include "app/common/app_error.h"
#include "app/common/tr.h"
#include "app/engine/models/models_folder_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <dirent.h>

namespace {

bool isFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

// One known file of one pack is enough; whether that pack is complete is for status() to say.
bool holdsPack(const QString &candidate)
{
    return isFile(candidate + QStringLiteral("/tolvin/conv_frontend.onnx")) ||
           isFile(candidate + QStringLiteral("/tts/model.onnx")) ||
           isFile(candidate + QStringLiteral("/qwen35/model.gguf"));
}

// Opening the folder and reading one entry proves it can be listed; QDir's
// listings cannot tell an error from an empty folder.
bool canList(const QString &folder)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    ::readdir(dir);
    ::closedir(dir);
    return true;
}

bool createAndList(const QString &candidate)
{
    // mkpath() also succeeds for a folder that already exists, so an empty one from an earlier run
    // is accepted again.
    return QDir().mkpath(candidate) && QFileInfo(candidate).isDir() && canList(candidate);
}

// Adds up the regular files under `folder` without following links; false
// when a folder on the way cannot be listed.
bool addFileSizes(const QString &folder, qint64 *total)
{
    if (!canList(folder))
        return false;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // Tested before isDir(), which follows links: a link to a parent folder would otherwise
        // send the recursion round in circles.
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            if (!addFileSizes(entry.filePath(), total))
                return false;
        } else if (entry.isFile()) {
            *total += entry.size();
        }
    }
    return true;
}

} // namespace

ModelPaths ModelPaths::resolve()
{
    QStringList bases;
    for (const auto location : {QStandardPaths::AppDataLocation, QStandardPaths::DocumentsLocation}) {
        const QString base = QStandardPaths::writableLocation(location);
        if (!base.isEmpty())
            bases.append(base);
    }
    return resolveAmong(bases);
}

ModelPaths ModelPaths::resolveAmong(const QStringList &baseFolders)
{
    QStringList candidates;
    for (const QString &base : baseFolders)
        candidates.append(base + QStringLiteral("/models"));
    // This pass must finish before anything is created. With bases A and B, a pack in B/models
    // wins even if A/models could be made; in a single loop the new empty A/models would hide it.
    for (const QString &candidate : candidates) {
        if (holdsPack(candidate))
            return ModelPaths{candidate};
    }
    for (const QString &candidate : candidates) {
        if (createAndList(candidate))
            return ModelPaths{candidate};
    }
    throw ModelsFolderError(trPair(QStringLiteral("没有可读写的模型目录"),
                                   QStringLiteral("No readable/writable model directory available")));
}

ModelStatus ModelPaths::status() const
{
    ModelStatus status;
    const QString asr = asrDir();
    // addFileSizes() adds as it goes, so a failure halfway leaves a partial sum, which is dropped
    // here.
    if (QFileInfo(asr).isDir() && !addFileSizes(asr, &status.asrBytes))
        status.asrBytes = 0;
    status.asrReady = true;
    for (const char *file : {"conv_frontend.onnx", "encoder.int8.onnx", "decoder.int8.onnx", "tokenizer/vocab.json"}) {
        if (!isFile(asr + QLatin1Char('/') + QLatin1String(file))) {
            status.asrReady = false;
            break;
        }
    }
    const QFileInfo tts(ttsModel());
    status.ttsReady = tts.isFile();
    status.ttsBytes = tts.isFile() ? tts.size() : 0;
    status.lexiconReady = isFile(lexicon());
    return status;
}
