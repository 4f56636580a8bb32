#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QPointer>
#include <qcoro/qcorotask.h>

// How a network reply ended when it was awaited with a time limit and a cap
// on its body.
struct BoundedReply {
    enum class End { Finished, TimedOut, TooLarge, Gone };
    End end = End::Finished;
    // What was read of the body (decompressed); whole only when Finished.
    QByteArray body;
};

// Waits until reply finishes, reading its body as it arrives. The reply is
// aborted when timeoutMs pass (the whole exchange counts, not only silence)
// or when its body, as declared or as read, goes beyond capBytes, so a
// sender cannot make this process hold more. Gone when the reply was
// deleted meanwhile. The caller still owns the reply.
QCoro::Task<BoundedReply> awaitBoundedReply(QPointer<QNetworkReply> reply, int timeoutMs, qint64 capBytes);
