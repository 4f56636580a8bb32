/*
 * Answers HTTP requests on a loopback socket from one canned reply. Each accepted socket gathers
 * its bytes in a buffer of its own, and every readyRead tries to cut one complete request out of
 * it; the request is then recorded and the reply set at that moment is written back. All of it is
 * driven by Qt signals, so nothing is answered unless the event loop runs.
 */
#include "tests/ai/mock_chat_server.h"

#include <QTcpSocket>

MockChatServer::MockChatServer()
{
    // Port 0 lets the system pick a free port, which port() and url() read back.
    m_listener.listen(QHostAddress::LocalHost, 0);
    connect(&m_listener, &QTcpServer::newConnection, this, &MockChatServer::accept);
}

QByteArray MockChatServer::url(const QByteArray &path) const
{
    return "http://127.0.0.1:" + QByteArray::number(port()) + path;
}

MockChatServer::Reply MockChatServer::content(const QByteArray &contentJson)
{
    // contentJson is spliced in as it is, so it must already be a JSON value: a string brings its
    // own quotes.
    return Reply{200, R"({"choices":[{"message":{"role":"assistant","content":)" + contentJson + "}}]}", {}, false};
}

void MockChatServer::accept()
{
    while (QTcpSocket *socket = m_listener.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void MockChatServer::read(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    Request request;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length").toLongLong();
    // The 4 is the blank line's length. A body still on its way stays buffered, and the next
    // readyRead parses again from the start.
    if (buffer.size() < headEnd + 4 + length)
        return;
    request.body = buffer.mid(headEnd + 4, length);
    buffer.remove(0, headEnd + 4 + length);
    m_requests.append(request);

    QByteArray head = "HTTP/1.1 " + QByteArray::number(m_reply.status) + " Reply\r\n";
    // A stalled reply announces 100 bytes more than the body, so the client keeps waiting: a
    // 20-byte body is declared as 120 and 1 byte is sent.
    head += "Content-Length: " + QByteArray::number(m_reply.body.size() + (m_reply.stall ? 100 : 0)) + "\r\n";
    for (const auto &[name, value] : std::as_const(m_reply.headers))
        head += name + ": " + value + "\r\n";
    socket->write(head + "\r\n" + (m_reply.stall ? m_reply.body.left(1) : m_reply.body));
}
