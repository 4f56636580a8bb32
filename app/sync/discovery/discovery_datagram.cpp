/*
 * Converts between discovery messages and their JSON datagrams. encode writes the same five keys
 * for probes and pongs. decode filters in steps, by shape, app marker, sender and type, and
 * returns nothing for whatever it does not accept. Its helpers let wrong types throw, and the
 * single catch at the end turns these and parse errors into a dropped datagram.
 */
#include "app/sync/discovery/discovery_datagram.h"

#include "app/common/log_categories.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace {

// Stands in when a pong has no port or a null one.
constexpr int defaultHttpPort = 47821;

QString _text(const Json &value)
{
    // get_ref throws when the value is not a string, which decode relies on to drop the datagram.
    const std::string &text = value.get_ref<const std::string &>();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The value when present and not null; a wrong type throws.
std::optional<QString> _optionalText(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    return _text(*found);
}

} // namespace

namespace DiscoveryDatagram {

QByteArray encode(const char *type, const QString &deviceId, const QString &name, int port)
{
    Json datagram = Json::object();
    datagram["app"] = "tessaline";
    datagram["type"] = type;
    // toStdString gives UTF-8, the encoding that dump requires.
    datagram["device"] = deviceId.toStdString();
    datagram["name"] = name.toStdString();
    datagram["port"] = port;
    return QByteArray::fromStdString(datagram.dump());
}

std::optional<Received> decode(const QByteArray &bytes, const QString &senderHost, const QString &ownId)
{
    try {
        const Json datagram = Json::parse(bytes.cbegin(), bytes.cend());
        if (!datagram.is_object())
            return std::nullopt;
        const auto app = datagram.find("app");
        // A marker that is not a string simply compares unequal here, without throwing.
        if (app == datagram.end() || *app != "tessaline")
            return std::nullopt;
        Received received;
        // A sender without an id is known by its address, so its answers can still be told from
        // those of others.
        received.peer.device = _optionalText(datagram, "device").value_or(senderHost);
        received.peer.host = senderHost;
        // A broadcast also reaches the machine that sent it, so without this test the device would
        // answer and list itself.
        if (received.peer.device == ownId)
            return std::nullopt;
        const auto type = datagram.find("type");
        if (type == datagram.end() || !type->is_string())
            return std::nullopt;
        if (*type == "probe") {
            // Returns before name and port are read: a probe with a malformed port is still
            // answered, and its peer carries only device and host.
            received.kind = Received::Kind::Probe;
            return received;
        }
        if (*type != "pong")
            return std::nullopt;
        received.kind = Received::Kind::Pong;
        received.peer.name = _optionalText(datagram, "name").value_or(u"Tessaline"_s);
        received.peer.port = defaultHttpPort;
        if (const auto port = datagram.find("port"); port != datagram.end() && !port->is_null()) {
            if (!port->is_number())
                return std::nullopt;
            // A fraction is cut off, so 47821.9 reads as 47821. The range is tested while the
            // value is still a double, because casting one that does not fit an int is undefined.
            const double value = std::trunc(port->get<double>());
            // A port that no socket can have is as foreign as a wrong type.
            if (!(value >= 0 && value <= 65535))
                return std::nullopt;
            received.peer.port = int(value);
        }
        return received;
    } catch (const Json::exception &error) {
        // Any machine on the network may send malformed datagrams: they are
        // dropped, noted only at debug level.
        qCDebug(lcSync) << "dropped a discovery datagram:" << error.what();
        return std::nullopt;
    }
}

} // namespace DiscoveryDatagram
