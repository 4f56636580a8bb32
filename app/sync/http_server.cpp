/*
 * Takes connections from a QTcpServer and gives each its own HttpConnection, made as a child of
 * the server. The child list is the only record of them, so close() and connectionCount() both
 * look there.
 */
#include "app/sync/http_server.h"

#include "app/sync/http_connection.h"

#include <QTcpSocket>

HttpServer::HttpServer(Handlers handlers, QObject *parent)
    : QObject(parent)
    , m_handlers(std::move(handlers))
{
    connect(&m_listener, &QTcpServer::pendingConnectionAvailable, this, &HttpServer::acceptPending);
}

HttpServer::~HttpServer()
{
    // Left to QObject's destructor, the connections would outlive m_handlers and the listener.
    close();
}

bool HttpServer::listen(const QHostAddress &address, quint16 port)
{
    return m_listener.listen(address, port);
}

void HttpServer::close()
{
    m_listener.close();
    for (HttpConnection *connection : findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly))
        delete connection;
}

int HttpServer::connectionCount() const
{
    return int(findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly).size());
}

void HttpServer::acceptPending()
{
    while (QTcpSocket *socket = m_listener.nextPendingConnection())
        new HttpConnection(socket, m_handlers, m_idleTimeoutMs, this);
}
