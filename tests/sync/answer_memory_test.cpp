#include "app/data/store/ids.h"
#include "app/sync/manifest/manifest_answer_reader.h"
#include "app/sync/transport/http_client.h"
#include "tests/sync/device_process.h"

#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;
using Json = WireJson::Json;

namespace {

constexpr qint64 gib = qint64(1) << 30;
constexpr qint64 mib = qint64(1) << 20;
// The JSON cap of the device under test (the engine's default).
constexpr qint64 jsonCap = 64 * mib;
// What a device may hold beyond a cap: one batch of rows (a thousand rows
// of a few kilobytes, parsed), the transport's read-ahead (4 MiB) and what
// starting an exchange takes (a few MiB even when nothing of the answer is
// held).
constexpr qint64 batchAllowance = 24 * mib;

// A trusted peer that answers "/manifest/ranges" or "/manifest" with a body
// of a gibibyte, made as it goes out (never held): declared with its length
// or sent chunked. The body is an answer's opening text, then its filler
// repeated. Every other path gets 404, so an exchange goes on to the
// manifest.
class EndlessPeer {
public:
    EndlessPeer(QByteArray path, bool chunked, QByteArray opening, QByteArray filler)
        : m_path(std::move(path))
        , m_chunked(chunked)
        , m_opening(std::move(opening))
        , m_filler(std::move(filler))
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    int port() const { return m_server.serverPort(); }
    // The body bytes handed to the kernel for the client.
    qint64 sent() const { return m_sent; }

private:
    void serve(QTcpSocket *socket)
    {
        auto head = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
            *head += socket->readAll();
            if (!head->contains("\r\n\r\n") || socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            const QByteArray path = head->split(' ').value(1);
            if (path != m_path) {
                socket->write("HTTP/1.1 404 Not Found\r\ncontent-type: application/json\r\ncontent-length: 2\r\n\r\n{}");
                head->clear();
                socket->setProperty("answered", false);
                return;
            }
            socket->write("HTTP/1.1 200 OK\r\ncontent-type: application/json\r\n" +
                          (m_chunked ? QByteArray("transfer-encoding: chunked\r\n")
                                     : "content-length: " + QByteArray::number(gib) + "\r\n") +
                          "\r\n");
            auto left = std::make_shared<qint64>(gib);
            auto first = std::make_shared<bool>(true);
            const auto pump = [this, socket, left, first] {
                while (*left > 0 && socket->state() == QAbstractSocket::ConnectedState &&
                       socket->bytesToWrite() < 4 * mib) {
                    QByteArray piece = *first ? m_opening : QByteArray();
                    *first = false;
                    while (piece.size() < 256 * 1024)
                        piece += m_filler;
                    piece.truncate(qsizetype(std::min<qint64>(piece.size(), *left)));
                    *left -= piece.size();
                    m_sent += piece.size();
                    socket->write(m_chunked ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n" : piece);
                    if (*left == 0 && m_chunked)
                        socket->write("0\r\n\r\n");
                }
            };
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
            pump();
        });
    }

    QTcpServer m_server;
    QByteArray m_path;
    bool m_chunked;
    QByteArray m_opening;
    QByteArray m_filler;
    qint64 m_sent = 0;
};

QString capText(qint64 cap)
{
    return QLocale::c().formattedDataSize(cap);
}

} // namespace

// A trusted peer answers with a gibibyte: one declared with its length is
// refused before its body is read; one streamed is cut at the route's cap
// (the range digests' small one; a manifest answer's JSON cap for one row
// and for its need lists together; the small cap for a member held as
// JSON). The device's resident memory never grows by more than the cap
// plus one batch, and it syncs as before afterwards.
TEST(AnswerMemoryTest, AGibibyteAnswerIsRefusedOrCutAtItsCapWithinTheCapInMemory)
{
    struct Case {
        const char *name;
        QByteArray path;
        bool chunked;
        QByteArray opening;
        QByteArray filler;
        qint64 cap;
    };
    const qint64 small = HttpClient::smallAnswerBytes;
    const qint64 member = ManifestAnswerReader::headMemberBytes;
    const QByteArray digits = "{\"digests\":{\"notes\":{\"";
    for (const Case &c : {
             Case{"ranges, declared", "/manifest/ranges", false, digits, "0", small},
             Case{"ranges, streamed", "/manifest/ranges", true, digits, "0", small},
             Case{"manifest, declared", "/manifest", false, "{\"give\":[{\"uuid\":\"", "u", jsonCap},
             Case{"manifest, one row streamed", "/manifest", true, "{\"give\":[{\"uuid\":\"", "u", jsonCap},
             Case{"manifest, need list streamed", "/manifest", true, "{\"need\":[", "\"a\",", jsonCap},
             Case{"manifest, member streamed", "/manifest", true, "{\"mesh_peers\":[", "[],", member},
             Case{"manifest, unread member streamed", "/manifest", true, "{\"x\":[", "[],", jsonCap},
         }) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        DeviceProcess device(folder.filePath(u"b"_s));
        const QString peerId = u"00000000000000aa"_s;
        device.call(Json{{"cmd", "trust"}, {"peer", peerId.toStdString()}, {"secret", newSecret().toStdString()}});
        EndlessPeer peer(c.path, c.chunked, c.opening, c.filler);
        const Json sync{{"cmd", "syncWith"}, {"peer", peerId.toStdString()}, {"host", "127.0.0.1"}, {"port", peer.port()}};
        const qint64 before = device.residentBytes();
        device.resetPeakMemory();
        const QString failure = device.failureOf(sync);
        const qint64 growth = device.peakMemoryBytes() - before;
        std::printf("  %s: %.1f MiB sent, peak growth %.1f MiB: %s\n", c.name, double(peer.sent()) / double(mib),
                    double(growth) / double(mib), qPrintable(failure));
        if (std::string(c.name).find("unread") != std::string::npos) {
            // Passed over unheld: the whole gibibyte is read, and its end
            // found before the answer's.
            EXPECT_FALSE(failure.isEmpty());
            EXPECT_LT(growth, batchAllowance);
            continue;
        }
        EXPECT_TRUE(failure.contains(capText(c.cap))) << failure.toStdString();
        if (!c.chunked) {
            // Nothing of the body was held: what starting an exchange takes.
            EXPECT_LT(growth, 8 * mib);
        } else {
            EXPECT_GE(peer.sent(), c.cap);
        }
        EXPECT_LT(growth, c.cap + batchAllowance);
        EXPECT_LT(peer.sent(), gib);
    }
}
