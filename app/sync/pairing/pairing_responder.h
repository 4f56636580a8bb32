#pragma once

#include "app/sync/transport/http_message.h"

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

class PendingAnswer;
class SyncEngine;

// The answering side of pairing ("/pair/request"): asks the user through
// the engine's confirmation callback, at most one device at a time (its
// repeated requests wait for the same answer, other devices get "busy"),
// with no answer after the time limit counting as no. On yes it trusts the
// device and hands out the pair secret, and the group with its members
// when this device has one.
class PairingResponder {
public:
    explicit PairingResponder(SyncEngine &engine);
    ~PairingResponder();

    QCoro::Task<HttpResponse> onPairRequest(HttpRequest request);
    // Whether a confirmation is waiting for the user.
    bool isConfirming() const { return !m_pending.isNull(); }
    // Requests waiting for the user's answer.
    int waitingRequests() const { return m_waiting; }

private:
    QCoro::Task<HttpResponse> answerAllowed(QString device, QString name, QString host);

    SyncEngine &m_engine;
    QPointer<PendingAnswer> m_pending;
    QString m_pendingDevice;
    int m_waiting = 0;
    quint64 m_asked = 0; // confirmations started, to tell a settled one from its successor
};
