#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QTcpSocket>
#include <memory>
#include <vector>

// Drops a connection however its owner ends: closed at once, the object
// deleted once the event loop is back (a signal of it may be under way).
struct SocketDropper {
    void operator()(QTcpSocket *socket) const;
};
using PeerSocket = std::unique_ptr<QTcpSocket, SocketDropper>;

// Connections to peers kept open between requests, so the next request to
// the same peer does not connect again. A connection is kept for a while
// only (peers close those that stay idle longer) and only while it is open
// with nothing unread.
class IdleConnections {
public:
    static constexpr int keepMs = 20000;

    // An open connection to host:port put back within keepMs; null when
    // there is none.
    PeerSocket take(const QString &host, quint16 port);
    void put(const QString &host, quint16 port, PeerSocket socket);
    void clear() { m_idle.clear(); }

private:
    struct Idle {
        QString host;
        quint16 port = 0;
        PeerSocket socket;
        QDeadlineTimer keptUntil;
    };
    std::vector<Idle> m_idle;
};
