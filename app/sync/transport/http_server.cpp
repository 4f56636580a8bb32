/*
 * Accepts TCP connections within the limits and keeps the counts they share. acceptPending checks
 * the cap per address and then the total, asks makeRoom to evict when one is reached, and hands
 * the socket to an HttpConnection or to _turnAway. Connections are direct children of the server,
 * and that child list is the register that makeRoom and close walk.
 */
#include "app/sync/transport/http_server.h"

#include "app/sync/transport/http_connection.h"

#include <QTcpSocket>
#include <utility>

namespace {

// The answer to a connection beyond the caps, which is closed once it is out.
void _turnAway(QTcpSocket *socket)
{
    static const QByteArray body = "{\"error\":\"busy\"}";
    static const QByteArray answer = "HTTP/1.1 503 Service Unavailable\r\n"
                                     "content-type: application/json; charset=utf-8\r\n"
                                     "content-length: " +
                                     QByteArray::number(body.size()) + "\r\nconnection: close\r\n\r\n" + body;
    // No HttpConnection takes this socket over, so it deletes itself once the connection is down.
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    socket->write(answer);
    // Closes only after the written bytes have gone out; abort() would discard the answer.
    socket->disconnectFromHost();
}

} // namespace

HttpServer::HttpServer(Handlers handlers, Limits limits, QObject *parent)
    : QObject(parent)
    , m_handlers(std::move(handlers))
    , m_limits(limits)
{
    connect(&m_listener, &QTcpServer::pendingConnectionAvailable, this, &HttpServer::acceptPending);
}

HttpServer::~HttpServer()
{
    // QObject deletes children only after this class's members are gone; closing here ends the
    // connections while the counters and limits still exist.
    close();
}

bool HttpServer::listen(const QHostAddress &address, quint16 port)
{
    return m_listener.listen(address, port);
}

void HttpServer::close()
{
    m_listener.close();
    // findChildren returns a list of its own, so deleting children does not disturb the loop.
    for (HttpConnection *connection : findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly))
        delete connection;
}

bool HttpServer::holdUnauthenticated(qint64 bytes)
{
    // Subtracting instead of adding keeps a huge bytes value from overflowing. With 15 MiB held of
    // 16, exactly 1 MiB still fits and one byte more is refused.
    if (bytes > m_limits.unauthenticatedBytes - m_unauthenticated)
        return false;
    m_unauthenticated += bytes;
    m_unauthenticatedPeak = std::max(m_unauthenticatedPeak, m_unauthenticated);
    return true;
}

void HttpServer::releaseUnauthenticated(qint64 bytes)
{
    m_unauthenticated -= bytes;
}

void HttpServer::connectionEnded(const QString &address)
{
    --m_connections;
    // Entries that reach zero are removed, or the hash would keep one for each address ever seen.
    if (--m_perAddress[address] <= 0)
        m_perAddress.remove(address);
}

bool HttpServer::makeRoom(const QString &address)
{
    // Connections whose handler is at work go last: they may be a pairing
    // waiting for the user rather than a client holding a slot.
    const auto order = [](const HttpConnection *connection) {
        // Pairs compare isBusy first and false sorts before true, so a busy connection is chosen
        // only when no idle one qualifies; within each group the smaller idleSince goes first.
        return std::make_pair(connection->isBusy(), connection->idleSince());
    };
    HttpConnection *oldest = nullptr;
    for (HttpConnection *connection : findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly)) {
        // An empty address matches connections from everywhere, which is how the total cap asks
        // for room.
        if (!connection->isEvictable() || (!address.isEmpty() && connection->address() != address))
            continue;
        if (!oldest || order(connection) < order(oldest))
            oldest = connection;
    }
    if (!oldest)
        return false;
    oldest->abort();
    return true;
}

void HttpServer::acceptPending()
{
    while (QTcpSocket *socket = m_listener.nextPendingConnection()) {
        const QString address = HttpConnection::remoteAddressOf(socket);
        // makeRoom closes a connection, so it stands behind the cap check and runs only when the
        // cap is reached. At the default limits the 17th connection from one address displaces one
        // of that address, not another client's.
        const bool roomForAddress =
            m_perAddress.value(address) < m_limits.maxConnectionsPerAddress || makeRoom(address);
        if (!roomForAddress || (m_connections >= m_limits.maxConnections && !makeRoom({}))) {
            _turnAway(socket);
            continue;
        }
        ++m_connections;
        ++m_perAddress[address];
        new HttpConnection(socket, address, this);
    }
}
