#pragma once

#include "app/common/app_error.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// An HTTP answer: its status and whole body (already decompressed).
struct HttpResult {
    int status = 0;
    QByteArray body;
};

// No answer came within the request's time limit.
class HttpTimeoutError : public AppError {
public:
    using AppError::AppError;
};

// The answer went beyond the cap the request allowed; reading stopped there.
class HttpAnswerTooLargeError : public AppError {
public:
    using AppError::AppError;
    // The error for an answer (or a part of one read whole) beyond cap bytes.
    static HttpAnswerTooLargeError over(qint64 capBytes);
};

// Takes an answer's body piece by piece as it arrives, for answers too large
// to hold whole.
class HttpAnswerSink {
public:
    virtual ~HttpAnswerSink() = default;
    // Nothing more is read from the peer while a piece is being taken
    // (beyond what the transport buffers), and its time does not count as
    // the peer's. A failure ends the request and reaches its caller.
    virtual QCoro::Task<> take(QByteArray piece) = 0;
};

class IdleConnections;

// What signs a request: the pair secret and this device's id.
struct RequestSigner {
    QString secret;
    QString deviceId;
};

// A client for the sync service's peers, speaking HTTP/1.1 over connections
// of its own, kept open between requests. The answer is read from the
// socket only as fast as the reader takes it (a few megabytes wait in front
// of it at most; beyond that TCP holds the peer back), and is unpacked
// here: the client asks for gzip. A request's time limit measures
// progress, not the whole exchange: it fails when no byte went out or came
// in for that long (connecting, sending, waiting for and reading the
// answer), so a large transfer that keeps moving never times out while a
// peer that stalls is given up on. No proxy is used:
// peers are on the local network. With a signer, every request carries
// x-device, x-slot and x-auth over the method and the path exactly as it
// goes on the wire. An answer is read only up to the cap each request sets,
// so a peer cannot make this device hold more than the route carries.
class HttpClient {
public:
    // The cap for answers that carry no rows or files: "/hello", pairing,
    // group notices, a media upload's acknowledgement.
    static constexpr qint64 smallAnswerBytes = 1024 * 1024;

    explicit HttpClient(std::optional<RequestSigner> signer = std::nullopt);
    ~HttpClient();
    Q_DISABLE_COPY_MOVE(HttpClient)

    // Throws HttpTimeoutError when nothing moved for stallMs,
    // HttpAnswerTooLargeError when the answer's body (decompressed) goes
    // beyond maxAnswerBytes, or declares a length beyond it (then before
    // any of the body is read), AppError with the transport's text when no
    // whole answer arrives (refused, reset).
    QCoro::Task<HttpResult> send(QByteArray method, QUrl url, QByteArray contentType, QByteArray body, int stallMs,
                                 qint64 maxAnswerBytes);
    // The same, but the body of a 200 answer goes to sink as it arrives
    // and is not in the result (the sink bounds what it holds of it; a
    // declared length beyond maxAnswerBytes is still refused); any other
    // answer's body is read whole, within maxAnswerBytes. A sink's failure
    // ends the request with it.
    QCoro::Task<HttpResult> stream(QByteArray method, QUrl url, QByteArray contentType, QByteArray body, int stallMs,
                                   qint64 maxAnswerBytes, HttpAnswerSink &sink);
    // Drops open connections; later sends open new ones.
    void close();

private:
    QByteArray requestBytes(const QByteArray &method, const QUrl &url, const QByteArray &contentType,
                            const QByteArray &body) const;

    // Shared with requests under way, which put their connection back only
    // while the client lives.
    std::shared_ptr<IdleConnections> m_idle;
    std::optional<RequestSigner> m_signer;
};
