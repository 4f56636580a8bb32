/*
 * Carries HTTP/1.1 requests from a socket through admission and answer, one at a time. Bytes go
 * from the socket to m_pending and through the parser, whose callbacks fill m_request and pause it
 * after the head and after the whole request. At each pause feed() starts a coroutine on a
 * handler, and its result comes back through admitted() or send(). m_state decides which of these
 * steps may run, so late results and stray signals are ignored. One timer serves each wait in
 * turn, and an answer ends either in the next request or in a half-closed socket that drains.
 */
#include "app/sync/transport/http_connection.h"

#include "app/common/log_categories.h"
#include "app/sync/transport/gzip.h"

#include <QHostAddress>
#include <sys/socket.h>

namespace {

// Bytes the socket buffers ahead of the parser. While a request waits for
// its admission or answer nothing more is read, so a client that keeps
// sending is held back by TCP instead of filling memory.
constexpr qint64 socketBufferBytes = 256 * 1024;
// Both the size of one file read and the mark of unsent bytes below which more of an answer is
// produced. With 200 KiB unsent another 256 KiB is read, making 456 KiB, and then writing waits
// for the socket.
constexpr qint64 fileChunkBytes = 256 * 1024;

QByteArray _reason(int status)
{
    return QByteArray(http_status_str(static_cast<http_status>(status)));
}

// The code is put in without escaping, so it must hold no quotes, backslashes or control
// characters: busy becomes {"error":"busy"}.
QByteArray _errorBody(const char *code)
{
    return QByteArray("{\"error\":\"") + code + "\"}";
}

// Runs the handler's admission and hands the verdict back while the
// connection lives; a failing handler refuses with 500.
QCoro::Task<> _admit(QPointer<HttpConnection> connection, HttpServer::Handlers handlers, HttpRequest head,
                     std::function<void(HttpConnection *, HttpAdmission)> done)
{
    // The handlers and the head are coroutine parameters taken by value, so they outlive the
    // connection if it goes away while the handler is suspended.
    HttpAdmission admission;
    try {
        admission = co_await handlers.admit(std::move(head));
    } catch (const std::exception &error) {
        qCWarning(lcSync) << "request admission failed:" << error.what();
        admission.refusal = HttpResponse{500, {{"content-type", "application/json; charset=utf-8"}},
                                         _errorBody("internal error"), {}, true, {}};
    }
    if (connection)
        done(connection.data(), std::move(admission));
}

// Runs the handler on the whole request. A failure becomes a 500 answer, but unlike a refused
// admission it does not end keep-alive: the body has been read to its end, so the next request can
// still be found.
QCoro::Task<> _respond(QPointer<HttpConnection> connection, HttpServer::Handlers handlers, HttpRequest request,
                       std::function<void(HttpConnection *, HttpResponse)> done)
{
    HttpResponse response;
    try {
        response = co_await handlers.respond(std::move(request));
    } catch (const std::exception &error) {
        qCWarning(lcSync) << "request handler failed:" << error.what();
        response = HttpResponse{500, {{"content-type", "application/json; charset=utf-8"}},
                                _errorBody("internal error"), {}, true, {}};
    }
    if (connection)
        done(connection.data(), std::move(response));
}

// Asks source for its next piece and hands it back while the connection
// lives; a failing source gives none.
QCoro::Task<> _nextPiece(QPointer<HttpConnection> connection, std::shared_ptr<HttpBodySource> source,
                         std::function<void(HttpConnection *, std::optional<QByteArray>)> done)
{
    // Stays without a value when next() throws, which sourcePiece() tells apart from an empty
    // piece, the regular end.
    std::optional<QByteArray> piece;
    try {
        piece = co_await source->next();
    } catch (const std::exception &error) {
        qCWarning(lcSync) << "an answer's body could not be made to its end:" << error.what();
    }
    if (connection)
        done(connection.data(), std::move(piece));
}

// Frames one piece for chunked transfer: its size in hex, CRLF, the bytes, CRLF. 26 bytes begin
// with 1a. An empty piece would give exactly the mark that ends the body, so callers must not pass
// one.
QByteArray _chunk(const QByteArray &bytes)
{
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}

HttpConnection *_self(http_parser *parser)
{
    return static_cast<HttpConnection *>(parser->data);
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, QString address, HttpServer *server)
    : QObject(server)
    , m_socket(socket)
    , m_address(std::move(address))
    , m_server(server)
    , m_handlers(server->handlers())
    , m_limits(server->limits())
{
    m_socket->setParent(this);
    m_socket->setReadBufferSize(socketBufferBytes);
    // An answer made piece by piece goes out in several writes; without
    // this the last small piece of one would wait for the client's delayed
    // acknowledgement of the one before.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // The parser's data pointer must be set before the first parse, since the static callbacks
    // find their connection through it.
    http_parser_init(&m_parser, HTTP_REQUEST);
    m_parser.data = this;
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &HttpConnection::abort);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::readAvailable);
    // Drives long answers: each time the socket has passed bytes on, the file or the source gets a
    // chance to add more. With neither set, an answer written in one go, nothing happens.
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (m_file)
            writeFileChunk();
        else if (m_source)
            pumpSource();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    // The first wait has its own limit, which onMessageBegin() replaces once a request starts.
    // Reading right away takes bytes that came before readyRead was connected and will not be
    // signalled again.
    markIdle();
    m_deadline.start(m_limits.firstByteTimeoutMs);
    readAvailable();
}

