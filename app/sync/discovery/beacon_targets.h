#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Where a LAN probe goes: the limited broadcast address and the /24
// broadcast address of every real network interface of this machine.
namespace BeaconTargets {

// One interface as the probe sees it: its name and its IPv4 addresses in
// text form, loopback and link-local ones already left out.
struct Interface {
    QString name;
    QStringList addresses;
};

// The /24 broadcast address of an IPv4 address in text form ("192.168.1.23"
// gives "192.168.1.255"); nothing for other texts, link-local (169.254),
// benchmark (198.18/15) and carrier-grade NAT (100.64/10) addresses. The
// interface's real netmask is not consulted.
std::optional<QString> subnetBroadcast(const QString &address);

// Tunnels, virtual bridges and container networks lead to no other device
// of the user: their broadcasts are not sent.
bool isSkipped(const QString &interfaceName);

// "255.255.255.255" first, then each interface's /24 broadcast address once.
QStringList targetsOf(const QList<Interface> &interfaces);

// The machine's interfaces that are up, without loopback and link-local
// addresses.
QList<Interface> machineInterfaces();

} // namespace BeaconTargets
