#include "app/sync/transport/http_client.h"

#include "app/common/tr.h"
#include "app/sync/transport/capped_growth.h"
#include "app/sync/transport/request_signing.h"

#include <QLocale>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

HttpClient::HttpClient(std::optional<RequestSigner> signer)
    : m_signer(std::move(signer))
{
    close();
}

HttpClient::~HttpClient() = default;

void HttpClient::close()
{
    m_manager = std::make_unique<QNetworkAccessManager>();
    m_manager->setProxy(QNetworkProxy::NoProxy);
}

namespace {

// Bytes taken from the transport at a time, and what it may buffer ahead of
// the reader: beyond that the peer is held back by TCP.
constexpr qint64 pieceBytes = 256 * 1024;
constexpr qint64 readBufferBytes = 4 * 1024 * 1024;

// An answer's body held whole, within a cap.
class WholeBody : public HttpAnswerSink {
public:
    explicit WholeBody(qint64 cap)
        : m_cap(cap)
    {
    }

    QCoro::Task<> take(QByteArray piece) override
    {
        add(piece);
        co_return;
    }

    void add(const QByteArray &piece)
    {
        if (body.size() + piece.size() > m_cap)
            throw HttpAnswerTooLargeError::over(m_cap);
        makeRoomWithinCap(body, piece.size(), m_cap);
        body += piece;
    }

    QByteArray body;

private:
    qint64 m_cap;
};

// Ends the request when the caller stops waiting for it, however it stops.
struct ReplyOwner {
    QPointer<QNetworkReply> reply;
    ~ReplyOwner()
    {
        if (!reply)
            return;
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }
};

} // namespace

HttpAnswerTooLargeError HttpAnswerTooLargeError::over(qint64 capBytes)
{
    const QString cap = QLocale::c().formattedDataSize(capBytes);
    return HttpAnswerTooLargeError(trPair(u"对方的回答超过 "_s + cap + u"，已停止读取"_s,
                                          u"The peer's answer is larger than "_s + cap + u"; reading stopped"_s));
}

QCoro::Task<HttpResult> HttpClient::send(QByteArray method, QUrl url, QByteArray contentType, QByteArray body,
                                         int stallMs, qint64 maxAnswerBytes)
{
    WholeBody whole(maxAnswerBytes);
    HttpResult answer = co_await stream(std::move(method), std::move(url), std::move(contentType), std::move(body),
                                        stallMs, maxAnswerBytes, whole);
    if (answer.status == 200)
        answer.body = std::move(whole.body);
    co_return answer;
}

QCoro::Task<HttpResult> HttpClient::stream(QByteArray method, QUrl url, QByteArray contentType, QByteArray body,
                                           int stallMs, qint64 maxAnswerBytes, HttpAnswerSink &sink)
{
    QNetworkRequest request(url);
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (m_signer) {
        QString path = url.path(QUrl::FullyEncoded);
        if (!path.startsWith(u'/'))
            path.prepend(u'/');
        const qint64 slot = RequestSigning::timeSlot();
        request.setRawHeader("x-device", m_signer->deviceId.toUtf8());
        request.setRawHeader("x-slot", QByteArray::number(slot));
        request.setRawHeader("x-auth",
                             RequestSigning::authToken(m_signer->secret, QString::fromLatin1(method), path, slot)
                                 .toLatin1());
    }
    // The timers are the context of the connections below, which thus end
    // with this call.
    QTimer stall;
    stall.setSingleShot(true);
    QTimer wake;
    wake.setSingleShot(true);
    bool stalled = false;
    const auto moved = [&stall, stallMs] {
        if (stall.isActive())
            stall.start(stallMs);
    };
    QObject::connect(&stall, &QTimer::timeout, &wake, [&stalled, &wake] {
        stalled = true;
        wake.start(0);
    });
    ReplyOwner owner{m_manager->sendCustomRequest(request, method, body)};
    QNetworkReply *reply = owner.reply.data();
    reply->setReadBufferSize(readBufferBytes);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &stall, moved);
    QObject::connect(reply, &QNetworkReply::readyRead, &wake, [&wake, moved] {
        moved();
        wake.start(0);
    });
    QObject::connect(reply, &QNetworkReply::finished, &wake, [&wake] { wake.start(0); });
    // The head is judged before any of the body is taken. The transport's
    // own thread takes the read buffer's size only once the request is
    // under way there: the size set above may come too early and be lost,
    // and that thread then reads the whole answer ahead of this one. Set
    // again once the head is here, it holds.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &wake, [&wake, reply] {
        reply->setReadBufferSize(readBufferBytes);
        wake.start(0);
    });

    HttpResult result;
    WholeBody refusal(maxAnswerBytes);
    std::optional<int> status;
    stall.start(stallMs);
    for (;;) {
        if (!owner.reply)
            throw AppError(trPair(u"连接已关闭"_s, u"Connection closed"_s));
        if (stalled)
            break;
        if (!status) {
            if (const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute); code.isValid()) {
                status = code.toInt();
                // A declared length beyond the cap is refused before any
                // byte of the body is read. (A compressed answer declares
                // its packed length: what it unpacks to is cut as it
                // streams.)
                const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
                if (declared.isValid() && declared.toLongLong() > maxAnswerBytes)
                    throw HttpAnswerTooLargeError::over(maxAnswerBytes);
            }
        }
        if (reply->bytesAvailable() > 0) {
            if (!status)
                status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray piece = reply->read(pieceBytes);
            if (*status != 200) {
                refusal.add(piece);
                continue;
            }
            // The time the sink takes is this device's, not the peer's.
            stall.stop();
            co_await sink.take(piece);
            if (!owner.reply)
                throw AppError(trPair(u"连接已关闭"_s, u"Connection closed"_s));
            stall.start(stallMs);
            continue;
        }
        if (reply->isFinished())
            break;
        co_await qCoro(&wake, &QTimer::timeout);
    }
    if (stalled)
        throw HttpTimeoutError(trPair(u"请求超时"_s, u"Request timed out"_s));
    const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An error that is no HTTP status (a reset or closed connection, a
    // broken answer) means the body may be cut short: never hand it out.
    const int error = reply->error();
    const bool statusError = (error >= 201 && error <= 299) || (error >= 401 && error <= 499);
    if (!code.isValid() || (error != QNetworkReply::NoError && !statusError))
        throw AppError(reply->errorString());
    result.status = code.toInt();
    if (result.status != 200)
        result.body = std::move(refusal.body);
    co_return result;
}
