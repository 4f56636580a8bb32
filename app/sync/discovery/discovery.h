#pragma once

#include "app/sync/pairing/peer.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QUdpSocket;

// Finding this user's other devices on the local network, on demand: a probe
// is broadcast three times on UDP port 47822 and every running device
// answers with a pong naming its device id, display name and HTTP port.
// While open, this device answers other devices' probes. Everything runs on
// the UI thread's event loop.
//
// A pong says only where a device may be reached: who it is is proven by
// the signed requests that follow, never by the datagram.
class Discovery : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 defaultPort = 47822;

    // The rhythm of one probe: passes sends, passGapMs apart (the wait also
    // follows the last pass), then settleMs more for late answers.
    struct Timing {
        int passes = 3;
        int passGapMs = 260;
        int settleMs = 1400;
    };

    Discovery(QString deviceId, QString name, int httpPort, QObject *parent = nullptr);
    ~Discovery() override;

    // The UDP port to bind and to send to (tests use their own).
    void setUdpPort(quint16 port) { m_udpPort = port; }
    void setTiming(Timing timing) { m_timing = timing; }
    // Where probes go; the machine's broadcast targets when not set.
    void setTargets(std::function<QStringList()> targets) { m_targets = std::move(targets); }

    // Opens the socket when closed; a port that cannot be bound leaves it
    // closed, and probes then find nobody.
    virtual QCoro::Task<> start();
    virtual QCoro::Task<> stop();
    bool isOpen() const { return m_socket != nullptr; }
    // The devices that answered one probe, one per device id in the order of
    // their first answers, each with the values of its last answer. Empty at
    // once while closed.
    virtual QCoro::Task<QList<Peer>> probe();

Q_SIGNALS:
    // A pong arrived (every listening probe collects it).
    void peerFound(const Peer &peer);

private:
    void readPending();
    void onPacket(const QByteArray &bytes, const QHostAddress &sender);

    QString m_deviceId;
    QString m_name;
    int m_httpPort;
    quint16 m_udpPort = defaultPort;
    Timing m_timing;
    std::function<QStringList()> m_targets;
    std::unique_ptr<QUdpSocket> m_socket;
};
