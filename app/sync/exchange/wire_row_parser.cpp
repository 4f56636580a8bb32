/*
 * Turns the text of one row straight into a QVariantMap, without building a JSON tree first.
 * parseRow runs the SAX parser over the text and RowBuilder takes its events, keeping a stack of
 * open objects and arrays. Each finished level is folded into the one above it until the outermost
 * object becomes the row. A handler that returns false stops the parse, and parseRow reports that
 * and malformed text alike as Invalid.
 */
#include "app/sync/exchange/wire_row_parser.h"

#include "app/sync/exchange/wire_json.h"

#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace WireRowParser {

namespace {

// Builds the values as the parser meets them: one open object or array per
// level.
class RowBuilder : public nlohmann::json_sax<WireJson::Json> {
public:
    bool null() override { return put(QVariant()); }
    bool boolean(bool value) override { return put(value); }
    bool number_integer(number_integer_t value) override { return put(qint64(value)); }
    bool number_unsigned(number_unsigned_t value) override
    {
        // The same split as in WireJson::toVariant, so a number gets the same type on either path:
        // 5 becomes a qint64, 9223372036854775808 a double.
        if (value <= number_unsigned_t(std::numeric_limits<qint64>::max()))
            return put(qint64(value));
        return put(double(value));
    }
    bool number_float(number_float_t value, const string_t &) override { return put(double(value)); }
    bool string(string_t &value) override
    {
        return put(QString::fromUtf8(value.data(), qsizetype(value.size())));
    }
    bool binary(binary_t &) override { return false; }
    bool start_object(std::size_t) override
    {
        m_levels.push_back(Level{true});
        return true;
    }
    bool key(string_t &value) override
    {
        // The key waits in its level until the value is complete. In {"a":{"b":1}} the outer level
        // holds "a" while the inner object is open, and close() then files the inner map under it.
        m_levels.back().key = keyText(value);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override
    {
        if (m_levels.empty())
            return false; // a row is an object
        m_levels.push_back(Level{false});
        return true;
    }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        return false;
    }

    QVariantMap take() { return std::move(m_row); }

private:
    struct Level {
        bool object = true;
        QVariantMap map;
        QVariantList list;
        QString key;
    };

    bool put(QVariant value)
    {
        // No open level means a bare value such as 5 at the top, which is not a row.
        if (m_levels.empty())
            return false;
        Level &level = m_levels.back();
        // A key that occurs twice in an object keeps its last value, since insert replaces the
        // earlier one.
        if (level.object)
            level.map.insert(level.key, std::move(value));
        else
            level.list.append(std::move(value));
        return true;
    }

    bool close()
    {
        // The level is taken off the stack before put() runs, so that back() there is the parent
        // and not the level being closed.
        Level level = std::move(m_levels.back());
        m_levels.pop_back();
        QVariant value = level.object ? QVariant(std::move(level.map)) : QVariant(std::move(level.list));
        if (m_levels.empty()) {
            // The outermost level is an object here, because start_array refuses an array at the
            // top.
            m_row = value.toMap();
            return true;
        }
        return put(std::move(value));
    }

    // Rows repeat the same few names: each is made once per thread and
    // shared after, instead of a new text per row.
    static QString keyText(const string_t &name)
    {
        thread_local std::unordered_map<std::string, QString> known;
        const auto found = known.find(name);
        if (found != known.end())
            return found->second;
        QString text = QString::fromUtf8(name.data(), qsizetype(name.size()));
        // Names beyond a wire row's few are not kept: a peer cannot grow this.
        if (known.size() < maxKnownNames)
            known.emplace(name, text);
        return text;
    }

    static constexpr size_t maxKnownNames = 256;

    std::vector<Level> m_levels;
    QVariantMap m_row;
};

} // namespace

QVariantMap parseRow(QByteArrayView text)
{
    RowBuilder builder;
    const char *begin = text.data();
    // The parser is strict by default, so anything but whitespace after the closing brace fails
    // too: {} {} is refused.
    const bool parsed = WireJson::Json::sax_parse(begin, begin + text.size(), &builder);
    if (!parsed)
        throw WireJson::Invalid("a row is not a JSON object");
    return builder.take();
}

} // namespace WireRowParser
