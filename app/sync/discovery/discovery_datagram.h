#pragma once

#include "app/sync/pairing/peer.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The JSON datagrams of LAN discovery: a "probe" asks who is there, a "pong"
// answers with the sender's device id, display name and HTTP port.
namespace DiscoveryDatagram {

// {"app":"tessaline","type":type,"device":id,"name":name,"port":port}, keys
// in that order, UTF-8.
QByteArray encode(const char *type, const QString &deviceId, const QString &name, int port);

// What one received datagram asks of this device.
struct Received {
    enum class Kind { Probe, Pong } kind = Kind::Probe;
    // For a pong, the answering device with host = the sender's address;
    // for a probe, only its device id and host are of use.
    Peer peer;
};

// Decodes a datagram from senderHost; nothing for anything that is not this
// application's probe or pong, or that comes from ownId. A missing or null
// "device" stands for the sender's address; a pong without "name" is named
// "Tessaline" and one without "port" has the default HTTP port.
std::optional<Received> decode(const QByteArray &bytes, const QString &senderHost, const QString &ownId);

} // namespace DiscoveryDatagram
