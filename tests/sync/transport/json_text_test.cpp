/*
 * Builds each JSON text twice, once streamed through JsonText and once as a Json tree passed to
 * WireJson::dump, and requires the same bytes. The tree is the reference, so the tests pin
 * agreement between the two writers rather than a fixed spelling of the output. For rows, rowTree
 * lays out the members in the order that rowObject has to follow.
 */
#include "app/sync/transport/json_text.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using WireJson::Json;

namespace {

// A row as the JSON library writes it: the listed keys, then the others.
Json rowTree(const QVariantMap &row, const QStringList &keys)
{
    Json object = Json::object();
    // QVariantMap::value gives an invalid QVariant for an absent key, so every listed key gets a
    // member: row a2 has no "content", yet its tree does, converted just like its null title.
    for (const QString &key : keys)
        object[key.toStdString()] = WireJson::fromVariant(row.value(key));
    // The map is walked in ascending key order, so the extras of row a3 follow as alpha, sync_hlc,
    // zeta although the case names zeta first.
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (!keys.contains(it.key()))
            object[it.key().toStdString()] = WireJson::fromVariant(it.value());
    }
    return object;
}

struct RowCase {
    const char *name;
    QVariantMap row;
};

// Every value a stored or received row can hold, and text that needs
// escaping: the streamed text must be the tree's text byte for byte.
TEST(JsonTextTest, RowsAreWrittenAsTheirTreesDump)
{
    const QStringList keys = {u"uuid"_s, u"title"_s, u"content"_s, u"pinned"_s, u"updated_at"_s, u"tags"_s};
    // A high surrogate followed by a plain letter is not valid UTF-16, so both writers must treat
    // the unpaired half alike.
    const QString surrogate = QString(QChar(0xD800)) + u"x"_s;
    // -9007199254740993 is -(2^53 + 1), which a double would round to -9007199254740992, and
    // 18446744073709551615 is beyond a signed 64-bit integer, so a writer that narrows either one
    // differs from a writer that keeps it.
    const RowCase cases[] = {
        {"plain",
         {{u"uuid"_s, u"a1"_s},
          {u"title"_s, u"Orchard"_s},
          {u"content"_s, u"# Orchard\n"_s},
          {u"pinned"_s, 1},
          {u"updated_at"_s, qint64(1765000000123)},
          {u"tags"_s, QStringList{u"x"_s}}}},
        {"missing and null values", {{u"uuid"_s, u"a2"_s}, {u"title"_s, QVariant()}}},
        {"extra keys after the listed ones",
         {{u"uuid"_s, u"a3"_s}, {u"zeta"_s, 3}, {u"alpha"_s, u"first of the extras"_s}, {u"sync_hlc"_s, QVariant()}}},
        {"escapes",
         {{u"uuid"_s, u"a4"_s},
          {u"content"_s, u"quote \" backslash \\ tab \t cr \r ff \f bs \b nul "_s + QChar(0) + u" unit "_s +
                             QChar(0x1F) + u" del "_s + QChar(0x7F) + u" end"_s}}},
        {"non-ASCII text", {{u"uuid"_s, u"a5"_s}, {u"title"_s, u"果园 · Ωmega — 🍎"_s}, {u"content"_s, surrogate}}},
        {"numbers and flags",
         {{u"uuid"_s, u"a6"_s},
          {u"pinned"_s, true},
          {u"updated_at"_s, qint64(-9007199254740993)},
          {u"content"_s, 0.1},
          {u"rev"_s, QVariant::fromValue(quint64(18446744073709551615ull))},
          {u"tags"_s, QStringList()}}},
        {"bytes, lists and maps",
         {{u"uuid"_s, u"a7"_s},
          {u"content"_s, QByteArray("raw \xff bytes")},
          {u"list"_s, QVariantList{1, u"two"_s, QVariant()}},
          {u"map"_s, QVariantMap{{u"k"_s, 1}}}}},
    };
    for (const RowCase &c : cases) {
        SCOPED_TRACE(c.name);
        JsonText text;
        text.rowObject(c.row, keys);
        EXPECT_EQ(text.take(), WireJson::dump(rowTree(c.row, keys)));
    }
}

TEST(JsonTextTest, NestedMembersAreSeparatedAsInTheTree)
{
    const QVariantMap row{{u"uuid"_s, u"n1"_s}, {u"title"_s, u"t"_s}};
    const QStringList keys{u"uuid"_s, u"title"_s};
    Json tree = Json::object();
    // Members are added in the order of the streamed calls below, because the comparison is of
    // text.
    tree["device"] = "d1";
    tree["mesh_peers"] = Json::array({Json{{"id", "p"}}});
    tree["notes"] = Json::array({rowTree(row, keys), rowTree(row, keys)});
    // An empty array between two members: no comma belongs inside it, but one must still come
    // before "count".
    tree["need_notes"] = Json::array();
    tree["count"] = 2;

    JsonText text;
    text.beginObject();
    text.key("device");
    text.value(u"d1"_s);
    text.key("mesh_peers");
    text.value(tree["mesh_peers"]);
    text.key("notes");
    text.beginArray();
    text.rowObject(row, keys);
    text.rowObject(row, keys);
    text.endArray();
    text.key("need_notes");
    text.beginArray();
    text.endArray();
    text.key("count");
    text.value(qint64(2));
    text.endObject();
    EXPECT_EQ(text.take(), WireJson::dump(tree));
}

// Texts read from the store as bytes: written as the tree writes the text
// Qt reads from them, invalid UTF-8 included.
TEST(JsonTextTest, Utf8BytesAreWrittenAsTheTextQtReadsFromThem)
{
    const char *const texts[] = {"",
                                 "00000000-0000-4000-8000-000000000001",
                                 "1765-0000-dev",
                                 "a\"b\\c\n\x01\x7f",
                                 "caf\xc3\xa9 \xe6\x97\xa5",
                                 "bad \xff end",
                                 "cut \xc3"};
    for (const char *bytes : texts) {
        SCOPED_TRACE(bytes);
        JsonText text;
        text.beginArray();
        // Written twice so that the comma after a byte text is checked too.
        text.utf8Value(bytes);
        text.utf8Value(bytes);
        text.endArray();
        // Decoding replaces invalid bytes with U+FFFD, so the 0xff in "bad \xff end" is expected
        // as the bytes ef bf bd.
        const std::string asRead = QString::fromUtf8(bytes).toStdString();
        EXPECT_EQ(text.take(), WireJson::dump(Json::array({asRead, asRead})));
    }
}

} // namespace
