/*
 * Appends JSON to one byte buffer as the calls come in. startValue runs before each key or value
 * and decides on the comma from two pieces of state: a stack with one flag per open container, and
 * a mark that a key was just written. Callers keep the nesting right: each begin needs its end,
 * and each key one value. take hands over the text and resets the state.
 */
#include "app/sync/transport/json_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>

using WireJson::Json;

void JsonText::beginObject()
{
    startValue();
    m_out += '{';
    // Pushed after startValue, so the comma before the brace is decided by the enclosing container
    // and not by this new one.
    m_empty.push_back(true);
}

void JsonText::endObject()
{
    m_out += '}';
    // The enclosing container was marked non-empty when this object began, so the next sibling
    // gets its comma. Popping needs a matching beginObject.
    m_empty.pop_back();
}

void JsonText::beginArray()
{
    startValue();
    m_out += '[';
    m_empty.push_back(true);
}

void JsonText::endArray()
{
    m_out += ']';
    m_empty.pop_back();
}

void JsonText::key(std::string_view name)
{
    startValue();
    // Calls string and not value, which would run startValue a second time. The name must already
    // be valid UTF-8.
    string(name);
    m_out += ':';
    m_afterKey = true;
}

void JsonText::nameKey(const QString &name)
{
    // The name goes out like an ordinary string element, comma included; the mark is set only
    // afterwards, or this call would use it up itself.
    value(name);
    m_out += ':';
    m_afterKey = true;
}

void JsonText::startValue()
{
    // In {"a":1,"b":2} the key a finds the object empty and writes no comma, the 1 uses up the
    // mark left by its key, and the key b finds the object non-empty and writes the comma.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // A value at the top level has no container and so no comma.
    if (m_empty.empty())
        return;
    if (!m_empty.back())
        m_out += ',';
    m_empty.back() = false;
}

void JsonText::value(const Json &value)
{
    startValue();
    // Compact, with non-ASCII text left as it is; bytes that are not UTF-8 become the replacement
    // character, where the library's default would throw.
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    m_out.append(text.data(), qsizetype(text.size()));
}

void JsonText::value(const QString &text)
{
    startValue();
    // Ids, clocks and fingerprints, most of a manifest, are printable ASCII
    // that needs no escape: copied as they are, without a UTF-8 copy first.
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x80 && c != u'"' && c != u'\\';
    });
    if (plain) {
        const qsizetype start = m_out.size();
        // Grown once by the text and its two quotes, then filled through the pointer. Each
        // character is one byte here, so the sizes agree.
        m_out.resize(start + text.size() + 2);
        char *out = m_out.data() + start;
        *out++ = '"';
        for (const QChar c : text)
            *out++ = char(c.unicode());
        *out = '"';
        return;
    }
    // Named so that the bytes outlive the view passed to string.
    const QByteArray utf8 = text.toUtf8();
    string(std::string_view(utf8.constData(), size_t(utf8.size())));
}

void JsonText::utf8Value(std::string_view text)
{
    // Pure ASCII is valid UTF-8 and is written directly; anything else takes the detour through
    // QString, which replaces malformed sequences. That overload calls startValue itself, so it
    // must not be called before this branch.
    if (std::any_of(text.cbegin(), text.cend(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        value(QString::fromUtf8(text.data(), qsizetype(text.size())));
        return;
    }
    startValue();
    string(text);
}

void JsonText::value(qint64 number)
{
    startValue();
    m_out += QByteArray::number(number);
}

void JsonText::value(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        startValue();
        m_out += "null";
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        startValue();
        m_out += value.toBool() ? "true" : "false";
        return;
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULong:
        // The parameter hides the overloads of the same name, hence this->; the qint64 result
        // selects the number overload.
        this->value(value.toLongLong());
        return;
    case QMetaType::QString:
        this->value(value.toString());
        return;
    case QMetaType::QStringList:
        beginArray();
        for (const QString &item : value.toStringList())
            this->value(item);
        endArray();
        return;
    default:
        // Doubles, bytes, lists and maps are rare on the wire: written as
        // the tree would be.
        this->value(WireJson::fromVariant(value));
        return;
    }
}

void JsonText::rowObject(const QVariantMap &row, const QStringList &keys)
{
    beginObject();
    qsizetype listed = 0;
    for (const QString &name : keys) {
        nameKey(name);
        const auto found = row.constFind(name);
        if (found == row.cend()) {
            // An invalid QVariant is written as null, so a listed column appears even when the row
            // lacks it.
            value(QVariant());
            continue;
        }
        ++listed;
        value(*found);
    }
    // When each entry of the row was listed, the second pass with its search through keys is
    // skipped. For a row {a, b, c} and keys {b, x} the output is b, x as null, then a and c in the
    // map's sorted order. The count relies on keys having no duplicates.
    if (listed < row.size()) {
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            if (!keys.contains(it.key())) {
                nameKey(it.key());
                value(it.value());
            }
        }
    }
    endObject();
}

QByteArray JsonText::take()
{
    // Leaves an empty buffer behind, so the same writer can start another document.
    QByteArray bytes = std::exchange(m_out, {});
    m_empty.clear();
    m_afterKey = false;
    return bytes;
}

// Text is valid UTF-8 here (it comes from QString or from parsed JSON): only
// quotes, backslashes and control characters are escaped, as the JSON
// library writes them with ASCII escaping off.
void JsonText::string(std::string_view utf8)
{
    m_out += '"';
    size_t plain = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        // Unsigned, because bytes of multi-byte characters would be negative as signed char and be
        // taken for control characters.
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        // Unescaped runs are copied whole. For a"b the quote at index 1 flushes a, sets plain to 2
        // and writes the escape; the append after the loop adds b.
        m_out.append(utf8.data() + plain, qsizetype(i - plain));
        plain = i + 1;
        switch (c) {
        case '"':
            m_out += "\\\"";
            break;
        case '\\':
            m_out += "\\\\";
            break;
        case '\b':
            m_out += "\\b";
            break;
        case '\t':
            m_out += "\\t";
            break;
        case '\n':
            m_out += "\\n";
            break;
        case '\f':
            m_out += "\\f";
            break;
        case '\r':
            m_out += "\\r";
            break;
        default: {
            std::array<char, 8> escape{};
            std::snprintf(escape.data(), escape.size(), "\\u%04x", unsigned(c));
            m_out += escape.data();
        }
        }
    }
    m_out.append(utf8.data() + plain, qsizetype(utf8.size() - plain));
    m_out += '"';
}
