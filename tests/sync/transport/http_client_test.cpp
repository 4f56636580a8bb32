#include "app/sync/transport/gzip.h"
#include "app/sync/transport/http_client.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 mib = qint64(1) << 20;
constexpr int stallMs = 30000;

// The body every answer below carries: a block repeated, half noise and
// half rows of text, so that packed it is about half its size, as a
// manifest answer is.
constexpr qsizetype blockBytes = 1024 * 1024;

const QByteArray &block()
{
    static const QByteArray bytes = [] {
        QByteArray noise(blockBytes / 2, Qt::Uninitialized);
        QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        QByteArray rows;
        for (int i = 0; rows.size() < blockBytes / 2; ++i)
            rows += R"({"uuid":"n)" + QByteArray::number(i) + R"(","title":"Orchard survey )" +
                    QByteArray::number(i * 7) + R"("},)";
        return noise + rows.left(blockBytes / 2);
    }();
    return bytes;
}

// How a peer spoils its packed answer.
enum class Spoil { None, CutShort, Damaged };

// A peer that answers one request with bodyBytes of the body, chunked,
// gzip-packed as it goes out when asked, and made only as the client takes
// it in (at most a mebibyte waits in its socket). It counts the bytes of
// the body it has sent, as they were before packing.
class StreamingPeer {
public:
    StreamingPeer(qint64 bodyBytes, bool packed, Spoil spoil = Spoil::None)
        : m_bodyBytes(bodyBytes)
        , m_packed(packed)
        , m_spoil(spoil)
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QUrl url() const { return QUrl(u"http://127.0.0.1:%1/manifest"_s.arg(m_server.serverPort())); }
    qint64 sent() const { return m_made; }
    // What the body's bytes became on the wire, on average: above 1 when
    // packed.
    double packing() const { return m_wire > 0 ? double(m_made) / double(m_wire) : 1.0; }
    const QByteArray &requestHead() const { return m_head; }

private:
    void serve(QTcpSocket *socket)
    {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            m_head += socket->readAll();
            if (!m_head.contains("\r\n\r\n") || m_answering)
                return;
            m_answering = true;
            socket->write("HTTP/1.1 200 OK\r\ncontent-type: application/json\r\ntransfer-encoding: chunked\r\n" +
                          QByteArray(m_packed ? "content-encoding: gzip\r\n" : "") + "\r\n");
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { pump(socket); });
            pump(socket);
        });
    }

    void pump(QTcpSocket *socket)
    {
        while (!m_ended && socket->bytesToWrite() < mib) {
            QByteArray piece;
            if (m_made < m_bodyBytes) {
                piece = block().left(qsizetype(std::min<qint64>(blockBytes, m_bodyBytes - m_made)));
                m_made += piece.size();
                if (m_packed)
                    piece = m_gzip.piece(piece);
                if (m_spoil == Spoil::Damaged && m_made > m_bodyBytes / 2 && !m_damaged) {
                    piece[piece.size() / 2] = char(piece[piece.size() / 2] ^ 0x5a);
                    m_damaged = true;
                }
            } else {
                m_ended = true;
                if (m_packed && m_spoil != Spoil::CutShort)
                    piece = m_gzip.finish();
            }
            m_wire += piece.size();
            if (!piece.isEmpty())
                socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
            if (m_ended)
                socket->write("0\r\n\r\n");
        }
    }

    QTcpServer m_server;
    qint64 m_bodyBytes;
    bool m_packed;
    Spoil m_spoil;
    GzipStream m_gzip;
    QByteArray m_head;
    bool m_answering = false;
    bool m_ended = false;
    bool m_damaged = false;
    qint64 m_made = 0;
    qint64 m_wire = 0;
};

