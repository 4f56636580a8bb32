#pragma once

#include "app/sync/sync_service.h"

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

// What the question about an incoming pairing request says: the device by its
// name (else its address, else its id), the address it comes from ("LAN"
// when unknown) and the four-digit code spaced out, so the user can compare
// it with the other screen.
struct PairConfirmText {
    QString title;
    QString body;
    // The spaced code; empty when the request carries none (no code box).
    QString code;

    static PairConfirmText of(const PairRequest &request);
};

// Asks over host's window whether the device may pair; true only for
// "允许"/"Allow" (declining, Esc or a click beside it answer false). The
// code, when there is one, stands in a box of its own (object name
// "pairConfirmCode").
QCoro::Task<bool> showPairConfirmDialog(QWidget *host, PairRequest request);
