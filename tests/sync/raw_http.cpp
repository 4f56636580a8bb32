/*
 * Requests are assembled as raw bytes, written to a fresh socket and answered by whatever arrives
 * until the connection ends. The three public functions share the same steps: connect, write the
 * head, then send the body in their own way; all but the cut-off one then read and split the
 * answer. Each wait is a local event loop that socket signals or a timeout end, so calls look
 * synchronous while other objects of the thread keep running.
 */
#include "tests/sync/raw_http.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace {

// A test that gets no answer for this long is stuck.
constexpr int stuckMs = 60000;

QByteArray _head(const QByteArray &method, const QByteArray &path, const RawHttp::Headers &headers)
{
    // The blank line that ends the head is left out, so callers can still append length or
    // encoding headers.
    QByteArray head = method + ' ' + path + " HTTP/1.1\r\nhost: 127.0.0.1\r\nconnection: close\r\n";
    for (const auto &[name, value] : headers)
        head += name + ": " + value + "\r\n";
    return head;
}

void _connect(QTcpSocket &socket, int port, const QHostAddress &from = {})
{
    if (!from.isNull())
        socket.bind(from);
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    // Success, failure and timeout all just end the wait; the result of the first write tells
    // callers whether the socket is connected.
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(stuckMs, &loop, &QEventLoop::quit);
    loop.exec();
}

// Writes bytes, running the loop while the socket drains; stops when the
// server closed.
bool _write(QTcpSocket &socket, const QByteArray &bytes)
{
    socket.write(bytes);
    // Up to 4 MiB may stay queued, so a large body follows the server's pace instead of piling up
    // in memory.
    while (socket.bytesToWrite() > 4 * 1024 * 1024 && socket.state() == QAbstractSocket::ConnectedState) {
        QEventLoop loop;
        QObject::connect(&socket, &QTcpSocket::bytesWritten, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
        QTimer::singleShot(stuckMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return socket.state() == QAbstractSocket::ConnectedState;
}

RawHttp::Answer _readAnswer(QTcpSocket &socket)
{
    QByteArray raw;
    // The request asks for close, so the end of the connection marks the end of the answer; bytes
    // buffered before it still count.
    while (socket.state() == QAbstractSocket::ConnectedState || socket.bytesAvailable() > 0) {
        raw += socket.readAll();
        if (socket.state() != QAbstractSocket::ConnectedState)
            break;
        QEventLoop loop;
        QObject::connect(&socket, &QTcpSocket::readyRead, &loop, &QEventLoop::quit);
        QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
        QTimer::singleShot(stuckMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    raw += socket.readAll();
    RawHttp::Answer answer;
    const qsizetype headEnd = raw.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return answer;
    const QList<QByteArray> lines = raw.left(headEnd).split('\n');
    // "HTTP/1.1 200 OK" gives 200; a missing or non-numeric second word gives 0.
    answer.status = lines.value(0).split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            answer.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    answer.body = raw.mid(headEnd + 4);
    return answer;
}

} // namespace

namespace RawHttp {

Answer request(int port, const QByteArray &method, const QByteArray &path, const Headers &headers,
               const QByteArray &body, const QHostAddress &from)
{
    QTcpSocket socket;
    _connect(socket, port, from);
    QByteArray head = _head(method, path, headers);
    // A length passed by the caller under this lower-case name is kept, even when it differs from
    // the size of the body.
    const bool lengthGiven =
        std::any_of(headers.begin(), headers.end(), [](const auto &header) { return header.first == "content-length"; });
    if (!lengthGiven && (!body.isEmpty() || method == "POST"))
        head += "content-length: " + QByteArray::number(body.size()) + "\r\n";
    // If the connection is closed after the head, the body is skipped, but an early answer is
    // still read.
    if (_write(socket, head + "\r\n"))
        _write(socket, body);
    return _readAnswer(socket);
}

Answer chunked(int port, const QByteArray &path, const Headers &headers, char fill, qint64 totalBytes)
{
    QTcpSocket socket;
    _connect(socket, port);
    bool open = _write(socket, _head("POST", path, headers) + "transfer-encoding: chunked\r\n\r\n");
    const qint64 piece = 1024 * 1024;
    // Chunk sizes are hexadecimal: a full piece of 1048576 bytes is announced as "100000".
    const QByteArray chunk = QByteArray::number(piece, 16) + "\r\n" + QByteArray(piece, fill) + "\r\n";
    qint64 sent = 0;
    for (; open && sent + piece <= totalBytes; sent += piece)
        open = _write(socket, chunk);
    // For 2.5 MiB, two full pieces leave 524288 bytes, sent as one last chunk of size "80000".
    if (open && sent < totalBytes) {
        const qint64 rest = totalBytes - sent;
        open = _write(socket, QByteArray::number(rest, 16) + "\r\n" + QByteArray(rest, fill) + "\r\n");
    }
    if (open)
        _write(socket, "0\r\n\r\n");
    return _readAnswer(socket);
}

void cutOff(int port, const QByteArray &path, const Headers &headers, qint64 declaredBytes, qint64 sentBytes)
{
    QTcpSocket socket;
    _connect(socket, port);
    _write(socket, _head("POST", path, headers) + "content-length: " + QByteArray::number(declaredBytes) +
                       "\r\n\r\n" + QByteArray(sentBytes, 'v'));
    // Aborting discards whatever is still queued, so the bytes are first handed to the system as
    // far as it takes them.
    socket.flush();
    socket.abort();
}

} // namespace RawHttp
