#include "app/data/sync/trusted_devices.h"
#include "app/sync/transport/request_signing.h"
#include "tests/support/qt_printers.h"
#include "tests/sync/clip_engine_fixture.h"
#include "tests/sync/raw_http.h"

#include <QTcpSocket>
#include <QTest>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using Json = nlohmann::json;

namespace {

// Only a stuck test waits this long for a condition.
constexpr int stuckMs = 60000;

QHostAddress loopback(int last)
{
    return QHostAddress(u"127.0.0.%1"_s.arg(last));
}

// A connection from a given loopback address that sends nothing and is
// opened again whenever the service drops it, as a client holding slots
// would.
class IdleCrowd {
public:
    IdleCrowd(quint16 port, int connections, int addresses, int firstAddress)
        : m_port(port)
    {
        for (int i = 0; i < connections; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            QTcpSocket *raw = socket.get();
            const QHostAddress from = loopback(firstAddress + i % addresses);
            QObject::connect(raw, &QTcpSocket::disconnected, raw, [this, raw, from] {
                ++dropped;
                open(raw, from);
            });
            open(raw, from);
            m_sockets.push_back(std::move(socket));
        }
    }

    ~IdleCrowd()
    {
        for (const auto &socket : m_sockets) {
            socket->disconnect();
            socket->abort();
        }
    }

    int dropped = 0;

private:
    void open(QTcpSocket *socket, const QHostAddress &from)
    {
        socket->abort();
        socket->bind(from);
        socket->connectToHost(QHostAddress::LocalHost, m_port);
    }

    quint16 m_port;
    std::vector<std::unique_ptr<QTcpSocket>> m_sockets;
};

Json bodyOf(const RawHttp::Answer &answer)
{
    return Json::parse(answer.body.cbegin(), answer.body.cend(), nullptr, false);
}

// Answers to requests sent back to back on one connection, in order.
QList<int> pipelined(quint16 port, const QHostAddress &from, int requests)
{
    QTcpSocket socket;
    socket.bind(from);
    socket.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(socket.waitForConnected(stuckMs));
    QByteArray batch;
    for (int i = 0; i < requests; ++i)
        batch += "GET /hello HTTP/1.1\r\nhost: 127.0.0.1\r\n\r\n";
    socket.write(batch);
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.count("\"app\":\"tessaline\"") == requests; }, stuckMs))
        << received.toStdString();
    QList<int> statuses;
    for (qsizetype at = received.indexOf("HTTP/1.1 "); at >= 0; at = received.indexOf("HTTP/1.1 ", at + 1))
        statuses.append(received.mid(at + 9, 3).toInt());
    return statuses;
}

} // namespace

// A crowd of connections that send nothing and come back as soon as they
// are dropped holds no slot anyone needs: each newcomer takes the place of
// the longest-idle one that never authenticated.
class IdleConnectionsTest : public ClipEngineFixture {
protected:
    void SetUp() override
    {
        ClipEngineFixture::SetUp();
        signer.id = u"00000000000000aa"_s;
        signer.secret = QString::fromLatin1(QByteArray(32, 's').toBase64());
        signer.trustedAt = nowMs;
        TestCoro::wait(TrustedDevices::addPeer(NotesDb::instance(), signer));
    }

    RawHttp::Headers signedHeaders(const QString &method, const QString &path) const
    {
        const qint64 slot = RequestSigning::timeSlot();
        return {{"x-device", signer.id.toUtf8()},
                {"x-slot", QByteArray::number(slot)},
                {"x-auth", RequestSigning::authToken(signer.secret, method, path, slot).toUtf8()}};
    }

    TrustedDevice signer;
};

TEST_F(IdleConnectionsTest, AnIdleCrowdFromEightAddressesLetsEveryoneElseIn)
{
    IdleCrowd crowd(engine->port(), 100, 8, 2);
    // The crowd has filled the service and is pushing its own out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return crowd.dropped >= 36; }, stuckMs));

    const RawHttp::Answer hello = RawHttp::request(engine->port(), "GET", "/hello", {}, {}, loopback(20));
    EXPECT_EQ(hello.status, 200);
    EXPECT_EQ(bodyOf(hello)["name"], "Desk");

    const RawHttp::Answer pushed = RawHttp::request(engine->port(), "POST", "/push",
                                                    signedHeaders(u"POST"_s, u"/push"_s), "{}", loopback(21));
    EXPECT_EQ(pushed.status, 200);
    EXPECT_TRUE(bodyOf(pushed).contains("accepted")) << pushed.body.toStdString();

    const RawHttp::Answer clip =
        RawHttp::request(engine->port(), "POST", "/clip", {{"x-clip-token", token}},
                         R"({"title":"Kept","markdown":"Clipped while crowded."})", loopback(22));
    EXPECT_EQ(clip.status, 200);
    EXPECT_EQ(bodyOf(clip)["title"], "Kept");

    // A client with four connections, each carrying three pipelined
    // requests, gets every answer in order.
    for (int connection = 0; connection < 4; ++connection)
        EXPECT_EQ(pipelined(engine->port(), loopback(23), 3), (QList<int>{200, 200, 200}));
}

// Sixteen idle connections from one address do not lock that address out:
// its real client is served, and so is a signed request from it.
TEST_F(IdleConnectionsTest, IdleConnectionsOfAnAddressDoNotShutItOut)
{
    IdleCrowd crowd(engine->port(), 20, 1, 30);
    ASSERT_TRUE(QTest::qWaitFor([&] { return crowd.dropped >= 4; }, stuckMs));
    for (int connection = 0; connection < 4; ++connection)
        EXPECT_EQ(pipelined(engine->port(), loopback(30), 2), (QList<int>{200, 200}));
    const RawHttp::Answer pushed = RawHttp::request(engine->port(), "POST", "/push",
                                                    signedHeaders(u"POST"_s, u"/push"_s), "{}", loopback(30));
    EXPECT_EQ(pushed.status, 200);
}