// Covers deletion that did not go through abort(), such as a closed socket. After abort() both
// calls find nothing left to give back.
HttpConnection::~HttpConnection()
{
    releaseHeld();
    leaveServer();
}

void HttpConnection::markIdle()
{
    if (m_server)
        m_idleSince = m_server->nextMark();
}

// m_counted makes a second call harmless, so the address is not counted down twice. m_server is
// already null when the server itself is being destroyed and deletes its children.
void HttpConnection::leaveServer()
{
    if (m_server && m_counted)
        m_server->connectionEnded(m_address);
    m_counted = false;
}

QString HttpConnection::remoteAddressOf(const QTcpSocket *socket)
{
    const QHostAddress address = socket->peerAddress();
    if (address.isNull())
        return {};
    bool isV4 = false;
    // The conversion also succeeds for an IPv4-mapped IPv6 address, so a client gets the same text
    // whichever kind of socket accepted it, and is counted under one address.
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

// m_held grows only after the server has agreed, so it equals what releaseHeld() must return. A
// URL of 40 bytes, headers of 300 and a declared body of 1000 make 1340, given back in one call.
bool HttpConnection::hold(qint64 bytes)
{
    if (!m_server || !m_server->holdUnauthenticated(bytes))
        return false;
    m_held += bytes;
    return true;
}

void HttpConnection::releaseHeld()
{
    if (m_server && m_held > 0)
        m_server->releaseUnauthenticated(m_held);
    m_held = 0;
}

void HttpConnection::abort()
{
    // Set first, so that a handler result or source piece arriving before the deferred deletion is
    // dropped. The budget and the place in the server are freed now and not at deletion, which
    // waits for the event loop.
    m_state = State::Closing;
    m_deadline.stop();
    m_file.reset();
    m_source.reset();
    releaseHeld();
    leaveServer();
    m_socket->abort();
    deleteLater();
}

// One table serves all connections: it holds only static functions, and what belongs to a
// connection is reached through the parser.
const http_parser_settings &HttpConnection::settings()
{
    static const http_parser_settings value = [] {
        http_parser_settings s;
        http_parser_settings_init(&s);
        s.on_message_begin = &HttpConnection::onMessageBegin;
        s.on_url = &HttpConnection::onUrl;
        s.on_header_field = &HttpConnection::onHeaderField;
        s.on_header_value = &HttpConnection::onHeaderValue;
        s.on_headers_complete = &HttpConnection::onHeadersComplete;
        s.on_body = &HttpConnection::onBody;
        s.on_message_complete = &HttpConnection::onMessageComplete;
        return s;
    }();
    return value;
}

void HttpConnection::readAvailable()
{
    if (m_state == State::Draining) {
        m_socket->skip(m_socket->bytesAvailable());
        return;
    }
    // While a handler works or an answer goes out, bytes stay in the socket. finishResponse() and
    // halfClose() therefore call this again themselves, as no new signal is sure to come for them.
    if (m_state != State::ReadingHead && m_state != State::ReadingBody)
        return;
    // Arriving bytes restart no deadline: a client that trickles its request
    // must still finish it in time.
    if (m_socket->bytesAvailable() > 0)
        m_pending += m_socket->readAll();
    feed();
}

void HttpConnection::feed()
{
    while (!m_pending.isEmpty() && (m_state == State::ReadingHead || m_state == State::ReadingBody)) {
        const size_t parsed =
            http_parser_execute(&m_parser, &settings(), m_pending.constData(), size_t(m_pending.size()));
        // Done before the state is looked at: a handler that finishes without suspending leads
        // through admitted() back into feed() at once, and that inner call must find just the
        // unparsed bytes. For the same reason the paused branch returns instead of looping.
        m_pending.remove(0, qsizetype(parsed));
        const http_errno error = HTTP_PARSER_ERRNO(&m_parser);
        if (error == HPE_PAUSED) {
            // The parser stopped at the end of a head or of a whole request;
            // it goes on once the handler has decided.
            if (m_state == State::Admitting)
                startAdmission();
            else if (m_state == State::Responding)
                startResponse();
            return;
        }
        // A callback that returns nonzero stops the parser with a general error, so the flag it
        // set tells the cause; without a flag the request was malformed. The parser stays in its
        // error state, which is why these answers all close the connection.
        if (error != HPE_OK) {
            if (m_overBudget)
                refuse(503, "busy");
            else if (m_overCap)
                refuseOverCap();
            else if (m_sinkFailed)
                refuse(500, "internal error");
            else
                refuse(400, "bad request");
            return;
        }
    }
    // More bytes may wait in the socket once the parser took what it had.
    if ((m_state == State::ReadingHead || m_state == State::ReadingBody) && m_pending.isEmpty() &&
        m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HttpConnection::readAvailable, Qt::QueuedConnection);
}

// Clears what the previous request on this connection left behind, including its authentication:
// each request has to prove its sender anew. m_everAuthenticated is kept, as it concerns the
// connection.
int HttpConnection::onMessageBegin(http_parser *parser)
{
    HttpConnection *self = _self(parser);
    self->m_request = HttpRequest{};
    self->m_url.clear();
    self->m_field.clear();
    self->m_value.clear();
    self->m_lastWasValue = false;
    self->m_overCap = false;
    self->m_sinkFailed = false;
    self->m_bodyBytes = 0;
    self->m_overCapAnswer.reset();
    self->m_authenticated = false;
    self->m_overBudget = false;
    self->m_state = State::ReadingHead;
    // The head's deadline runs from its first byte; until then the
    // connection was only idle.
    self->m_deadline.start(self->m_limits.headTimeoutMs);
    return 0;
}

// Counts URL and header bytes before they are stored. The nonzero result must be passed on by the
// calling callback, or the parser would go on past the budget.
int HttpConnection::holdHead(http_parser *parser, size_t length)
{
    HttpConnection *self = _self(parser);
    if (self->hold(qint64(length)))
        return 0;
    self->m_overBudget = true;
    return 1;
}

int HttpConnection::onUrl(http_parser *parser, const char *at, size_t length)
{
    if (holdHead(parser, length) != 0)
        return 1;
    _self(parser)->m_url.append(at, qsizetype(length));
    return 0;
}

int HttpConnection::onHeaderField(http_parser *parser, const char *at, size_t length)
{
    if (holdHead(parser, length) != 0)
        return 1;
    HttpConnection *self = _self(parser);
    // The parser may deliver a name or a value in several pieces, so a header is complete only
    // when a name follows a value. Pieces "Ho", "st", "a", then "Accept" store host with value a
    // before the new name begins.
    if (self->m_lastWasValue)
        self->commitHeader();
    self->m_field.append(at, qsizetype(length));
    self->m_lastWasValue = false;
    return 0;
}

int HttpConnection::onHeaderValue(http_parser *parser, const char *at, size_t length)
{
    if (holdHead(parser, length) != 0)
        return 1;
    HttpConnection *self = _self(parser);
    self->m_value.append(at, qsizetype(length));
    self->m_lastWasValue = true;
    return 0;
}

void HttpConnection::commitHeader()
{
    // Names are stored in lower case, which lookups such as accept-encoding rely on. The check
    // keeps a request without headers from adding an empty name.
    if (!m_field.isEmpty())
        m_request.headers.insert(m_field.toLower(), m_value.trimmed());
    m_field.clear();
    m_value.clear();
}

int HttpConnection::onHeadersComplete(http_parser *parser)
{
    HttpConnection *self = _self(parser);
    // No further name follows the last header, so it has to be stored here.
    self->commitHeader();
    self->m_request.method = http_method_str(static_cast<http_method>(parser->method));
    http_parser_url url;
    http_parser_url_init(&url);
    // The query is left out and nothing is decoded: /rows?x=1 gives /rows. A target that cannot be
    // parsed or has no path gives /.
    QByteArray path = "/";
    if (http_parser_parse_url(self->m_url.constData(), size_t(self->m_url.size()), parser->method == HTTP_CONNECT,
                              &url) == 0 &&
        (url.field_set & (1 << UF_PATH)))
        path = self->m_url.mid(url.field_data[UF_PATH].off, url.field_data[UF_PATH].len);
    self->m_request.path = path;
    self->m_request.remoteAddress = self->m_address;
    self->m_keepAlive = http_should_keep_alive(parser) != 0;
    self->m_wantsGzip = self->m_request.header("accept-encoding").contains("gzip");
    self->m_isHead = parser->method == HTTP_HEAD;
    // The state tells feed() which pause this is. Pausing keeps body bytes out of onBody() until
    // admission has set the cap and the sink.
    self->m_state = State::Admitting;
    http_parser_pause(parser, 1);
    return 0;
}

int HttpConnection::onBody(http_parser *parser, const char *at, size_t length)
{
    HttpConnection *self = _self(parser);
    self->m_bodyBytes += qint64(length);
    // Checked before the piece is stored. With a cap of 10, pieces of 6 and 5 bytes stop at the
    // second, and 6 bytes are kept; a body of exactly 10 passes.
    if (self->m_bodyBytes > self->m_bodyCap) {
        self->m_overCap = true;
        return 1;
    }
    // A body of undeclared length is counted as it comes (a declared one
    // was counted whole on admission).
    if (!self->m_authenticated && !self->m_request.bodySink && (parser->flags & F_CHUNKED) &&
        !self->hold(qint64(length))) {
        self->m_overBudget = true;
        return 1;
    }
    if (HttpBodySink *sink = self->m_request.bodySink.get()) {
        if (!sink->write(at, qsizetype(length))) {
            self->m_sinkFailed = true;
            return 1;
        }
        return 0;
    }
    self->m_request.body.append(at, qsizetype(length));
    return 0;
}

int HttpConnection::onMessageComplete(http_parser *parser)
{
    HttpConnection *self = _self(parser);
    self->m_state = State::Responding;
    http_parser_pause(parser, 1);
    return 0;
}

void HttpConnection::startAdmission()
{
    // The handler's own time must not count against the client. The handler gets a copy of the
    // request, because the sink and body are still to be added to m_request.
    m_deadline.stop();
    auto done = [](HttpConnection *self, HttpAdmission admission) { self->admitted(std::move(admission)); };
    _admit(QPointer<HttpConnection>(this), m_handlers, m_request, done);
}

void HttpConnection::admitted(HttpAdmission admission)
{
    // The connection may have been aborted while the handler decided; it exists until its deferred
    // deletion runs, so the pointer check in _admit() does not catch this.
    if (m_state != State::Admitting)
        return;
    if (admission.refusal) {
        // The body stays unread, so the connection cannot carry another request.
        m_keepAlive = false;
        m_state = State::Responding;
        send(std::move(*admission.refusal));
        return;
    }
    m_bodyCap = admission.bodyCap;
    m_overCapAnswer = std::move(admission.overCapAnswer);
    const bool chunked = (m_parser.flags & F_CHUNKED) != 0;
    // A declared length is refused before any of the body is read: with a cap of 1000, 1001 ends
    // here. The parser reports ULLONG_MAX when no length was given. Such bodies, and chunked ones,
    // are left to the count in onBody().
    if (!chunked && m_parser.content_length != ULLONG_MAX && m_parser.content_length > quint64(m_bodyCap)) {
        refuseOverCap();
        return;
    }
    m_request.bodySink = std::move(admission.bodySink);
    const bool declared = !chunked && m_parser.content_length != ULLONG_MAX;
    // Once the sender is known its head no longer counts; the body of a
    // request from anyone does, whole when its length is declared.
    m_authenticated = admission.authenticated;
    m_everAuthenticated = m_everAuthenticated || m_authenticated;
    if (m_authenticated)
        releaseHeld();
    else if (!m_request.bodySink && declared && !hold(qint64(m_parser.content_length))) {
        refuse(503, "busy");
        return;
    }
    // A body of known length (within the cap just checked) is read into
    // memory taken once, not grown through copies.
    if (!m_request.bodySink && declared)
        m_request.body.reserve(qsizetype(m_parser.content_length));
    // State, deadline and cap must be in place before the parser resumes, as feed() may reach the
    // request's end, and its answer, within this call. Without a declared length the time allowed
    // is that for a body as large as the cap.
    m_state = State::ReadingBody;
    m_deadline.start(m_limits.bodyTimeoutMs(declared ? qint64(m_parser.content_length) : m_bodyCap));
    http_parser_pause(&m_parser, 0);
    feed();
}

void HttpConnection::startResponse()
{
    m_deadline.stop();
    auto done = [](HttpConnection *self, HttpResponse response) { self->send(std::move(response)); };
    _respond(QPointer<HttpConnection>(this), m_handlers, std::move(m_request), done);
}

// Picks one of three body forms: a file or bytes in memory with a content-length, or a source with
// chunked transfer, since its length is not known beforehand. The head goes out first, so anything
// that can change status or headers has to be settled before it.
void HttpConnection::send(HttpResponse response)
{
    if (m_state == State::Closing)
        return;
    // The request is over: what it held goes back to the budget.
    releaseHeld();
    QByteArray body = std::move(response.body);
    qint64 length = body.size();
    if (!response.filePath.isEmpty()) {
        m_file = std::make_unique<QFile>(response.filePath);
        if (!m_file->open(QIODevice::ReadOnly)) {
            qCWarning(lcSync) << "cannot open a served file:" << m_file->errorString();
            m_file.reset();
            // Nothing has been written yet, so the client can still get a proper error answer.
            refuse(500, "internal error");
            return;
        }
        length = m_file->size();
    } else if (response.bodySource) {
        m_source = std::move(response.bodySource);
        if (response.compressible && m_wantsGzip) {
            m_sourceGzip = std::make_unique<GzipStream>();
            // The headers are added only when the stream can be used; otherwise the body goes out
            // plain and is not labelled as gzip.
            if (m_sourceGzip->isValid()) {
                response.headers.append(qMakePair(QByteArray("content-encoding"), QByteArray("gzip")));
                response.headers.append(qMakePair(QByteArray("vary"), QByteArray("accept-encoding")));
            } else {
                m_sourceGzip.reset();
            }
        }
    } else if (response.compressible && m_wantsGzip) {
        const QByteArray packed = gzipCompress(body);
        // An empty result means no packed form is available, and the body is sent as it is. When
        // packed, length must be taken again, or content-length would give the unpacked size.
        if (!packed.isEmpty()) {
            body = packed;
            length = body.size();
            response.headers.append(qMakePair(QByteArray("content-encoding"), QByteArray("gzip")));
            response.headers.append(qMakePair(QByteArray("vary"), QByteArray("accept-encoding")));
        }
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + _reason(response.status) + "\r\n";
    for (const auto &[name, value] : std::as_const(response.headers))
        head += name + ": " + value + "\r\n";
    if (m_source)
        head += "transfer-encoding: chunked\r\n";
    else
        head += "content-length: " + QByteArray::number(length) + "\r\n";
    head += m_keepAlive ? "connection: keep-alive\r\n\r\n" : "connection: close\r\n\r\n";
    m_socket->write(head);
    // A HEAD answer carries the headers of the full one, including the length, but no body bytes,
    // which the client would take for the start of the next answer.
    if (m_isHead) {
        m_file.reset();
        m_source.reset();
        finishResponse();
        return;
    }
    if (m_file) {
        writeFileChunk();
        return;
    }
    if (m_source) {
        pumpSource();
        return;
    }
    m_socket->write(body);
    finishResponse();
}

void HttpConnection::writeFileChunk()
{
    while (m_file && m_socket->bytesToWrite() < fileChunkBytes) {
        const QByteArray chunk = m_file->read(fileChunkBytes);
        if (chunk.isEmpty()) {
            // An empty read means either the end or an error, and atEnd() tells them apart. After
            // an error the promised content-length cannot be met, so the connection is cut rather
            // than reused.
            const bool failed = !m_file->atEnd();
            m_file.reset();
            if (failed) {
                qCWarning(lcSync) << "a served file could not be read to its end";
                abort();
                return;
            }
            finishResponse();
            return;
        }
        m_socket->write(chunk);
    }
}

void HttpConnection::pumpSource()
{
    // Bytes may leave the socket while a piece is still being made; m_sourceBusy keeps that signal
    // from asking the source for a second piece at the same time, which could mix up their order.
    if (!m_source || m_sourceBusy || m_state == State::Closing)
        return;
    if (m_socket->bytesToWrite() >= fileChunkBytes) {
        // Waiting for the client to take what was written: a client that
        // takes nothing for the idle time is dropped.
        m_deadline.start(m_limits.idleTimeoutMs);
        return;
    }
    // Making the piece is the source's time, not the client's, so no deadline runs until the
    // socket is full again.
    m_deadline.stop();
    m_sourceBusy = true;
    auto done = [](HttpConnection *self, std::optional<QByteArray> piece) { self->sourcePiece(std::move(piece)); };
    _nextPiece(QPointer<HttpConnection>(this), m_source, done);
}

void HttpConnection::sourcePiece(std::optional<QByteArray> piece)
{
    m_sourceBusy = false;
    if (!m_source || m_state == State::Closing)
        return;
    // The closing chunk is left out on purpose: a client sees a broken transfer instead of taking
    // a partial body for a whole one.
    if (!piece) {
        abort();
        return;
    }
    if (piece->isEmpty()) {
        // The packer may still hold bytes and its trailer; they have to go out before the zero
        // chunk that ends the body.
        if (m_sourceGzip) {
            const QByteArray tail = m_sourceGzip->finish();
            if (!tail.isEmpty())
                m_socket->write(_chunk(tail));
        }
        m_socket->write("0\r\n\r\n");
        m_source.reset();
        m_sourceGzip.reset();
        finishResponse();
        return;
    }
    const QByteArray bytes = m_sourceGzip ? m_sourceGzip->piece(*piece) : *piece;
    // An empty chunk would read as the end of the body, so the connection is dropped instead.
    if (m_sourceGzip && bytes.isEmpty()) {
        abort();
        return;
    }
    m_socket->write(_chunk(bytes));
    pumpSource();
}

void HttpConnection::finishResponse()
{
    if (!m_keepAlive) {
        closeAfterWrites();
        return;
    }
    // The idle deadline is started before feed(), which may find a following request in m_pending:
    // its head then sets its own deadline, and admission stops it. Started afterwards, the timer
    // would run against a working handler. The later readAvailable() fetches what waited in the
    // socket and does nothing if feed() already left the reading states.
    m_state = State::ReadingHead;
    markIdle();
    m_deadline.start(m_limits.idleTimeoutMs);
    http_parser_pause(&m_parser, 0);
    feed();
    readAvailable();
}

void HttpConnection::closeAfterWrites()
{
    // From here readAvailable() throws away whatever arrives. The deadline covers both the client
    // taking the rest of the answer and its closing of the connection.
    m_state = State::Draining;
    markIdle();
    m_deadline.start(m_limits.idleTimeoutMs);
    if (m_socket->bytesToWrite() > 0) {
        connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
            if (m_state == State::Draining && m_socket->bytesToWrite() == 0)
                halfClose();
        });
        return;
    }
    halfClose();
}

