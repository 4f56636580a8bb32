/*
 * Sends probes over UDP and answers those of other devices through one shared socket. readPending
 * drains the socket into onPacket, which replies to a probe with a pong and turns a pong into
 * peerFound. probe listens to that signal while it broadcasts and waits, so answers are collected
 * only because its pauses leave the event loop running. start must have bound the socket first,
 * and stop may close it at any pause.
 */
#include "app/sync/discovery/discovery.h"

#include "app/common/log_categories.h"
#include "app/sync/discovery/beacon_targets.h"
#include "app/sync/discovery/discovery_datagram.h"

#include <QNetworkDatagram>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>
#include <qcoro/qcorosignal.h>

namespace {

// Waits ms on the event loop.
QCoro::Task<> _pause(int ms)
{
    // The timer lives in the coroutine's frame and so lasts until the await ends.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await qCoro(&timer, &QTimer::timeout);
}

} // namespace

Discovery::Discovery(QString deviceId, QString name, int httpPort, QObject *parent)
    : QObject(parent)
    , m_deviceId(std::move(deviceId))
    , m_name(std::move(name))
    , m_httpPort(httpPort)
    , m_targets([] { return BeaconTargets::targetsOf(BeaconTargets::machineInterfaces()); })
{
}

// Defined here, where QUdpSocket is a complete type, as the unique_ptr needs to delete it.
Discovery::~Discovery() = default;

QCoro::Task<> Discovery::start()
{
    if (m_socket)
        co_return;
    auto socket = std::make_unique<QUdpSocket>();
    // Sharing the address lets other sockets on this machine bind the same port.
    if (!socket->bind(QHostAddress::AnyIPv4, m_udpPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        qCInfo(lcSync) << "discovery cannot listen on UDP port" << m_udpPort << ":" << socket->errorString();
        co_return;
    }
    connect(socket.get(), &QUdpSocket::readyRead, this, &Discovery::readPending);
    // Becomes the member only after a successful bind, so isOpen never reports an unbound socket.
    m_socket = std::move(socket);
}

QCoro::Task<> Discovery::stop()
{
    if (m_socket)
        m_socket->close();
    m_socket.reset();
    co_return;
}

void Discovery::readPending()
{
    // The socket may close (and go) while a datagram is handled.
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        bool isV4 = false;
        const quint32 v4 = datagram.senderAddress().toIPv4Address(&isV4);
        onPacket(datagram.data(), isV4 ? QHostAddress(v4) : datagram.senderAddress());
    }
}

void Discovery::onPacket(const QByteArray &bytes, const QHostAddress &sender)
{
    if (!m_socket)
        return;
    const std::optional<DiscoveryDatagram::Received> received =
        DiscoveryDatagram::decode(bytes, sender.toString(), m_deviceId);
    if (!received)
        return;
    if (received->kind == DiscoveryDatagram::Received::Kind::Probe) {
        const QByteArray pong = DiscoveryDatagram::encode("pong", m_deviceId, m_name, m_httpPort);
        // Sent to the discovery port, where the other device listens, whatever port the probe came
        // from.
        if (m_socket->writeDatagram(pong, sender, m_udpPort) < 0)
            qCDebug(lcSync) << "a pong could not be sent:" << m_socket->errorString();
        return;
    }
    Q_EMIT peerFound(received->peer);
}

QCoro::Task<QList<Peer>> Discovery::probe()
{
    if (!m_socket)
        co_return QList<Peer>();
    QList<Peer> found;
    // The lambda writes to a local of this coroutine, so the connection must not outlive the call.
    const QMetaObject::Connection listening = connect(this, &Discovery::peerFound, this, [&found](const Peer &peer) {
        // One device answers once per address it is reached at; one
        // service (host and port) is one row even if its id changed.
        for (Peer &known : found) {
            // Replaced in place: a device that answers from a second address keeps its row and
            // takes the newer values.
            if (known.device == peer.device || (known.host == peer.host && known.port == peer.port)) {
                known = peer;
                return;
            }
        }
        found.append(peer);
    });
    // The object may be destroyed during a pause; after each one, self tells whether members may
    // still be touched.
    QPointer<Discovery> self(this);
    const QStringList targets = m_targets();
    const QByteArray datagram = DiscoveryDatagram::encode("probe", m_deviceId, m_name, m_httpPort);
    for (int pass = 0; pass < m_timing.passes; ++pass) {
        for (const QString &target : targets) {
            if (m_socket && m_socket->writeDatagram(datagram, QHostAddress(target), m_udpPort) < 0)
                qCDebug(lcSync) << "a probe to" << target << "could not be sent:" << m_socket->errorString();
        }
        // With the default timing a probe takes 3 × 260 + 1400 = 2180 ms.
        co_await _pause(m_timing.passGapMs);
        if (!self)
            co_return found;
    }
    co_await _pause(m_timing.settleMs);
    // A destroyed object has already dropped its connections.
    if (self)
        disconnect(listening);
    co_return found;
}
