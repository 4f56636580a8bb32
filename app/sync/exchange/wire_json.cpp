/*
 * Converts values between JSON and Qt types, names the wire keys of each kind of row, and parses,
 * reads and writes whole messages. The two converters recurse through lists and maps and keep
 * integers apart from doubles. Reads of a single text are lenient, with a wrong type counting as
 * absent, while parseObject and arrayOrEmpty throw Invalid when the shape is wrong.
 */
#include "app/sync/exchange/wire_json.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace WireJson {

Json fromVariant(const QVariant &value)
{
    // A null variant that still has a type, such as an SQL NULL column, is valid, so both tests
    // are needed. In Qt 6 isNull() does not look inside a text: a null QString goes out as "", not
    // as null.
    if (!value.isValid() || value.isNull())
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULong:
        return value.toLongLong();
    case QMetaType::ULongLong:
        // Stays unsigned, since a value above 9223372036854775807 would turn negative through
        // toLongLong().
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString().toStdString();
    case QMetaType::QByteArray:
        // The bytes go in unchecked and come back from toVariant as a QString. Bytes that are not
        // UTF-8 are replaced only when dump writes the text.
        return value.toByteArray().toStdString();
    case QMetaType::QStringList: {
        Json list = Json::array();
        for (const QString &item : value.toStringList())
            list.push_back(item.toStdString());
        return list;
    }
    case QMetaType::QVariantList: {
        Json list = Json::array();
        for (const QVariant &item : value.toList())
            list.push_back(fromVariant(item));
        return list;
    }
    case QMetaType::QVariantMap: {
        Json object = Json::object();
        const QVariantMap map = value.toMap();
        // QVariantMap iterates by sorted key and ordered_json keeps the order of insertion, so
        // equal maps give the same text whatever order they were filled in.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object[it.key().toStdString()] = fromVariant(it.value());
        return object;
    }
    default:
        // Types without a case of their own travel as their text form; one that has no text form
        // becomes an empty string.
        return value.toString().toStdString();
    }
}

QVariant toVariant(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return {};
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return qint64(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
        // The parser hands over integers without a minus sign as unsigned, so ordinary times and
        // counters arrive here: 1700000000000 becomes a qint64. From 9223372036854775808 up the
        // value no longer fits and becomes a double, which can lose its low digits.
        const std::uint64_t number = value.get<std::uint64_t>();
        if (number <= std::uint64_t(std::numeric_limits<qint64>::max()))
            return qint64(number);
        return double(number);
    }
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::string:
        return QString::fromStdString(value.get<std::string>());
    case Json::value_t::array: {
        QVariantList list;
        list.reserve(qsizetype(value.size()));
        for (const Json &item : value)
            list.append(toVariant(item));
        return list;
    }
    case Json::value_t::object: {
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(QString::fromStdString(it.key()), toVariant(it.value()));
        return map;
    }
    case Json::value_t::binary:
        return {};
    }
    return {};
}

const QStringList &noteKeys()
{
    // Built once on the first call; the returned reference stays valid until the program ends. The
    // other key lists work the same way.
    static const QStringList keys = {
        u"uuid"_s,   u"kind"_s,    u"doc_format"_s,   u"memo_status"_s, u"title"_s,      u"excerpt"_s,
        u"text"_s,   u"doc"_s,     u"content"_s,      u"content_hash"_s, u"created_at"_s, u"updated_at"_s,
        u"hlc"_s,    u"rev"_s,     u"pinned"_s,       u"audio"_s,       u"duration_ms"_s, u"deleted_at"_s,
        u"sync_hlc"_s, u"project_uuid"_s, u"tags"_s};
    return keys;
}

const QStringList &projectKeys()
{
    static const QStringList keys = {u"uuid"_s,       u"name"_s,           u"parent_uuid"_s, u"brief"_s,
                                     u"status"_s,     u"main_doc_uuid"_s,  u"workspace_path"_s, u"created_at"_s,
                                     u"updated_at"_s, u"hlc"_s,            u"rev"_s,         u"deleted_at"_s,
                                     u"sync_hlc"_s};
    return keys;
}

const QStringList &sceneKeys()
{
    static const QStringList keys = {u"uuid"_s,       u"name"_s,       u"slug"_s, u"category"_s, u"icon"_s,
                                     u"summary"_s,    u"mbti"_s,       u"sort_order"_s, u"created_at"_s,
                                     u"updated_at"_s, u"hlc"_s,        u"rev"_s,  u"deleted_at"_s, u"sync_hlc"_s};
    return keys;
}

const QStringList &itemKeys()
{
    static const QStringList keys = {
        u"uuid"_s,   u"scene_uuid"_s,    u"kind"_s,       u"title"_s,      u"content"_s,  u"rationale"_s,
        u"source"_s, u"source_note_uuid"_s, u"status"_s,  u"superseded_by"_s, u"pinned"_s, u"created_at"_s,
        u"updated_at"_s, u"hlc"_s,       u"rev"_s,        u"deleted_at"_s, u"sync_hlc"_s};
    return keys;
}

const QStringList &annotationKeys()
{
    // There is no "hlc", "rev" or "sync_hlc" here, which is why the annotations entry in
    // SyncKinds::all() has hasClock false.
    static const QStringList keys = {u"uuid"_s,    u"note_uuid"_s,  u"quote"_s,      u"prefix"_s,
                                     u"suffix"_s,  u"color"_s,      u"comment"_s,    u"created_at"_s,
                                     u"updated_at"_s, u"deleted_at"_s};
    return keys;
}

Json parseObject(const QByteArray &body)
{
    // With exceptions turned off, malformed or empty text gives a discarded value. That is not an
    // object either, so the one test below catches both broken JSON and sound JSON of another
    // shape, such as [].
    Json parsed = Json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (!parsed.is_object())
        throw Invalid("body is not a JSON object");
    return parsed;
}

QByteArray dump(const Json &value)
{
    // The replace handler writes U+FFFD for bytes that are not UTF-8, where the default handler
    // would throw. An indent of -1 keeps the text on one line, and false leaves non-ASCII
    // characters as UTF-8 instead of escaping them.
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

QString toQString(const Json &value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

QString text(const Json &object, const char *key, const QString &fallback)
{
    // An empty text that is present is returned as it is; a number under the key gives the
    // fallback, just as a missing member does.
    return optionalText(object, key).value_or(fallback);
}

std::optional<QString> optionalText(const Json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

const Json &arrayOrEmpty(const Json &object, const char *key)
{
    // Static because the function returns a reference, which must outlive the call. Otherwise the
    // result points into object, so it is valid only while object lives unchanged.
    static const Json empty = Json::array();
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return empty;
    if (!found->is_array())
        throw Invalid(std::string(key) + " is not an array");
    return *found;
}

} // namespace WireJson