void HttpConnection::halfClose()
{
    // Closing outright while the client is still sending a body we refused
    // would reset the connection and could destroy our answer before the
    // client reads it. Ending our side only, and discarding what still
    // arrives until the client closes (or the idle time runs out), lets the
    // answer through.
    if (m_halfClosed)
        return;
    m_halfClosed = true;
    m_socket->flush();
    ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
    // Discards what gathered while nothing was read. A full read buffer would otherwise keep the
    // socket from taking in more, and the client's close would not be noticed.
    readAvailable();
}

void HttpConnection::refuseOverCap()
{
    // What the sink kept of the body is dropped with the request.
    m_request.bodySink.reset();
    // Reached from admitted() for a declared length and from feed() for a counted one. Both come
    // after the handler's answer was stored, so it is used in either case.
    if (!m_overCapAnswer) {
        refuse(413, "too large");
        return;
    }
    m_keepAlive = false;
    m_state = State::Responding;
    send(std::move(*m_overCapAnswer));
    m_overCapAnswer.reset();
}

void HttpConnection::refuse(int status, const char *code)
{
    // Must be cleared before send(), which writes the connection header from it and later decides
    // by it whether to close.
    m_keepAlive = false;
    m_state = State::Responding;
    HttpResponse response{status, {{"content-type", "application/json; charset=utf-8"}}, _errorBody(code), {}, true, {}};
    send(std::move(response));
}
