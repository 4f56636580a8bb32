/*
 * Reads annotations from database rows and writes them as JSON for the reader's page. Only the two
 * identifiers can fail a row; the other columns fall back to a usable value. The JSON keys match
 * the column names read here, so a new field needs a line in both directions.
 */
#include "app/data/notes/note_annotation.h"

#include "app/common/tr.h"
#include "app/data/store/row_values.h"

using namespace Qt::StringLiterals;

namespace {

Error _unreadable(const QString &column)
{
    return Error{u"bad-row"_s, trPair(u"无法读取批注：%1 缺失或类型不对"_s.arg(column),
                                      u"Cannot read an annotation: %1 is missing or of the wrong type"_s.arg(column))};
}

} // namespace

QString NoteAnnotation::defaultColor()
{
    return u"amber"_s;
}

QString NoteAnnotation::colorOrDefault(const QString &color)
{
    return color.isEmpty() ? defaultColor() : color;
}

Result<NoteAnnotation> NoteAnnotation::fromRow(const QVariantMap &row)
{
    const QVariant uuid = row.value(u"uuid"_s);
    if (!RowValues::isText(uuid))
        return _unreadable(u"uuid"_s);
    const QVariant noteUuid = row.value(u"note_uuid"_s);
    if (!RowValues::isText(noteUuid))
        return _unreadable(u"note_uuid"_s);
    // Both identifiers have been checked by now, so nothing below can fail.
    NoteAnnotation annotation;
    annotation.uuid = uuid.toString();
    annotation.noteUuid = noteUuid.toString();
    annotation.quote = RowValues::text(row, u"quote"_s);
    annotation.prefix = RowValues::text(row, u"prefix"_s);
    annotation.suffix = RowValues::text(row, u"suffix"_s);
    // The default is applied while reading, so toJson can write the colour as it stands.
    annotation.color = colorOrDefault(RowValues::text(row, u"color"_s));
    annotation.comment = RowValues::text(row, u"comment"_s);
    annotation.createdAt = RowValues::integer(row.value(u"created_at"_s)).value_or(0);
    annotation.updatedAt = RowValues::integer(row.value(u"updated_at"_s)).value_or(0);
    return annotation;
}

nlohmann::ordered_json NoteAnnotation::toJson() const
{
    // The ordered variant keeps keys in insertion order, which makes the order of these
    // assignments the order of the output.
    nlohmann::ordered_json json;
    // toStdString gives UTF-8, the encoding the JSON library expects in its strings.
    json["uuid"] = uuid.toStdString();
    json["note_uuid"] = noteUuid.toStdString();
    json["quote"] = quote.toStdString();
    json["prefix"] = prefix.toStdString();
    json["suffix"] = suffix.toStdString();
    json["color"] = color.toStdString();
    json["comment"] = comment.toStdString();
    json["created_at"] = createdAt;
    json["updated_at"] = updatedAt;
    return json;
}
