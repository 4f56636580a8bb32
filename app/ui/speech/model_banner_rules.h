#pragma once

#include "app/engine/models/model_pack.h"
#include "app/engine/models/model_status.h"
#include "app/engine/models/pack_download_state.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// Which bar the model banner shows, and its texts. Packs are always taken in
// the order tts, asr, llm: a pack downloading or unpacking first, else a
// pack whose download failed, else a pack whose unpacking the user
// cancelled, else a pack installed with entries left out, else (with a known status, not dismissed) a models folder that
// cannot be had, else the packs still missing, else nothing.
struct ModelBannerBar {
    enum class Kind { None, Downloading, Failed, Cancelled, Skipped, FolderProblem, Missing };
    Kind kind = Kind::None;
    ModelPack pack = ModelPack::Tts; // Downloading, Failed, Cancelled and Skipped
    QList<ModelPack> missing{};      // Missing

    friend bool operator==(const ModelBannerBar &, const ModelBannerBar &) = default;
};

ModelBannerBar chooseModelBannerBar(const std::function<PackDownloadState(ModelPack)> &stateOf,
                                    const std::optional<ModelStatus> &status, bool dismissed);

// tts when the synthesis model or its lexicon is missing, then asr when the
// recognition pack is missing.
QList<ModelPack> missingModelPacks(const ModelStatus &status);
// The missing-pack bar's text for a non-empty list.
QString missingPacksText(const QList<ModelPack> &packs);
// "正在下载 <title> · <progress> (<n>%)" while downloading (no percentage
// without a total), "正在解压 <title>…" while unpacking.
QString downloadingPackText(ModelPack pack, const PackDownloadState &state);
// "<title> 下载失败：<reason>"/"Failed to download <title>: <reason>", or,
// when the failure lies with the models folder, the folder's text below.
QString failedPackText(ModelPack pack, const PackDownloadState &state);
// The pack's unpacking was cancelled, and nothing of it was installed.
QString cancelledPackText(ModelPack pack);
// "<title> 已安装，跳过了 N 个条目"/"<title> installed; N entries skipped".
QString skippedEntriesText(ModelPack pack, const PackDownloadState &state);
// Each entry left out with its reason, one a line.
QString skippedEntriesDetails(const PackDownloadState &state);
// No models folder can be had (or written), and why: downloading cannot
// help until it is fixed.
QString modelsFolderProblemText(const QString &reason);
