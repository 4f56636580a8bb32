#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>

// HTTP/1.1 spoken by hand over a loopback socket, for tests that need the
// headers of both sides or a body sent in a particular way (chunked, cut
// off). Waiting runs the event loop, so a server of the test's own process
// keeps working.
namespace RawHttp {

struct Answer {
    int status = 0; // 0 when the connection closed without an answer
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

// Sends one request with "connection: close" and a content-length for body
// (none for an empty body without a method that needs one), and reads the
// answer to its end. The connection comes from the loopback address from
// when one is given (127.0.0.2 and up stand for other clients).
Answer request(int port, const QByteArray &method, const QByteArray &path, const Headers &headers = {},
               const QByteArray &body = {}, const QHostAddress &from = {});
// The same with the body sent chunked, in pieces of chunkBytes, repeated
// until totalBytes went out (or the server closed).
Answer chunked(int port, const QByteArray &path, const Headers &headers, char fill, qint64 totalBytes);
// Sends the head and the first sentBytes of a body declared as
// declaredBytes long, then drops the connection.
void cutOff(int port, const QByteArray &path, const Headers &headers, qint64 declaredBytes, qint64 sentBytes);

} // namespace RawHttp
