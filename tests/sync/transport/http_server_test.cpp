#include "app/sync/transport/http_server.h"
#include "tests/support/qt_printers.h"

#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <qcoro/qcorosignal.h>
#include <zlib.h>

using namespace Qt::StringLiterals;

namespace {

// Only a stuck test waits this long for a condition.
constexpr int stuckMs = 60000;

// A server whose requests to "/open" are admitted without knowing their
// sender and those to "/signed" as authenticated, both with bodies up to
// 1 MiB. Until open() every answer waits.
class GatedServer {
public:
    explicit GatedServer(HttpServer::Limits limits, bool opened = true)
        : server(HttpServer::Handlers{[](HttpRequest head) -> QCoro::Task<HttpAdmission> {
                                          HttpAdmission admission;
                                          admission.bodyCap = 1024 * 1024;
                                          admission.authenticated = head.path == "/signed";
                                          co_return admission;
                                      },
                                      [this](HttpRequest request) { return answer(std::move(request)); }},
                 limits)
        , m_open(opened)
    {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        m_gate.setSingleShot(true);
    }

    void open()
    {
        m_open = true;
        m_gate.start(0);
    }

    HttpServer server;
    int reached = 0; // requests whose whole body reached the handler

private:
    QCoro::Task<HttpResponse> answer(HttpRequest request)
    {
        ++reached;
        if (!m_open)
            co_await qCoro(&m_gate, &QTimer::timeout);
        co_return HttpResponse{200, {{"content-type", "application/json; charset=utf-8"}},
                               "{\"path\":\"" + request.path + "\"}", {}, true};
    }

    bool m_open;
    QTimer m_gate;
};

// One client connection spoken by hand.
struct Client {
    QTcpSocket socket;
    QByteArray received;

    explicit Client(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(socket.waitForConnected(stuckMs));
    }

    void send(const QByteArray &bytes) { socket.write(bytes); }
    bool closed() const { return socket.state() == QAbstractSocket::UnconnectedState; }
    bool answered() const { return received.contains("\r\n\r\n"); }
    int status() const { return received.split(' ').value(1).toInt(); }
    // Waits until an answer's head came or the server closed.
    void awaitAnswer()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return answered() || closed(); }, stuckMs));
    }
};

QByteArray hello()
{
    return "GET /hello HTTP/1.1\r\nhost: 127.0.0.1\r\n\r\n";
}

QByteArray post(const QByteArray &path, qint64 bodyBytes)
{
    return "POST " + path + " HTTP/1.1\r\nhost: 127.0.0.1\r\ncontent-length: " + QByteArray::number(bodyBytes) +
           "\r\n\r\n" + QByteArray(bodyBytes, 'b');
}

} // namespace

// A client that sends a byte now and then is closed once the head's (or the
// body's) deadline passes, although its connection is never idle as long.
TEST(HttpServerTest, ATricklingClientIsClosedAtTheDeadlineOfItsHeadOrBody)
{
    HttpServer::Limits limits;
    limits.idleTimeoutMs = stuckMs;
    limits.headTimeoutMs = 300;
    limits.bodyFloorMs = 300;
    struct Case {
        const char *name;
        QByteArray sentAtOnce;
        QByteArray trickled;
    };
    const Case cases[] = {
        {"a head", {}, "GET /hello HTTP/1.1\r\nx-padding: " + QByteArray(2000, 'p')},
        {"a body", "POST /open HTTP/1.1\r\ncontent-length: 2000\r\n\r\n", QByteArray(2000, 'b')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GatedServer gated(limits);
        Client client(gated.server.port());
        client.send(c.sentAtOnce);
        qsizetype sent = 0;
        QTimer trickle;
        QObject::connect(&trickle, &QTimer::timeout, [&] {
            if (!client.closed() && sent < c.trickled.size())
                client.send(c.trickled.mid(sent++, 1));
        });
        trickle.start(10);
        // The trickle would last 20 s, far beyond the 300 ms deadline.
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.closed() || sent == c.trickled.size(); }, stuckMs));
        EXPECT_TRUE(client.closed()) << "still open after " << sent << " bytes";
        EXPECT_TRUE(QTest::qWaitFor([&] { return gated.server.connectionCount() == 0; }, stuckMs));
        EXPECT_EQ(gated.reached, 0);
    }
}

