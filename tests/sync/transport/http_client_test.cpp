#include "app/sync/transport/gzip.h"
#include "app/sync/transport/http_client.h"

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
};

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

} // namespace

// An answer streamed to a reader slower than the network, packed or not,
// arrives whole. A packed one (what every device of ours answers, since the
// client asks for gzip) holds the peer back: the transport's read-ahead and
// the sockets' buffers stand in front of the reader, not the answer. (Qt
// unpacking a packed answer itself had its thread read a whole answer ahead
// of the reader.) A plain answer's read-ahead is left to Qt's own thread,
// which does not always take the read buffer's size in time: only its
// delivery is checked.
TEST(HttpClientTest, AStreamedAnswerIsHeldBackForASlowReaderPackedOrNot)
{
    constexpr qint64 bodyBytes = 192 * mib;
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
        if (packed)
            EXPECT_LT(sink.mostAhead(), bodyBytes / 2);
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