// The most a TCP buffer of the kernel grows to, for receiving or sending
// (the third figure of tcp_rmem or tcp_wmem).
qint64 kernelBufferBytes(const char *name)
{
    QFile file(QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        return 6 * mib;
    return file.readAll().simplified().split(' ').value(2).toLongLong();
}

// A slow reader: it checks every byte it takes against the body and notes
// how far the peer had got ahead of it, then lets the event loop run for a
// millisecond before taking the next piece.
class SlowSink : public HttpAnswerSink {
public:
    explicit SlowSink(const StreamingPeer &peer)
        : m_peer(peer)
    {
    }

    QCoro::Task<> take(QByteArray piece) override
    {
        for (qsizetype i = 0; i < piece.size();) {
            const qsizetype at = qsizetype(m_taken % blockBytes);
            const qsizetype length = std::min(piece.size() - i, blockBytes - at);
            m_whole = m_whole && QByteArrayView(piece).sliced(i, length) == QByteArrayView(block()).sliced(at, length);
            i += length;
            m_taken += length;
        }
        m_mostAhead = std::max(m_mostAhead, m_peer.sent() - m_taken);
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(1);
        co_await qCoro(&pause, &QTimer::timeout);
    }

    qint64 taken() const { return m_taken; }
    bool whole() const { return m_whole; }
    qint64 mostAhead() const { return m_mostAhead; }

private:
    const StreamingPeer &m_peer;
    qint64 m_taken = 0;
    bool m_whole = true;
    qint64 m_mostAhead = 0;
};

// The failure of a request to url; empty when it succeeded. (waitFor
// would never return from a task that throws.)
QCoro::Task<QString> failureOf(HttpClient &client, QUrl url)
{
    try {
        co_await client.send("POST", url, "application/json", "{}", stallMs, 64 * mib);
    } catch (const AppError &error) {
        co_return error.message();
    }
    co_return QString();
}

// What a request ends with: its status and body, or its failure.
struct Outcome {
    int status = 0;
    QByteArray body;
    QString failure;
};

QCoro::Task<Outcome> outcomeOf(HttpClient &client, QUrl url, qint64 cap = 64 * mib)
{
    try {
        const HttpResult result = co_await client.send("POST", url, "application/json", "{}", stallMs, cap);
        co_return Outcome{result.status, result.body, {}};
    } catch (const AppError &error) {
        co_return Outcome{0, {}, error.message()};
    }
}

// A peer that answers every request with the same bytes, then closes the
// connection or keeps it open; it counts connections and requests.
class CannedPeer {
public:
    CannedPeer(QByteArray answer, bool closeAfter)
        : m_answer(std::move(answer))
        , m_closeAfter(closeAfter)
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QUrl url() const { return QUrl(u"http://127.0.0.1:%1/hello"_s.arg(m_server.serverPort())); }
    int connections() const { return m_connections; }
    int requests() const { return m_requests; }

private:
    void serve(QTcpSocket *socket)
    {
        ++m_connections;
        auto head = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
            *head += socket->readAll();
            // Each request here is a head and the two bytes of "{}".
            while (head->contains("\r\n\r\n{}")) {
                head->remove(0, head->indexOf("\r\n\r\n{}") + 6);
                ++m_requests;
                socket->write(m_answer);
                if (m_closeAfter)
                    socket->disconnectFromHost();
            }
        });
    }

    QTcpServer m_server;
    QByteArray m_answer;
    bool m_closeAfter;
    int m_connections = 0;
    int m_requests = 0;
};

} // namespace

// An answer streamed to a reader slower than the network, packed or not,
// arrives whole and holds the peer back: what waits in front of the reader
// is the socket's read-ahead, the kernel's buffers on both sides and the
// peer's own write queue, never the answer.
TEST(HttpClientTest, AStreamedAnswerIsHeldBackForASlowReaderPackedOrNot)
{
    constexpr qint64 bodyBytes = 192 * mib;
    const qint64 inFlight = 4 * mib + kernelBufferBytes("/proc/sys/net/ipv4/tcp_rmem") +
                            kernelBufferBytes("/proc/sys/net/ipv4/tcp_wmem") + 2 * blockBytes;
    for (const bool packed : {true, false}) {
        SCOPED_TRACE(packed ? "packed" : "plain");
        StreamingPeer peer(bodyBytes, packed);
        SlowSink sink(peer);
        HttpClient client;
        const HttpResult answer =
            QCoro::waitFor(client.stream("POST", peer.url(), "application/json", "{}", stallMs, 4 * bodyBytes, sink));
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(sink.taken(), bodyBytes);
        EXPECT_TRUE(sink.whole());
        EXPECT_LT(sink.mostAhead(), qint64(double(inFlight) * peer.packing()) + blockBytes);
        EXPECT_TRUE(peer.requestHead().toLower().contains("\r\naccept-encoding: gzip\r\n"));
    }
}

// A packed answer cut short or damaged fails the request: never taken as a
// whole answer.
TEST(HttpClientTest, APackedAnswerCutShortOrDamagedFails)
{
    for (const Spoil spoil : {Spoil::CutShort, Spoil::Damaged}) {
        SCOPED_TRACE(spoil == Spoil::CutShort ? "cut short" : "damaged");
        StreamingPeer peer(3 * mib, true, spoil);
        HttpClient client;
        EXPECT_EQ(QCoro::waitFor(failureOf(client, peer.url())), u"对方的回答压缩数据不完整或已损坏"_s);
    }
}

