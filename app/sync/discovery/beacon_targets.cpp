/*
 * Builds the list of broadcast addresses a LAN probe is sent to. machineInterfaces reads the
 * system's interfaces into plain name and address records, and targetsOf turns such records into
 * targets, using isSkipped on the names and subnetBroadcast on the addresses. Only
 * machineInterfaces touches the system; the others work on their arguments alone.
 */
#include "app/sync/discovery/beacon_targets.h"

#include <QHostAddress>
#include <QNetworkInterface>

using namespace Qt::StringLiterals;

namespace BeaconTargets {

std::optional<QString> subnetBroadcast(const QString &address)
{
    const QStringList parts = address.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    // Only the first two parts are parsed, as the range checks need just these; the third is
    // copied as text.
    bool firstOk = false;
    bool secondOk = false;
    const int first = parts[0].toInt(&firstOk);
    const int second = parts[1].toInt(&secondOk);
    if (!firstOk || !secondOk)
        return std::nullopt;
    if (first == 169 && second == 254)
        return std::nullopt;
    if (first == 198 && (second == 18 || second == 19))
        return std::nullopt;
    if (first == 100 && second >= 64 && second <= 127)
        return std::nullopt;
    return parts[0] + u'.' + parts[1] + u'.' + parts[2] + u".255"_s;
}

bool isSkipped(const QString &interfaceName)
{
    // The first ten are macOS's and the usual VPN and VM names; the rest
    // are Linux's virtual links (container pairs, bridges, WireGuard,
    // ZeroTier).
    static const QStringList prefixes = {u"utun"_s,  u"gif"_s,    u"stf"_s, u"awdl"_s,  u"llw"_s,
                                         u"vmnet"_s, u"vboxnet"_s, u"tap"_s, u"tun"_s,   u"docker"_s,
                                         u"veth"_s,  u"br-"_s,     u"virbr"_s, u"wg"_s,  u"zt"_s};
    for (const QString &prefix : prefixes) {
        // A prefix match covers numbered names such as "tun0"; the dash in "br-" keeps "bridge0"
        // from matching.
        if (interfaceName.startsWith(prefix))
            return true;
    }
    return false;
}

QStringList targetsOf(const QList<Interface> &interfaces)
{
    // Comes first and unconditionally, so there is a target even when no interface qualifies.
    QStringList targets{u"255.255.255.255"_s};
    for (const Interface &interface : interfaces) {
        if (isSkipped(interface.name))
            continue;
        for (const QString &address : interface.addresses) {
            const std::optional<QString> broadcast = subnetBroadcast(address);
            if (broadcast && !targets.contains(*broadcast))
                targets.append(*broadcast);
        }
    }
    return targets;
}

QList<Interface> machineInterfaces()
{
    QList<Interface> interfaces;
    for (const QNetworkInterface &network : QNetworkInterface::allInterfaces()) {
        if (!(network.flags() & QNetworkInterface::IsUp))
            continue;
        Interface interface{network.name(), {}};
        for (const QNetworkAddressEntry &entry : network.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback() || ip.isLinkLocal())
                continue;
            interface.addresses.append(ip.toString());
        }
        // An interface without a usable address is still listed; its empty address list adds no
        // target.
        interfaces.append(interface);
    }
    return interfaces;
}

} // namespace BeaconTargets
