#pragma once

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <memory>
#include <random>
#include <vector>

class QTcpSocket;

// Loopback fronts for several devices that all listen on one port, each on
// an address of its own, with faults on the way: a connection may be
// dropped before it reaches the device, held back for a while, or cut in
// the middle of the device's answer. The faults follow a seeded generator.
//
// A device reaches another through that one's front. So that the answering
// device records the caller's front (and not the loopback address) as the
// caller's address, the connection to it leaves from the caller's front
// address, told by the request's "x-device" header.
class FlakyLink : public QObject {
public:
    struct Faults {
        int dropPercent = 0;
        int cutPercent = 0;
        int delayPercent = 0;
        int maxDelayMs = 0;
    };

    FlakyLink(quint16 port, unsigned seed);
    ~FlakyLink() override;

    // Opens the front for a device listening at target (port as given);
    // false when the front address cannot be bound.
    bool addDevice(const QString &deviceId, const QHostAddress &front, const QHostAddress &target);
    void setFaults(Faults faults) { m_faults = faults; }

    int connections() const { return m_connections; }
    int faults() const { return m_dropped + m_cut + m_delayed; }

private:
    struct Front {
        std::unique_ptr<QTcpServer> server;
        QHostAddress target;
    };

    void accept(QTcpServer *server, const QHostAddress &target);
    void open(QTcpSocket *client, const QHostAddress &target, QByteArray head);
    int roll() { return int(m_random() % 100); }

    quint16 m_port;
    std::mt19937 m_random;
    Faults m_faults;
    std::vector<Front> m_fronts;
    QHash<QByteArray, QHostAddress> m_frontOf; // device id -> its front
    int m_connections = 0;
    int m_dropped = 0;
    int m_cut = 0;
    int m_delayed = 0;
};
