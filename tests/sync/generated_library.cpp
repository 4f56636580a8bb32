/*
 * Builds each table's rows by one INSERT from a counting query, run inside the device, so the cost
 * in statements does not grow with the rows. Uuids, clocks and picture names follow from the
 * prefix and the row number alone, which lets annotations and media refer to notes without reading
 * them back. fill() inserts notes first, as the tags select from them.
 */
#include "tests/sync/generated_library.h"

using namespace Qt::StringLiterals;
using Json = WireJson::Json;

namespace GeneratedLibrary {

namespace {

// The uuid text of row i of a kind ("0" notes, "1" Spaces, "2" annotations).
QString uuidSql(const Shape &shape, const char *kind)
{
    // Row 12 of kind "0" under prefix 0000000a becomes 0000000a-0000-4000-8000-000000000012.
    return u"'%1-0000-4000-800%2-' || substr('000000000000' || i, -12)"_s.arg(shape.uuidPrefix,
                                                                               QString::fromLatin1(kind));
}

// Rows 0 to count - 1 of a recursive count.
QString counting(int count)
{
    // The first row comes out before the limit is tested, so count must be at least 1; callers
    // check that.
    return u"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "_s.arg(count - 1);
}

} // namespace

QString mediaName(const Shape &shape, int i)
{
    // The SQL in fill() spells the same name inside the note's content; the two must change
    // together.
    return u"m%1-%2.png"_s.arg(shape.uuidPrefix).arg(i);
}

void fill(DeviceProcess &device, const Shape &shape)
{
    const QString clock = u"(1700000000000 + i) || '-0000-' || '%1'"_s.arg(device.id());
    if (shape.notes > 0) {
        device.sql(counting(shape.notes) + uR"(
            INSERT INTO notes(uuid, kind, title, excerpt, text, content, created_at, updated_at, hlc, rev)
            SELECT %1, 'doc', 'Note ' || i, 'Body of note ' || i,
                   'Body of note ' || i || ' ' || hex(randomblob(150)),
                   '# Note ' || i || char(10) || char(10) || 'Body ' || hex(randomblob(150)) ||
                       CASE WHEN i < %2 THEN char(10) || '![p](images/m%3-' || i || '.png)' ELSE '' END,
                   1700000000000 + i, 1700000000000 + i, %4, 1
            FROM n)"_s.arg(uuidSql(shape, "0")).arg(shape.media).arg(shape.uuidPrefix, clock));
        // Picks by the table's own id, not by i; the prefix keeps notes from elsewhere untagged.
        device.sql(u"INSERT INTO note_tags(note_id, name) SELECT id, 'tag ' || (id % 3) FROM notes "
                   "WHERE id % 5 = 0 AND uuid LIKE ?"_s,
                   Json::array({(shape.uuidPrefix + u"%"_s).toStdString()}));
    }
    if (shape.projects > 0)
        device.sql(counting(shape.projects) + uR"(
            INSERT INTO projects(uuid, name, brief, created_at, updated_at, hlc, rev)
            SELECT %1, 'Space ' || i, 'Brief ' || i, 1700000000000 + i, 1700000000000 + i, %2, 1 FROM n)"_s
                       .arg(uuidSql(shape, "1"), clock));
    // Annotations wrap around the notes: with 3 notes, annotation 4 belongs to note 1. The uuid
    // pattern repeats that of uuidSql() for notes.
    if (shape.annotations > 0 && shape.notes > 0)
        device.sql(counting(shape.annotations) + uR"(
            INSERT INTO annotations(uuid, note_uuid, quote, comment, created_at, updated_at)
            SELECT %1, '%2-0000-4000-8000-' || substr('000000000000' || (i % %3), -12), 'Body', 'Said ' || i,
                   1700000000000 + i, 1700000000000 + i FROM n)"_s
                       .arg(uuidSql(shape, "2"), shape.uuidPrefix)
                       .arg(shape.notes));
    // The text is 12 bytes long, so 30 bytes take 3 repeats, 36 bytes, cut to 30.
    const QByteArray file = QByteArray("media bytes ").repeated(shape.mediaBytes / 12 + 1).left(shape.mediaBytes);
    const std::string base64 = file.toBase64().toStdString();
    for (int i = 0; i < shape.media; ++i)
        device.send(Json{{"cmd", "writeMedia"}, {"name", mediaName(shape, i).toStdString()}, {"base64", base64}});
    device.call(Json{{"cmd", "info"}}); // commands answer in order of their writes
}

} // namespace GeneratedLibrary
