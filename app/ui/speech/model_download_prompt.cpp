/*
 * Asks in a dialog whether to fetch a speech pack and, if the user agrees, hands the pack to the
 * shared downloader. The texts are prepared first, then the coroutine waits for the answer.
 */
#include "app/ui/speech/model_download_prompt.h"

#include "app/common/tr.h"
#include "app/engine/models/model_downloader.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/widgets/screen_guard.h"

#include <QWidget>

namespace {

ConfirmDialogSpec _spec(ModelPack pack)
{
    const QString title = modelPackTitle(pack);
    const QString size = modelPackInfo(pack).sizeLabel;
    ConfirmDialogSpec spec;
    spec.title = trPair(QStringLiteral("尚未下载离线语音模型"), QStringLiteral("Offline voice model not downloaded"));
    spec.body = trPair(
        title + QStringLiteral("（约 ") + size + QStringLiteral("）未安装。\n下载后完全在本机离线运行，不上传录音。"),
        title + QStringLiteral(" (~") + size +
            QStringLiteral(") is not installed.\nRuns completely offline on this device; audio is never uploaded."));
    spec.cancelText = trPair(QStringLiteral("暂不"), QStringLiteral("Not Now"));
    spec.actionText = trPair(QStringLiteral("立即下载"), QStringLiteral("Download Now"));
    spec.filledAction = true;
    return spec;
}

} // namespace

QCoro::Task<> showModelDownloadPrompt(QWidget *context, ModelPack pack)
{
    // Set up before the wait, because the context can go away while the dialog is open; it is
    // tested again before the download starts.
    ScreenGuard screen(context);
    // A named local lives in the coroutine's frame, so it outlasts the wait.
    const ConfirmDialogSpec spec = _spec(pack);
    const bool confirmed = co_await showConfirmDialog(context, spec);
    // The download goes on in the background; the banner shows it.
    if (confirmed && screen)
        ModelDownloader::instance().download(pack);
}
