#pragma once

#include "app/common/app_error.h"

#include <QByteArray>
#include <QNetworkAccessManager>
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
};

// What signs a request: the pair secret and this device's id.
struct RequestSigner {
    QString secret;
    QString deviceId;
};

// A client for the sync service's peers. Each request has one time limit
// for the whole exchange (connecting, sending, the answer to its last byte);
// Qt's own transfer time-out only notices idle transfers. No proxy is used:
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

    // Throws HttpTimeoutError when the limit passes,
    // HttpAnswerTooLargeError when the answer's body (decompressed) goes
    // beyond maxAnswerBytes, AppError with the transport's text when no
    // answer arrives (refused, reset).
    QCoro::Task<HttpResult> send(QByteArray method, QUrl url, QByteArray contentType, QByteArray body,
                                 int timeoutMs, qint64 maxAnswerBytes);
    // Drops open connections; later sends open new ones.
    void close();

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::optional<RequestSigner> m_signer;
};
