/*
 * Relays each connection between a front and its device as raw bytes, with faults put in. A
 * listener made by addDevice() leads to accept(), which gathers bytes until the request head is
 * complete and rolls once for a drop or a delay; open() then rolls for a cut, connects to the
 * device and pumps both ways. Everything runs in signal handlers on the event loop, and the rolls
 * share one generator, so the faults a seed gives also depend on the order in which heads arrive.
 */
#include "tests/sync/flaky_link.h"

#include <QTcpSocket>
#include <QTimer>

FlakyLink::FlakyLink(quint16 port, unsigned seed)
    : m_port(port)
    , m_random(seed)
{
}

FlakyLink::~FlakyLink() = default;

bool FlakyLink::addDevice(const QString &deviceId, const QHostAddress &front, const QHostAddress &target)
{
    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(front, m_port))
        return false;
    // Stays valid after the move below, which hands over ownership but leaves the server where it
    // is.
    QTcpServer *listener = server.get();
    connect(listener, &QTcpServer::newConnection, this, [this, listener, target] { accept(listener, target); });
    m_fronts.push_back(Front{std::move(server), target});
    m_frontOf.insert(deviceId.toLatin1(), front);
    return true;
}

void FlakyLink::accept(QTcpServer *server, const QHostAddress &target)
{
    while (QTcpSocket *client = server->nextPendingConnection()) {
        ++m_connections;
        client->setParent(this);
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        // The first request's head tells who calls.
        auto head = std::make_shared<QByteArray>();
        auto started = std::make_shared<bool>(false);
        connect(client, &QTcpSocket::readyRead, this, [this, client, target, head, started] {
            if (*started)
                return;
            head->append(client->readAll());
            if (!head->contains("\r\n\r\n"))
                return;
            *started = true;
            // Later bytes now stay in the client's buffer, also during a delay, until open() reads
            // them.
            disconnect(client, &QTcpSocket::readyRead, this, nullptr);
            const int fault = roll();
            if (fault < m_faults.dropPercent) {
                ++m_dropped;
                client->abort();
                return;
            }
            // One roll from 0 to 99 decides both: with drop 10 and delay 20, 0 to 9 drop, 10 to 29
            // delay and the rest pass. The test of maxDelayMs also keeps the modulo from dividing
            // by zero.
            if (fault < m_faults.dropPercent + m_faults.delayPercent && m_faults.maxDelayMs > 0) {
                ++m_delayed;
                const int delay = int(m_random() % unsigned(m_faults.maxDelayMs));
                // With the client as context, the timer dies with it, so a caller that leaves
                // during the delay is not opened.
                QTimer::singleShot(delay, client, [this, client, target, head] { open(client, target, *head); });
                return;
            }
            open(client, target, *head);
        });
    }
}

void FlakyLink::open(QTcpSocket *client, const QHostAddress &target, QByteArray head)
{
    QHostAddress source(QHostAddress::LocalHost);
    for (const QByteArray &line : head.split('\n')) {
        if (line.toLower().startsWith("x-device:"))
            source = m_frontOf.value(line.mid(9).trimmed(), source);
    }
    auto *server = new QTcpSocket(client);
    server->bind(source, 0);
    // Cut once this many bytes of the answer went back (none: never).
    const bool cut = roll() < m_faults.cutPercent;
    auto answerLeft = std::make_shared<qint64>(cut ? qint64(m_random() % 4096) : -1);
    if (cut)
        ++m_cut;
    connect(server, &QTcpSocket::connected, client, [client, server, head] {
        server->write(head);
        server->write(client->readAll());
    });
    connect(client, &QTcpSocket::readyRead, server, [client, server] {
        if (server->state() == QAbstractSocket::ConnectedState)
            server->write(client->readAll());
    });
    connect(server, &QTcpSocket::readyRead, client, [client, server, answerLeft] {
        QByteArray bytes = server->readAll();
        // With 1000 left, pieces of 600 and 700 pass as 600 and then 400 before both ends close.
        if (*answerLeft >= 0 && bytes.size() >= *answerLeft) {
            client->write(bytes.left(*answerLeft));
            // abort() throws away what is still unsent, so the last bytes are flushed first.
            client->flush();
            client->abort();
            server->abort();
            return;
        }
        if (*answerLeft >= 0)
            *answerLeft -= bytes.size();
        client->write(bytes);
    });
    connect(server, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
    connect(server, &QTcpSocket::errorOccurred, client, [client] { client->disconnectFromHost(); });
    connect(client, &QTcpSocket::disconnected, server, [server] { server->disconnectFromHost(); });
    server->connectToHost(target, m_port);
}