// Beyond the cap, in all or from one address, a new connection takes the
// place of the longest-idle one that never authenticated a request; once
// every open connection has authenticated, the new one is answered 503 and
// closed while the others go on being served.
TEST(HttpServerTest, ANewConnectionTakesTheLongestIdlePlaceUnlessAllAuthenticated)
{
    struct Case {
        const char *name;
        int overall;
        int perAddress;
    };
    for (const Case &c : {Case{"in all", 3, 100}, Case{"from one address", 100, 3}}) {
        SCOPED_TRACE(c.name);
        HttpServer::Limits limits;
        limits.firstByteTimeoutMs = stuckMs;
        limits.maxConnections = c.overall;
        limits.maxConnectionsPerAddress = c.perAddress;
        GatedServer gated(limits);
        std::vector<std::unique_ptr<Client>> held;
        for (int i = 0; i < 3; ++i) {
            held.push_back(std::make_unique<Client>(gated.server.port()));
            ASSERT_TRUE(QTest::qWaitFor([&] { return gated.server.connectionCount() == i + 1; }, stuckMs));
        }

        Client extra(gated.server.port());
        extra.send(hello());
        extra.awaitAnswer();
        EXPECT_EQ(extra.status(), 200);
        EXPECT_TRUE(QTest::qWaitFor([&] { return held[0]->closed(); }, stuckMs));
        EXPECT_FALSE(held[1]->closed());
        EXPECT_FALSE(held[2]->closed());

        // The three open connections authenticate a request each and stay.
        for (Client *client : {held[1].get(), held[2].get(), &extra}) {
            client->received.clear();
            client->send(post("/signed", 10));
            client->awaitAnswer();
            EXPECT_EQ(client->status(), 200);
        }
        Client turnedAway(gated.server.port());
        turnedAway.awaitAnswer();
        EXPECT_EQ(turnedAway.status(), 503);
        EXPECT_TRUE(turnedAway.received.endsWith("{\"error\":\"busy\"}"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return turnedAway.closed(); }, stuckMs));
        held[1]->received.clear();
        held[1]->send(hello());
        held[1]->awaitAnswer();
        EXPECT_EQ(held[1]->status(), 200);
    }
}

// A connection that sends no byte is closed after the first byte's short
// deadline, however long the idle time between requests is.
TEST(HttpServerTest, AConnectionThatSendsNothingIsClosedSoon)
{
    HttpServer::Limits limits;
    limits.firstByteTimeoutMs = 200;
    limits.idleTimeoutMs = stuckMs;
    GatedServer gated(limits);
    Client silent(gated.server.port());
    EXPECT_TRUE(QTest::qWaitFor([&] { return silent.closed(); }, stuckMs));
    EXPECT_TRUE(silent.received.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return gated.server.connectionCount() == 0; }, stuckMs));
}

// Thirty requests from anyone, each with a body of 100 KiB, against a budget
// of 256 KiB for such requests: the server never holds more, answers the
// rest 503, still takes an authenticated request meanwhile, and has the
// whole budget back once the answers are out.
TEST(HttpServerTest, RequestsFromAnyoneHoldNoMoreThanTheBudget)
{
    constexpr qint64 budget = 256 * 1024;
    constexpr qint64 bodyBytes = 100 * 1024;
    struct Case {
        const char *name;
        bool chunked;
    };
    for (const Case &c : {Case{"declared lengths", false}, Case{"chunked bodies", true}}) {
        SCOPED_TRACE(c.name);
        HttpServer::Limits limits;
        limits.maxConnectionsPerAddress = 64;
        limits.unauthenticatedBytes = budget;
        GatedServer gated(limits, false);
        std::vector<std::unique_ptr<Client>> clients;
        for (int i = 0; i < 30; ++i) {
            clients.push_back(std::make_unique<Client>(gated.server.port()));
            if (c.chunked)
                clients.back()->send("POST /open HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\n" +
                                     QByteArray::number(bodyBytes, 16) + "\r\n" + QByteArray(bodyBytes, 'b') +
                                     "\r\n0\r\n\r\n");
            else
                clients.back()->send(post("/open", bodyBytes));
        }
        const auto busy = [&] {
            return std::count_if(clients.cbegin(), clients.cend(),
                                 [](const auto &client) { return client->answered() && client->status() == 503; });
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return busy() + gated.reached == 30; }, stuckMs));
        EXPECT_LE(gated.server.unauthenticatedPeak(), budget);
        EXPECT_LE(gated.reached, 2);
        if (!c.chunked) {
            EXPECT_EQ(gated.reached, 2);
        }

        Client signedClient(gated.server.port());
        signedClient.send(post("/signed", bodyBytes));
        const int before = gated.reached;
        EXPECT_TRUE(QTest::qWaitFor([&] { return gated.reached == before + 1; }, stuckMs));

        gated.open();
        signedClient.awaitAnswer();
        EXPECT_EQ(signedClient.status(), 200);
        EXPECT_TRUE(QTest::qWaitFor([&] { return gated.server.unauthenticatedBytes() == 0; }, stuckMs));
    }
}

// Every JSON answer is compressed for a client that asks, the shortest too.
TEST(HttpServerTest, EvenAShortAnswerIsCompressedForAClientThatAsks)
{
    GatedServer gated({});
    Client client(gated.server.port());
    client.send("GET /hello HTTP/1.1\r\nhost: 127.0.0.1\r\naccept-encoding: gzip\r\nconnection: close\r\n\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.closed(); }, stuckMs));
    const qsizetype headEnd = client.received.indexOf("\r\n\r\n");
    ASSERT_GT(headEnd, 0);
    EXPECT_TRUE(client.received.left(headEnd).contains("content-encoding: gzip"));

    const QByteArray packed = client.received.mid(headEnd + 4);
    QByteArray plain(256, '\0');
    z_stream stream{};
    ASSERT_EQ(inflateInit2(&stream, 16 + MAX_WBITS), Z_OK);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    stream.avail_in = uInt(packed.size());
    stream.next_out = reinterpret_cast<Bytef *>(plain.data());
    stream.avail_out = uInt(plain.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    plain.resize(qsizetype(stream.total_out));
    inflateEnd(&stream);
    EXPECT_EQ(plain, "{\"path\":\"/hello\"}");
}