// Answers as a peer may send them: whole by length, chunked or up to the
// connection's end are read; any cut short, no HTTP at all, in an encoding
// never asked for or declared beyond the cap fail with what went wrong; a
// refusal keeps its status and body.
TEST(HttpClientTest, AnswersAreReadWholeOrFailWithTheirFault)
{
    const QString closedEarly = u"对方在回答完之前关闭了连接"_s;
    const struct {
        const char *name;
        QByteArray answer;
        int status;
        QByteArray body;
        QString failure; // a part of it
    } cases[] = {
        {"by length", "HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\nhello", 200, "hello", {}},
        {"chunked", "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n3\r\nhel\r\n2\r\nlo\r\n0\r\n\r\n", 200,
         "hello", {}},
        {"to the end", "HTTP/1.1 200 OK\r\nconnection: close\r\n\r\nhello", 200, "hello", {}},
        {"after interim answers",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\ncontent-encoding: gzip\r\n\r\n"
         "HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\nhello",
         200, "hello", {}},
        {"packed", "HTTP/1.1 200 OK\r\ncontent-encoding: gzip\r\ncontent-length: " +
                       QByteArray::number(gzipCompress("hello").size()) + "\r\n\r\n" + gzipCompress("hello"),
         200, "hello", {}},
        {"refused", "HTTP/1.1 404 Not Found\r\ncontent-length: 21\r\n\r\n{\"error\":\"not found\"}", 404,
         "{\"error\":\"not found\"}", {}},
        {"cut short by length", "HTTP/1.1 200 OK\r\ncontent-length: 50\r\n\r\nhello", 0, {}, closedEarly},
        {"cut short chunked", "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n5\r\nhello\r\n", 0, {},
         closedEarly},
        {"head cut short", "HTTP/1.1 200 OK\r\ncontent-len", 0, {}, closedEarly},
        {"nothing", "", 0, {}, closedEarly},
        {"no HTTP", "SSH-2.0-OpenSSH_9.2\r\n\r\n", 0, {}, u"不是有效的 HTTP"_s},
        {"unknown encoding", "HTTP/1.1 200 OK\r\ncontent-encoding: br\r\ncontent-length: 5\r\n\r\nhello", 0, {},
         u"无法解读的编码"_s},
        {"interim answers without end", QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(9), 0, {},
         u"more than 8 interim answers"_s},
        {"declared beyond the cap", "HTTP/1.1 200 OK\r\ncontent-length: 2000000\r\n\r\n", 0, {}, u"超过 1.00 MiB"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CannedPeer peer(c.answer, true);
        HttpClient client;
        const Outcome outcome = QCoro::waitFor(outcomeOf(client, peer.url(), mib));
        EXPECT_TRUE(outcome.failure.contains(c.failure)) << outcome.failure.toStdString();
        EXPECT_EQ(outcome.failure.isEmpty(), c.failure.isEmpty()) << outcome.failure.toStdString();
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.body, c.body);
    }
}

// Requests to a peer one after another go over one connection while it
// stays open; one the peer has closed meanwhile is opened anew and the
// request goes through, as does a request after the client let its
// connections go.
TEST(HttpClientTest, AnOpenConnectionCarriesTheNextRequestAndAClosedOneIsOpenedAgain)
{
    const QByteArray answer = "HTTP/1.1 200 OK\r\ncontent-length: 2\r\nconnection: keep-alive\r\n\r\nok";
    for (const bool peerCloses : {false, true}) {
        SCOPED_TRACE(peerCloses ? "the peer closes after each answer" : "the peer keeps connections");
        CannedPeer peer(answer, peerCloses);
        HttpClient client;
        for (int i = 0; i < 3; ++i) {
            const Outcome outcome = QCoro::waitFor(outcomeOf(client, peer.url()));
            EXPECT_EQ(outcome.body, "ok") << outcome.failure.toStdString();
        }
        EXPECT_EQ(peer.requests(), 3);
        EXPECT_EQ(peer.connections(), peerCloses ? 3 : 1);
        client.close();
        EXPECT_EQ(QCoro::waitFor(outcomeOf(client, peer.url())).body, "ok");
        EXPECT_EQ(peer.connections(), peerCloses ? 4 : 2);
    }
}
