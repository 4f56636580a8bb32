#include "app/common/bounded_reply.h"

#include <QNetworkRequest>
#include <QTimer>
#include <qcoro/qcorosignal.h>

QCoro::Task<BoundedReply> awaitBoundedReply(QPointer<QNetworkReply> reply, int timeoutMs, qint64 capBytes)
{
    BoundedReply result;
    // The timer is also the context of the connections below, which thus
    // end with this wait.
    QTimer limit;
    limit.setSingleShot(true);
    // Aborting finishes the reply, which would resume this wait inside the
    // handler that aborts: the abort is queued instead.
    const auto stop = [&result, reply](BoundedReply::End end) {
        if (result.end != BoundedReply::End::Finished)
            return;
        result.end = end;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    const auto take = [&result, reply, capBytes, stop] {
        if (!reply || result.end != BoundedReply::End::Finished)
            return;
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > capBytes) {
            stop(BoundedReply::End::TooLarge);
            return;
        }
        result.body += reply->read(capBytes + 1 - result.body.size());
        if (result.body.size() > capBytes)
            stop(BoundedReply::End::TooLarge);
    };
    QObject::connect(&limit, &QTimer::timeout, &limit, [stop] { stop(BoundedReply::End::TimedOut); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &limit, take);
    QObject::connect(reply, &QNetworkReply::readyRead, &limit, take);
    limit.start(timeoutMs);
    if (!reply->isFinished())
        co_await qCoro(reply.data(), &QNetworkReply::finished);
    limit.stop();
    if (!reply) {
        result.end = BoundedReply::End::Gone;
        co_return result;
    }
    take();
    co_return result;
}
