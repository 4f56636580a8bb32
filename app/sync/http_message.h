#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// One request as the HTTP service hands it to its handlers.
struct HttpRequest {
    QByteArray method;             // upper case, as sent ("GET", "POST")
    QByteArray path;               // percent-encoded as received, no query
    QHash<QByteArray, QByteArray> headers; // names in lower case; a repeated header keeps its last value
    QString remoteAddress;         // the connection's peer (IPv4 form when mapped); empty when unknown
    QByteArray body;               // the whole body, within the cap the handler allowed

    QByteArray header(const QByteArray &lowerName) const { return headers.value(lowerName); }
    bool hasHeader(const QByteArray &lowerName) const { return headers.contains(lowerName); }
};

// One answer. A response with filePath set streams that file as its body.
struct HttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers; // besides content-length and connection
    QByteArray body;
    QString filePath;
    // JSON and other text answers are gzip-compressed for clients that ask.
    bool compressible = false;
};

// What the service does with a request once its headers are complete: send
// a refusal at once (the body is never read), or read a body of at most
// bodyCap bytes and then ask for the answer.
struct HttpAdmission {
    std::optional<HttpResponse> refusal;
    qint64 bodyCap = 0;
};
