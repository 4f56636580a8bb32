#include "app/sync/transport/http_client.h"

#include "app/common/tr.h"
#include "app/sync/transport/capped_growth.h"
#include "app/sync/transport/gzip.h"
#include "app/sync/transport/http_answer_parser.h"
#include "app/sync/transport/idle_connections.h"
#include "app/sync/transport/request_signing.h"

#include <QLocale>
#include <QNetworkProxy>
#include <QTimer>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

HttpClient::HttpClient(std::optional<RequestSigner> signer)
    : m_idle(std::make_shared<IdleConnections>())
    , m_signer(std::move(signer))
{
}

HttpClient::~HttpClient() = default;

void HttpClient::close()
{
    m_idle->clear();
}

namespace {

// Bytes taken from the socket at a time (and the most of an unpacked body
// handed to the reader at once), and what the socket may hold ahead of the
// reader: beyond that the peer is held back by TCP.
constexpr qint64 pieceBytes = 256 * 1024;
constexpr qint64 readBufferBytes = 4 * 1024 * 1024;

// How the body of an answer is unpacked: not at all, as gzip, or not
// understood (an encoding never asked for).
enum class Packing { Plain, Gzip, Unknown };

Packing _packingOf(const QByteArray &encoding)
{
    if (encoding.isEmpty() || encoding == "identity")
        return Packing::Plain;
    return encoding == "gzip" ? Packing::Gzip : Packing::Unknown;
}

QString _brokenPacking()
{
    return trPair(u"对方的回答压缩数据不完整或已损坏"_s, u"The peer's compressed answer is cut short or damaged"_s);
}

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

// What one request on one connection ends with; none when the connection
// was reused and found closed before any of the answer came (the peer had
// let it go): the request then goes again on a new one.
QCoro::Task<std::optional<HttpResult>> _exchange(PeerSocket socket, bool reused, QString host, quint16 port,
                                                 QByteArray request, int stallMs, qint64 maxAnswerBytes,
                                                 HttpAnswerSink &sink, std::weak_ptr<IdleConnections> idle)
{
    QTcpSocket *peer = socket.get();
    // The timers are the context of the connections below, which thus end
    // with this call (before the socket, declared earlier, goes).
    QTimer stall;
    stall.setSingleShot(true);
    QTimer wake;
    wake.setSingleShot(true);
    bool stalled = false;
    const auto moved = [&stall, &wake, stallMs] {
        if (stall.isActive())
            stall.start(stallMs);
        wake.start(0);
    };
    QObject::connect(&stall, &QTimer::timeout, &wake, [&stalled, &wake] {
        stalled = true;
        wake.start(0);
    });
    QObject::connect(peer, &QTcpSocket::connected, &wake, moved);
    QObject::connect(peer, &QTcpSocket::bytesWritten, &wake, moved);
    QObject::connect(peer, &QTcpSocket::readyRead, &wake, moved);
    QObject::connect(peer, &QTcpSocket::disconnected, &wake, [&wake] { wake.start(0); });
    QObject::connect(peer, &QTcpSocket::errorOccurred, &wake, [&wake] { wake.start(0); });
    if (!reused)
        peer->connectToHost(host, port);

    HttpAnswerParser answer;
    std::optional<GunzipStream> packed;
    WholeBody refusal(maxAnswerBytes);
    bool sent = false;
    bool answered = false;
    bool headJudged = false;
    stall.start(stallMs);
    for (;;) {
        if (stalled)
            throw HttpTimeoutError(trPair(u"请求超时"_s, u"Request timed out"_s));
        if (!sent && peer->state() == QAbstractSocket::ConnectedState) {
            peer->write(request);
            sent = true;
        }
        // Whatever follows the answer is left unread (the connection is
        // then not kept).
        if (answer.isComplete())
            break;
        if (peer->bytesAvailable() > 0) {
            answered = true;
            if (!answer.feed(peer->read(pieceBytes)))
                throw AppError(trPair(u"对方的回答不是有效的 HTTP："_s + answer.error(),
                                      u"The peer's answer is not valid HTTP: "_s + answer.error()));
            if (answer.hasHead() && !headJudged) {
                headJudged = true;
                // A declared length beyond the cap is refused before any
                // byte of the body is taken. (A packed answer declares its
                // packed length: what it unpacks to is cut as it streams.)
                if (answer.declaredLength().value_or(0) > maxAnswerBytes)
                    throw HttpAnswerTooLargeError::over(maxAnswerBytes);
                const Packing packing = _packingOf(answer.contentEncoding());
                if (packing == Packing::Unknown)
                    throw AppError(trPair(u"对方的回答用了无法解读的编码"_s,
                                          u"The peer's answer has an encoding not understood"_s));
                if (packing == Packing::Gzip)
                    packed.emplace();
            }
            QByteArray piece = answer.takeBody();
            if (packed)
                packed->feed(std::exchange(piece, {}));
            // A packed piece goes on in parts of at most a piece unpacked.
            for (;;) {
                if (packed) {
                    std::optional<QByteArray> part = packed->next(pieceBytes);
                    if (!part)
                        throw AppError(_brokenPacking());
                    piece = std::move(*part);
                }
                if (piece.isEmpty())
                    break;
                if (answer.status() != 200) {
                    refusal.add(std::exchange(piece, {}));
                    continue;
                }
                // The time the sink takes is this device's, not the peer's.
                stall.stop();
                co_await sink.take(std::exchange(piece, {}));
                stall.start(stallMs);
            }
            continue;
        }
        if (peer->state() == QAbstractSocket::UnconnectedState) {
            if (reused && !answered)
                co_return std::nullopt;
            // An answer that runs to the connection's end is whole there;
            // any other is cut short and never handed out.
            if (!answered || !answer.feedEnd())
                throw AppError(peer->error() == QAbstractSocket::RemoteHostClosedError || answered
                                   ? trPair(u"对方在回答完之前关闭了连接"_s,
                                            u"The peer closed the connection before its answer was complete"_s)
                                   : peer->errorString());
            break;
        }
        co_await qCoro(&wake, &QTimer::timeout);
    }
    if (packed && !packed->isWhole())
        throw AppError(_brokenPacking());
    HttpResult result;
    result.status = answer.status();
    if (result.status != 200)
        result.body = std::move(refusal.body);
    if (answer.keepsAlive() && peer->state() == QAbstractSocket::ConnectedState && peer->bytesAvailable() == 0) {
        if (const std::shared_ptr<IdleConnections> connections = idle.lock())
            connections->put(host, port, std::move(socket));
    }
    co_return result;
}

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

QByteArray HttpClient::requestBytes(const QByteArray &method, const QUrl &url, const QByteArray &contentType,
                                    const QByteArray &body) const
{
    QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    if (!path.startsWith('/'))
        path.prepend('/');
    QByteArray target = path;
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    const QString host = url.host(QUrl::FullyEncoded);
    const QByteArray authority =
        (host.contains(u':') ? u'[' + host + u']' : host).toLatin1() + ':' + QByteArray::number(url.port(80));
    QByteArray head = method + ' ' + target + " HTTP/1.1\r\nhost: " + authority +
                      "\r\nuser-agent: Tessaline\r\naccept-encoding: gzip\r\nconnection: keep-alive\r\n";
    if (!contentType.isEmpty())
        head += "content-type: " + contentType + "\r\n";
    if (!body.isEmpty() || (method != "GET" && method != "HEAD"))
        head += "content-length: " + QByteArray::number(body.size()) + "\r\n";
    if (m_signer) {
        const qint64 slot = RequestSigning::timeSlot();
        head += "x-device: " + m_signer->deviceId.toUtf8() + "\r\nx-slot: " + QByteArray::number(slot) +
                "\r\nx-auth: " +
                RequestSigning::authToken(m_signer->secret, QString::fromLatin1(method), QString::fromLatin1(path), slot)
                    .toLatin1() +
                "\r\n";
    }
    return head + "\r\n" + body;
}

QCoro::Task<HttpResult> HttpClient::stream(QByteArray method, QUrl url, QByteArray contentType, QByteArray body,
                                           int stallMs, qint64 maxAnswerBytes, HttpAnswerSink &sink)
{
    const QByteArray request = requestBytes(method, url, contentType, body);
    const QString host = url.host();
    const auto port = quint16(url.port(80));
    for (;;) {
        PeerSocket socket = m_idle->take(host, port);
        const bool reused = bool(socket);
        if (!socket) {
            socket.reset(new QTcpSocket);
            // Peers are on the local network: no proxy.
            socket->setProxy(QNetworkProxy::NoProxy);
            socket->setReadBufferSize(readBufferBytes);
        }
        std::optional<HttpResult> result = co_await _exchange(std::move(socket), reused, host, port, request, stallMs,
                                                              maxAnswerBytes, sink, m_idle);
        if (result)
            co_return std::move(*result);
    }
}
