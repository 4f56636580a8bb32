#include "tests/sync/device_process.h"
#include "tests/sync/raw_http.h"

#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int stuckMs = 120000;
constexpr qint64 pieceBytes = 64 * 1024;

// The most memory the process ever had resident, in KiB.
qint64 peakResidentKiB(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// A client that sends a request's head and then its body piece by piece,
// never holding more than a few pieces itself, until the whole body is out,
// the server answers or the server closes.
class Flood {
public:
    Flood(int port, const QByteArray &path, qint64 bodyBytes, bool chunked)
        : m_left(bodyBytes)
        , m_chunked(chunked)
    {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { m_received += m_socket.readAll(); });
        QObject::connect(&m_socket, &QTcpSocket::bytesWritten, [this] { pump(); });
        m_socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        EXPECT_TRUE(m_socket.waitForConnected(stuckMs));
        m_socket.write("POST " + path + " HTTP/1.1\r\nhost: 127.0.0.1\r\ncontent-type: application/json\r\n" +
                       (chunked ? QByteArray("transfer-encoding: chunked\r\n")
                                : "content-length: " + QByteArray::number(bodyBytes) + "\r\n") +
                       "\r\n");
        pump();
    }

    bool done() const
    {
        return m_received.contains("\r\n\r\n") || m_socket.state() != QAbstractSocket::ConnectedState ||
               (m_left == 0 && m_socket.bytesToWrite() == 0);
    }
    int status() const { return m_received.split(' ').value(1).toInt(); }

private:
    void pump()
    {
        static const QByteArray piece(pieceBytes, 'x');
        while (!done() && m_left > 0 && m_socket.bytesToWrite() < 4 * pieceBytes) {
            const qint64 size = std::min(m_left, pieceBytes);
            m_left -= size;
            if (m_chunked)
                m_socket.write(QByteArray::number(size, 16) + "\r\n" + piece.left(size) + "\r\n" +
                               (m_left == 0 ? "0\r\n\r\n" : ""));
            else
                m_socket.write(piece.left(size));
        }
    }

    QTcpSocket m_socket;
    qint64 m_left;
    bool m_chunked;
    QByteArray m_received;
};

} // namespace

// Thirty connections, each sending 60 MiB to the pairing route that anyone
// may call (half with a declared length, half chunked), leave the device
// process under 64 MiB above what it had needed before, and it keeps
// answering.
TEST(UnsignedFloodTest, ThirtyBodiesOfSixtyMebibytesLeaveTheDeviceSmall)
{
    QTemporaryDir root;
    // Every connection is let in, so that only the bodies' limits hold.
    DeviceProcess device(root.path(), {u"--per-address"_s, u"64"_s});
    const qint64 before = peakResidentKiB(device.processId());
    ASSERT_GT(before, 0);

    std::vector<std::unique_ptr<Flood>> floods;
    for (int i = 0; i < 30; ++i)
        floods.push_back(std::make_unique<Flood>(device.port(), "/pair/request", 60LL * 1024 * 1024, i % 2 == 1));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(floods.cbegin(), floods.cend(), [](const auto &flood) { return flood->done(); }); },
        stuckMs));
    for (const auto &flood : floods)
        EXPECT_EQ(flood->status(), 413);
    EXPECT_EQ(RawHttp::request(device.port(), "GET", "/hello").status, 200);

    const qint64 grown = peakResidentKiB(device.processId()) - before;
    EXPECT_LT(grown, 64 * 1024) << "the device grew by " << grown << " KiB";
}
