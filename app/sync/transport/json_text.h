#pragma once

#include "app/sync/exchange/wire_json.h"

#include <QByteArray>
#include <string_view>
#include <vector>

// JSON text written member by member: the same bytes WireJson::dump gives
// for the tree it describes, without building the tree. A sync answer's
// thousands of rows would otherwise be turned into one allocated value per
// column and then into text.
class JsonText {
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The next member's name, inside an object.
    void key(std::string_view name);
    // The same for a name held as text (a row's column).
    void nameKey(const QString &name);

    void value(const WireJson::Json &value);
    // As WireJson::fromVariant(value).
    void value(const QVariant &value);
    void value(const QString &text);
    // Text as UTF-8 bytes; a byte sequence that is not UTF-8 is written as
    // QString::fromUtf8 reads it.
    void utf8Value(std::string_view text);
    void value(qint64 number);
    // A row as an object: the listed keys first in their order (null when
    // the row lacks one), then any other keys of the row in their order.
    void rowObject(const QVariantMap &row, const QStringList &keys);

    // Room for bytes more of text: a long text written in one piece of
    // memory instead of growing through copies.
    void reserve(qsizetype bytes) { m_out.reserve(m_out.size() + bytes); }

    QByteArray take();
    // Bytes written so far.
    qsizetype size() const { return m_out.size(); }

private:
    // A comma before every element of an array or object but its first.
    void startValue();
    void string(std::string_view utf8);

    QByteArray m_out;
    std::vector<bool> m_empty; // per open array or object: nothing in it yet
    bool m_afterKey = false;
};
