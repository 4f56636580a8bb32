#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <nlohmann/json.hpp>

// JSON on the sync wire. Objects keep the order their keys were written in,
// and integers stay 64-bit integers: a millisecond time that turned into a
// double on the way would change a row's fingerprint.
namespace WireJson {

using Json = nlohmann::ordered_json;

// A stored or received value as JSON: text, integer, double, bool, null,
// lists and maps (map keys in their own order).
Json fromVariant(const QVariant &value);
// A JSON value as Qt values: integers as qint64, arrays as QVariantList,
// objects as QVariantMap, null as an invalid QVariant.
QVariant toVariant(const Json &value);

// The keys of one row of each kind, in the order peers send them.
const QStringList &noteKeys();
const QStringList &projectKeys();
const QStringList &sceneKeys();
const QStringList &itemKeys();
const QStringList &annotationKeys();

// Parses body as a JSON object. Throws WireJson::Invalid otherwise.
Json parseObject(const QByteArray &body);
QByteArray dump(const Json &value);

// Reads of one member of an object; absent and null read as the fallback.
QString text(const Json &object, const char *key, const QString &fallback = {});
std::optional<QString> optionalText(const Json &object, const char *key);
QString toQString(const Json &value);

// A request or answer that does not follow the wire format. Its text is
// short and safe to send back.
class Invalid : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The member under key when it is an array, else an empty array; a member
// that is present but no array throws Invalid.
const Json &arrayOrEmpty(const Json &object, const char *key);

} // namespace WireJson
