#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// Takes a request body piece by piece as it arrives, for bodies too large to
// hold in memory. The sink decides what a body that never completes leaves
// behind (its destructor runs when the request is dropped).
class HttpBodySink {
public:
    virtual ~HttpBodySink() = default;
    // False when the piece could not be kept: the request ends with 500.
    virtual bool write(const char *data, qsizetype size) = 0;
};

// Makes an answer's body piece by piece while it is sent, for answers too
// large to make whole: the next piece is asked for only once the client has
// taken most of the last, so what is held stays within about one piece.
// Dropped, unfinished, when the connection ends.
class HttpBodySource {
public:
    virtual ~HttpBodySource() = default;
    // The next piece of the body; empty at its end. A failure ends the
    // connection without the rest of the body, which the client sees as
    // an answer cut short.
    virtual QCoro::Task<QByteArray> next() = 0;
};

// One request as the HTTP service hands it to its handlers.
struct HttpRequest {
    QByteArray method;             // upper case, as sent ("GET", "POST")
    QByteArray path;               // percent-encoded as received, no query
    QHash<QByteArray, QByteArray> headers; // names in lower case; a repeated header keeps its last value
    QString remoteAddress;         // the connection's peer (IPv4 form when mapped); empty when unknown
    QByteArray body;               // the whole body, within the cap the handler allowed
    std::shared_ptr<HttpBodySink> bodySink; // when the admission gave one: it took the body instead

    QByteArray header(const QByteArray &lowerName) const { return headers.value(lowerName); }
    bool hasHeader(const QByteArray &lowerName) const { return headers.contains(lowerName); }
};

// One answer. A response with filePath set streams that file as its body;
// one with bodySource sends what it makes, chunked.
struct HttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers; // besides content-length and connection
    QByteArray body;
    QString filePath;
    // JSON and other text answers are gzip-compressed for clients that ask,
    // however short.
    bool compressible = false;
    std::shared_ptr<HttpBodySource> bodySource;
};

// What the service does with a request once its headers are complete: send
// a refusal at once (the body is never read), or read a body of at most
// bodyCap bytes and then ask for the answer.
struct HttpAdmission {
    std::optional<HttpResponse> refusal;
    qint64 bodyCap = 0;
    // Sent instead of the service's own 413 when the body exceeds the cap.
    std::optional<HttpResponse> overCapAnswer;
    // Receives the body instead of HttpRequest::body.
    std::shared_ptr<HttpBodySink> bodySink;
    // The head proved who sent it (a signature, a token). The body of a
    // request from anyone counts against the server's budget for such
    // requests while it is held.
    bool authenticated = false;
};
