#pragma once

#include "app/sync/http_message.h"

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
// connections are kept alive, answers are gzip-compressed for clients that
// ask, and connections idle for too long are closed. A handler may answer
// late: an answer for a connection that is gone is dropped.
class HttpServer : public QObject {
    Q_OBJECT
public:
    struct Handlers {
        std::function<QCoro::Task<HttpAdmission>(HttpRequest head)> admit;
        std::function<QCoro::Task<HttpResponse>(HttpRequest request)> respond;
    };

    explicit HttpServer(Handlers handlers, QObject *parent = nullptr);
    ~HttpServer() override;

    // False with errorString() when the address or port cannot be bound.
    bool listen(const QHostAddress &address, quint16 port);
    QString errorString() const { return m_listener.errorString(); }
    quint16 port() const { return m_listener.serverPort(); }
    // Stops listening and drops every open connection at once.
    void close();

    // A connection that sends nothing for this long while a request is
    // expected or being read is closed (default 30 s).
    void setIdleTimeoutMs(int ms) { m_idleTimeoutMs = ms; }
    int connectionCount() const;

private:
    void acceptPending();

    QTcpServer m_listener;
    Handlers m_handlers;
    int m_idleTimeoutMs = 30000;
};
