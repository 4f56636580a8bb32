/*
 * Decides which bar the banner shows and words it, from nothing but the arguments, so the same
 * input gives the same choice. chooseModelBannerBar() turns the packs' download states and the
 * host's status into a kind with its pack or missing list, and the banner passes these on to the
 * text function for that kind. Texts are built as Chinese and English pairs through trPair().
 */
#include "app/ui/speech/model_banner_rules.h"

#include "app/common/tr.h"

#include <cmath>

// One loop per kind, not one loop over the packs, so that the kind outranks the pack order. With
// Tts failed and Asr busy, the first loop already returns Downloading for Asr, and the failure
// shows only once Asr is no longer busy.
ModelBannerBar chooseModelBannerBar(const std::function<PackDownloadState(ModelPack)> &stateOf,
                                    const std::optional<ModelStatus> &status, bool dismissed)
{
    for (const ModelPack pack : allModelPacks) {
        if (stateOf(pack).isBusy())
            return {ModelBannerBar::Kind::Downloading, pack, {}};
    }
    for (const ModelPack pack : allModelPacks) {
        if (stateOf(pack).phase == DownloadPhase::Error)
            return {ModelBannerBar::Kind::Failed, pack, {}};
    }
    for (const ModelPack pack : allModelPacks) {
        if (stateOf(pack).unpackingCancelled)
            return {ModelBannerBar::Kind::Cancelled, pack, {}};
    }
    for (const ModelPack pack : allModelPacks) {
        // A pack installed in full has an empty skipped list and falls through to the checks
        // below.
        if (stateOf(pack).phase == DownloadPhase::Done && !stateOf(pack).skipped.isEmpty())
            return {ModelBannerBar::Kind::Skipped, pack, {}};
    }
    // Tested before the missing packs, since a download could not be stored without the folder.
    // The pack given is only a filler for this kind.
    if (status && !dismissed && status->folderProblem)
        return {ModelBannerBar::Kind::FolderProblem, ModelPack::Tts, {}};
    if (status && !dismissed) {
        const QList<ModelPack> missing = missingModelPacks(*status);
        if (!missing.isEmpty())
            return {ModelBannerBar::Kind::Missing, missing.first(), missing};
    }
    // The default bar has kind None, which hides the banner.
    return {};
}

// Tts is listed once even if both its model and its lexicon are missing. No pack other than Tts
// and Asr is ever reported, though the loops above visit all of allModelPacks.
QList<ModelPack> missingModelPacks(const ModelStatus &status)
{
    QList<ModelPack> packs;
    if (!status.ttsReady || !status.lexiconReady)
        packs.append(ModelPack::Tts);
    if (!status.asrReady)
        packs.append(ModelPack::Asr);
    return packs;
}

QString missingPacksText(const QList<ModelPack> &packs)
{
    const bool tts = packs.contains(ModelPack::Tts);
    const bool asr = packs.contains(ModelPack::Asr);
    if (tts && asr)
        return trPair(QStringLiteral("离线语音模型未下载（语音输入 / 朗读）"),
                      QStringLiteral("Offline voice models not downloaded (ASR & TTS)"));
    if (asr)
        return trPair(QStringLiteral("语音识别模型未下载（约 529 MB）"),
                      QStringLiteral("Speech recognition model not downloaded (~529 MB)"));
    // Reached by every list without Asr, even an empty one, so callers must check for emptiness
    // first, as chooseModelBannerBar() does.
    return trPair(QStringLiteral("离线朗读模型未下载（约 21 MB）"), QStringLiteral("Offline TTS model not downloaded (~21 MB)"));
}

QString downloadingPackText(ModelPack pack, const PackDownloadState &state)
{
    const QString title = modelPackTitle(pack);
    // Unpacking shows no figures; any other phase gets the download wording.
    if (state.phase == DownloadPhase::Extracting)
        return trPair(QStringLiteral("正在解压 ") + title + QStringLiteral("…"),
                      QStringLiteral("Extracting ") + title + QStringLiteral("…"));
    QString text = trPair(QStringLiteral("正在下载 "), QStringLiteral("Downloading ")) + title + QStringLiteral(" · ") +
                   state.progressText();
    // Rounded to the nearest whole number: 0.456 gives 46%, and 0.996 already gives 100% shortly
    // before the end.
    if (const std::optional<double> progress = state.progress())
        text += QStringLiteral(" (") + QString::number(std::lround(*progress * 100)) + QStringLiteral("%)");
    return text;
}

QString failedPackText(ModelPack pack, const PackDownloadState &state)
{
    const QString reason = state.errorText.value_or(QString());
    // The folder's text replaces the whole line, title included, because the fault is not the
    // pack's.
    if (state.folderProblem)
        return modelsFolderProblemText(reason);
    const QString title = modelPackTitle(pack);
    QString text = trPair(title + QStringLiteral(" 下载失败"), QStringLiteral("Failed to download ") + title);
    // Without a reason the colon is left out too, so the line does not end in one.
    if (!reason.isEmpty())
        text += trPair(QStringLiteral("："), QStringLiteral(": ")) + reason;
    return text;
}

QString cancelledPackText(ModelPack pack)
{
    const QString title = modelPackTitle(pack);
    return trPair(QStringLiteral("已取消安装 ") + title + QStringLiteral("，没有改动任何文件"),
                  QStringLiteral("Installing ") + title + QStringLiteral(" was cancelled; nothing was changed"));
}

QString skippedEntriesText(ModelPack pack, const PackDownloadState &state)
{
    const QString title = modelPackTitle(pack);
    const qsizetype count = state.skipped.size();
    const QString n = QString::number(count);
    return trPair(title + QStringLiteral(" 已安装，跳过了 ") + n + QStringLiteral(" 个条目"),
                  title + QStringLiteral(" installed; ") + n +
                      (count == 1 ? QStringLiteral(" entry skipped") : QStringLiteral(" entries skipped")));
}

// Gives lines of the form "name (reason)" with no trailing line break, and an empty string when
// nothing was skipped.
QString skippedEntriesDetails(const PackDownloadState &state)
{
    QStringList lines;
    for (const RefusedEntry &entry : state.skipped)
        lines.append(entry.name + trPair(QStringLiteral("（"), QStringLiteral(" (")) + entry.reason +
                     trPair(QStringLiteral("）"), QStringLiteral(")")));
    return lines.join(u'\n');
}

QString modelsFolderProblemText(const QString &reason)
{
    return trPair(QStringLiteral("模型目录不可用："), QStringLiteral("The models folder cannot be used: ")) + reason;
}
