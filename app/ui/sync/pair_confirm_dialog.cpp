/*
 * Asks the user about an incoming pairing request. PairConfirmText::of turns the request into
 * finished text without touching a widget, and showPairConfirmDialog moves that text into a
 * ConfirmDialogSpec and passes on the answer it awaits. An empty code runs through both steps and
 * ends as a dialog without a code box.
 */
#include "app/ui/sync/pair_confirm_dialog.h"

#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/theme/display_text.h"
#include "app/ui/sync/pair_address.h"
#include "app/ui/sync/verify_code_label.h"

PairConfirmText PairConfirmText::of(const PairRequest &request)
{
    // Every part comes from the asking device: one line each, no controls.
    QString who = trimText(displayText(request.name));
    // The test runs on the trimmed text, so a name made only of spaces falls back to the address
    // too.
    if (who.isEmpty())
        who = displayText(request.host);
    if (who.isEmpty())
        who = displayText(request.device);
    const QString host =
        request.host.isEmpty() ? trPair(QStringLiteral("局域网"), QStringLiteral("LAN")) : displayText(request.host);
    PairConfirmText text;
    text.title = trPair(QStringLiteral("允许「") + who + QStringLiteral("」连接并同步？"),
                        QStringLiteral("Allow \"") + who + QStringLiteral("\" to pair and sync?"));
    text.body = trPair(QStringLiteral("来自 ") + host + QStringLiteral(" 的设备请求绑定本机。\n允许后双方即可自动双向同步笔记。"),
                       QStringLiteral("A device at ") + host +
                           QStringLiteral(" wants to pair with this device.\nOnce allowed, both devices can sync "
                                          "notes automatically."));
    text.code = spacedCode(request.code);
    return text;
}

QCoro::Task<bool> showPairConfirmDialog(QWidget *host, PairRequest request)
{
    const PairConfirmText text = PairConfirmText::of(request);
    ConfirmDialogSpec spec;
    spec.title = text.title;
    spec.body = text.body;
    spec.actionText = trPair(QStringLiteral("允许"), QStringLiteral("Allow"));
    spec.cancelText = trPair(QStringLiteral("拒绝"), QStringLiteral("Decline"));
    spec.filledAction = true;
    if (!text.code.isEmpty()) {
        // The builder below holds its own copy of the code, so it does not depend on the local
        // text when it is called.
        const QString code = text.code;
        spec.detail = [code] {
            return codeBox(trPair(QStringLiteral("核对码"), QStringLiteral("Verification Code")), code, 18);
        };
    }
    co_return co_await showConfirmDialog(host, std::move(spec));
}
