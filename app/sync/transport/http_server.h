#pragma once

#include "app/sync/transport/http_message.h"
#include "app/sync/transport/http_server_limits.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <functional>
#include <qcoro/qcorotask.h>

class HttpConnection;

// A small HTTP/1.1 server on QTcpServer: requests are parsed as they stream
// in (chunked bodies included), the handler admits or refuses each one as
// soon as its headers are complete and before any of its body is read, a
// body is read only up to the cap the handler gives (413 beyond it),
// connections are kept alive and answers are gzip-compressed for clients
// that ask. What a client may take is bounded (HttpServerLimits): open
// connections, in all and per address, where a new connection takes the
// place of the longest-idle one whose sender was never known; the time to
// send a first byte, a head and a body; and the bytes held for requests
// whose sender is not yet known. A handler may answer late: an answer for a
// connection that is gone is dropped.
class HttpServer : public QObject {
    Q_OBJECT
public:
    using Limits = HttpServerLimits;

    struct Handlers {
        std::function<QCoro::Task<HttpAdmission>(HttpRequest head)> admit;
        std::function<QCoro::Task<HttpResponse>(HttpRequest request)> respond;
    };

    explicit HttpServer(Handlers handlers, Limits limits = {}, QObject *parent = nullptr);
    ~HttpServer() override;

    // False with errorString() when the address or port cannot be bound.
    bool listen(const QHostAddress &address, quint16 port);
    QString errorString() const { return m_listener.errorString(); }
    quint16 port() const { return m_listener.serverPort(); }
    // Stops listening and drops every open connection at once.
    void close();

    const Limits &limits() const { return m_limits; }
    const Handlers &handlers() const { return m_handlers; }
    int connectionCount() const { return m_connections; }
    // Bytes held now for requests whose sender is not yet known.
    qint64 unauthenticatedBytes() const { return m_unauthenticated; }
    // The most that were ever held at once.
    qint64 unauthenticatedPeak() const { return m_unauthenticatedPeak; }

private:
    friend class HttpConnection;

    void acceptPending();
    // Takes bytes from the budget of requests whose sender is not yet known;
    // false, taking nothing, when they do not fit.
    bool holdUnauthenticated(qint64 bytes);
    void releaseUnauthenticated(qint64 bytes);
    // A connection from address has ended.
    void connectionEnded(const QString &address);
    // Closes the connection (from address, when given) that has waited
    // longest and never authenticated a request; false when there is none.
    bool makeRoom(const QString &address);
    // An ever-growing mark of when a connection began to wait.
    quint64 nextMark() { return ++m_marks; }

    QTcpServer m_listener;
    Handlers m_handlers;
    Limits m_limits;
    int m_connections = 0;
    QHash<QString, int> m_perAddress;
    qint64 m_unauthenticated = 0;
    qint64 m_unauthenticatedPeak = 0;
    quint64 m_marks = 0;
};
