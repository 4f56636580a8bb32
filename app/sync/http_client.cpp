/*
 * Sends one request through a QNetworkAccessManager, waits for the whole answer and turns the
 * outcome into an HttpResult or an exception. send() adds the signing headers when there is a
 * signer, then leaves the waiting, the time limit and the size cap to awaitBoundedReply. The
 * manager is the only state that changes after construction.
 */
#include "app/sync/http_client.h"

#include "app/common/bounded_reply.h"
#include "app/common/tr.h"
#include "app/sync/request_signing.h"

#include <QLocale>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

using namespace Qt::StringLiterals;

HttpClient::HttpClient(std::optional<RequestSigner> signer)
    : m_signer(std::move(signer))
{
    close();
}

HttpClient::~HttpClient() = default;

// The constructor relies on this for its first manager. Replies are children of their manager, so
// replacing it also deletes those still in flight.
void HttpClient::close()
{
    m_manager = std::make_unique<QNetworkAccessManager>();
    m_manager->setProxy(QNetworkProxy::NoProxy);
}

QCoro::Task<HttpResult> HttpClient::send(QByteArray method, QUrl url, QByteArray contentType, QByteArray body,
                                         int timeoutMs, qint64 maxAnswerBytes)
{
    QNetworkRequest request(url);
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (m_signer) {
        QString path = url.path(QUrl::FullyEncoded);
        if (!path.startsWith(u'/'))
            path.prepend(u'/');
        // Read once for both headers: a second reading could fall into the next slot, and the
        // token would no longer match x-slot.
        const qint64 slot = RequestSigning::timeSlot();
        request.setRawHeader("x-device", m_signer->deviceId.toUtf8());
        request.setRawHeader("x-slot", QByteArray::number(slot));
        request.setRawHeader("x-auth",
                             RequestSigning::authToken(m_signer->secret, QString::fromLatin1(method), path, slot)
                                 .toLatin1());
    }
    QPointer<QNetworkReply> reply = m_manager->sendCustomRequest(request, method, body);
    BoundedReply answer = co_await awaitBoundedReply(reply, timeoutMs, maxAnswerBytes);
    if (answer.end == BoundedReply::End::Gone)
        throw AppError(trPair(u"连接已关闭"_s, u"Connection closed"_s));
    // Deletion waits for the event loop, so the status and error can still be read below.
    reply->deleteLater();
    if (answer.end == BoundedReply::End::TimedOut)
        throw HttpTimeoutError(trPair(u"请求超时"_s, u"Request timed out"_s));
    if (answer.end == BoundedReply::End::TooLarge) {
        const QString cap = QLocale::c().formattedDataSize(maxAnswerBytes);
        throw HttpAnswerTooLargeError(trPair(u"对方的回答超过 "_s + cap + u"，已停止读取"_s,
                                             u"The peer's answer is larger than "_s + cap + u"; reading stopped"_s));
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An error that is no HTTP status (a reset or closed connection, a
    // broken answer) means the body may be cut short: never hand it out.
    const int error = reply->error();
    // Qt gives errors made from an HTTP status the numbers 201 to 299 (4xx) and 401 to 499 (5xx).
    // A 404 is error 203 and is returned as a result; a reset is error 2 and throws, even after a
    // status of 200.
    const bool statusError = (error >= 201 && error <= 299) || (error >= 401 && error <= 499);
    if (!status.isValid() || (error != QNetworkReply::NoError && !statusError))
        throw AppError(reply->errorString());
    co_return HttpResult{status.toInt(), std::move(answer.body)};
}
