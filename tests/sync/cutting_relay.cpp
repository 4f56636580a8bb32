/*
 * Pairs each accepted client socket with its own socket to the target port and copies bytes both
 * ways through one forward step. That step searches the client's bytes for the trigger, then
 * counts the watched direction until the limit calls for a cut. The collected text, count and
 * limit belong to one connection, while trigger, direction and mode are members read as bytes
 * arrive.
 */
#include "tests/sync/cutting_relay.h"

#include <QTcpSocket>

CuttingRelay::CuttingRelay(int targetPort)
    : m_targetPort(targetPort)
{
    m_listener.listen(QHostAddress::LocalHost, 0);
    connect(&m_listener, &QTcpServer::newConnection, this, &CuttingRelay::accept);
}

void CuttingRelay::cutAfter(QByteArray trigger, Direction direction, qint64 afterBytes)
{
    m_trigger = std::move(trigger);
    m_direction = direction;
    m_afterBytes = afterBytes;
    m_wholeBody = false;
}

void CuttingRelay::cutAfterRequestBody(QByteArray trigger)
{
    // cutAfter() clears the whole-body flag, so the flag is set after it. The limit of 0 is
    // replaced by the content-length once the trigger is seen.
    cutAfter(std::move(trigger), Direction::ToServer, 0);
    m_wholeBody = true;
}

void CuttingRelay::accept()
{
    while (QTcpSocket *client = m_listener.nextPendingConnection()) {
        // The server socket is a child of the client socket, so deleting the client frees both.
        auto *server = new QTcpSocket(client);
        server->connectToHost(QHostAddress::LocalHost, quint16(m_targetPort));
        // What the client sent since the trigger, and how much of the watched
        // direction has passed since then (-1: not triggered yet).
        auto seen = std::make_shared<QByteArray>();
        auto passed = std::make_shared<qint64>(-1);
        // Copied when the connection is accepted: a later cutAfter() changes the byte limit of new
        // connections only.
        auto limit = std::make_shared<qint64>(m_afterBytes);
        auto cut = [this, client, server] {
            ++m_cuts;
            if (onCut)
                onCut();
            if (m_wholeBody)
                return; // the whole request is through; onCut ends the rest
            server->abort();
            client->abort();
            client->deleteLater();
        };
        auto forward = [this, seen, passed, limit, cut](QTcpSocket *from, QTcpSocket *to, Direction direction) {
            QByteArray bytes = from->readAll();
            if (*passed < 0 && direction == Direction::ToServer && !m_trigger.isEmpty()) {
                // Text is collected across reads, so a trigger split between two of them is still
                // found.
                seen->append(bytes);
                const qsizetype at = seen->indexOf(m_trigger);
                if (at >= 0) {
                    *passed = 0;
                    if (m_wholeBody) {
                        const qsizetype headEnd = seen->indexOf("\r\n\r\n", at);
                        // Lower-casing lets the header match in any letter case, and 16 is the
                        // length of "content-length: ". With a length of 20 and 12 body bytes
                        // already read, the limit becomes 20 and the count starts at 12.
                        const qsizetype length = seen->toLower().indexOf("content-length: ", at);
                        *limit = seen->mid(length + 16, seen->indexOf("\r\n", length) - length - 16).toLongLong();
                        *passed = seen->size() - (headEnd + 4);
                    }
                }
            } else if (*passed >= 0 && direction == m_direction) {
                *passed += bytes.size();
            }
            if (*passed >= 0 && *limit >= 0 && direction == m_direction && *passed >= *limit) {
                *limit = -1; // once per connection
                const qint64 keep = bytes.size() - (*passed - *limit);
                to->write(bytes.left(qMax<qint64>(0, keep)));
                to->flush();
                cut();
                return;
            }
            to->write(bytes);
        };
        // Bytes that arrive before the server side is connected stay unread in the client socket;
        // the connected handler below then forwards them.
        connect(client, &QTcpSocket::readyRead, server, [=] {
            if (server->state() == QAbstractSocket::ConnectedState)
                forward(client, server, Direction::ToServer);
        });
        connect(server, &QTcpSocket::connected, client, [=] { forward(client, server, Direction::ToServer); });
        connect(server, &QTcpSocket::readyRead, client, [=] { forward(server, client, Direction::ToClient); });
        connect(server, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
        connect(server, &QTcpSocket::errorOccurred, client, [client] { client->disconnectFromHost(); });
        connect(client, &QTcpSocket::disconnected, client, [client, server] {
            server->disconnectFromHost();
            client->deleteLater();
        });
    }
}
