/*
 * Holds open sockets in a vector for reuse. put appends one with its deadline; take first drops
 * the stale entries of all peers, then moves the first match out to the caller. No timer runs, so
 * an expired socket stays open until the next take or clear, or the end of the object.
 */
#include "app/sync/transport/idle_connections.h"

#include <algorithm>

void SocketDropper::operator()(QTcpSocket *socket) const
{
    // abort() can emit signals; disconnecting first keeps them from reaching receivers of the
    // owner that let go.
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    socket->abort();
    socket->deleteLater();
}

PeerSocket IdleConnections::take(const QString &host, quint16 port)
{
    // Bytes already waiting belong to no request still to be sent and would be read as the start
    // of its answer, so such a socket is dropped too.
    std::erase_if(m_idle, [](const Idle &idle) {
        return idle.keptUntil.hasExpired() || idle.socket->state() != QAbstractSocket::ConnectedState ||
               idle.socket->bytesAvailable() > 0;
    });
    const auto found =
        std::find_if(m_idle.begin(), m_idle.end(), [&](const Idle &idle) { return idle.host == host && idle.port == port; });
    if (found == m_idle.end())
        return {};
    PeerSocket socket = std::move(found->socket);
    // The entry's pointer is null after the move, so erasing it does not run SocketDropper on the
    // socket being returned.
    m_idle.erase(found);
    return socket;
}

void IdleConnections::put(const QString &host, quint16 port, PeerSocket socket)
{
    m_idle.push_back(Idle{host, port, std::move(socket), QDeadlineTimer(keepMs)});
}
