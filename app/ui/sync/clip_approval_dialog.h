#pragma once

#include "app/ui/widgets/modal_barrier.h"

#include <QString>
#include <qcoro/qcorotask.h>

// Asks whether the browser extension may have the local clip token. Drawn
// inside the window over a black barrier at 54 % opacity; it names the
// origin that asks, so a caller cannot be approved blindly. Only "允许"/
// "Allow" answers true: "拒绝"/"Deny", a click on the barrier, Esc or the
// window going away answer false.
class ClipApprovalDialog : public ModalBarrier {
    Q_OBJECT
public:
    ClipApprovalDialog(QWidget *window, const QString &origin);
    ~ClipApprovalDialog() override;

    // Closes the dialog with answer (once) and deletes it later.
    void finish(bool answer);

Q_SIGNALS:
    void answered(bool allowed);

private:
    bool m_answered = false;
};

// Shows the dialog over host's window and waits for the answer. An origin
// that is not an extension's own (see extension_origin.h) is refused
// without asking.
QCoro::Task<bool> askClipApproval(QWidget *host, QString origin);
