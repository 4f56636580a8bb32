// A datagram received on the discovery port from anyone on the network.
#include "app/sync/discovery/discovery_datagram.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString sender = QStringLiteral("192.168.1.40");
    const QString own = QStringLiteral("0123456789abcdef");
    const std::optional<DiscoveryDatagram::Received> received =
        DiscoveryDatagram::decode(FuzzInput::bytes(data, size), sender, own);
    if (!received)
        return 0;
    // A device never finds itself, an answer always comes from where it was
    // sent, and its port is one a socket can have.
    FUZZ_CHECK(received->peer.device != own);
    FUZZ_CHECK(received->peer.host == sender);
    FUZZ_CHECK(received->peer.port >= 0 && received->peer.port <= 65535);
    // What this device sends, it reads back the same.
    const QByteArray echoed = DiscoveryDatagram::encode("pong", received->peer.device, received->peer.name,
                                                        received->peer.port);
    const std::optional<DiscoveryDatagram::Received> again = DiscoveryDatagram::decode(echoed, sender, own);
    FUZZ_CHECK(again && again->peer.device == received->peer.device && again->peer.port == received->peer.port);
    return 0;
}
