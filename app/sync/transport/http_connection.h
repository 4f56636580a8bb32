#pragma once

#include "app/sync/transport/gzip.h"
#include "app/sync/transport/http_server.h"

#include <QFile>
#include <QTcpSocket>
#include <QTimer>
#include <http_parser.h>
#include <memory>

// One client connection of HttpServer: parses requests one at a time, asks
// the handlers, writes the answers. Deletes itself when the socket closes,
// when a deadline passes (see HttpServerLimits) or when it is dropped.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    // address: the client's, as remoteAddressOf gives it.
    HttpConnection(QTcpSocket *socket, QString address, HttpServer *server);
    ~HttpConnection() override;

    // The client's IP address (IPv4 form when mapped); empty when unknown.
    static QString remoteAddressOf(const QTcpSocket *socket);

    // Drops the connection at once; it no longer counts against the caps.
    void abort();

    const QString &address() const { return m_address; }
    // Never authenticated a request and still open: it may make room for
    // a new connection.
    bool isEvictable() const { return !m_everAuthenticated && m_state != State::Closing; }
    // A handler is deciding on or answering its request.
    bool isBusy() const { return m_state == State::Admitting || m_state == State::Responding; }
    // The server's mark of when it last began to wait for its client.
    quint64 idleSince() const { return m_idleSince; }

private:
    enum class State { ReadingHead, Admitting, ReadingBody, Responding, Draining, Closing };

    static int onMessageBegin(http_parser *parser);
    static int onUrl(http_parser *parser, const char *at, size_t length);
    static int onHeaderField(http_parser *parser, const char *at, size_t length);
    static int onHeaderValue(http_parser *parser, const char *at, size_t length);
    static int onHeadersComplete(http_parser *parser);
    static int onBody(http_parser *parser, const char *at, size_t length);
    static int onMessageComplete(http_parser *parser);
    static const http_parser_settings &settings();

    // Waiting for the client from now on (see idleSince).
    void markIdle();
    // Gives the connection's place back to the server, once.
    void leaveServer();
    void readAvailable();
    void feed();
    // Takes bytes of a request whose sender is not yet known from the
    // server's budget; false when they do not fit.
    bool hold(qint64 bytes);
    void releaseHeld();
    // The request's head is still being read, so its bytes count.
    static int holdHead(http_parser *parser, size_t length);
    void commitHeader();
    void startAdmission();
    void admitted(HttpAdmission admission);
    void startResponse();
    void send(HttpResponse response);
    void writeFileChunk();
    // Asks the body source for its next piece once the client has taken
    // most of what was written.
    void pumpSource();
    // The source's piece (none when it failed; empty at the end).
    void sourcePiece(std::optional<QByteArray> piece);
    void finishResponse();
    // Ends the connection once the answer is out (see halfClose).
    void closeAfterWrites();
    void halfClose();
    // Answers status with {"error": code} and closes the connection.
    void refuse(int status, const char *code);
    // The handler's own answer to a body over its cap, else 413.
    void refuseOverCap();

    QTcpSocket *m_socket;
    QString m_address;
    QPointer<HttpServer> m_server;
    HttpServer::Handlers m_handlers;
    HttpServer::Limits m_limits;
    http_parser m_parser{};
    State m_state = State::ReadingHead;
    QByteArray m_pending;
    // The deadline of what is awaited now: the next request, its head, its
    // body or the client's close; stopped while a handler works.
    QTimer m_deadline;
    // Bytes of the current request held against the server's budget.
    qint64 m_held = 0;
    bool m_authenticated = false;
    bool m_everAuthenticated = false;
    bool m_overBudget = false;
    quint64 m_idleSince = 0;
    bool m_counted = true;

    HttpRequest m_request;
    QByteArray m_url;
    QByteArray m_field;
    QByteArray m_value;
    bool m_lastWasValue = false;
    qint64 m_bodyCap = 0;
    qint64 m_bodyBytes = 0;
    bool m_overCap = false;
    bool m_sinkFailed = false;
    std::optional<HttpResponse> m_overCapAnswer;
    bool m_keepAlive = true;
    bool m_wantsGzip = false;
    bool m_isHead = false;
    bool m_halfClosed = false;
    std::unique_ptr<QFile> m_file;
    std::shared_ptr<HttpBodySource> m_source;
    std::unique_ptr<GzipStream> m_sourceGzip;
    bool m_sourceBusy = false;
};
