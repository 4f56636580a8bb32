/*
 * Checks a row sent by a peer and turns it into the values to store, column by column. Each
 * builder wraps the raw map in a PeerRow, whose readers return the value, a default for an absent
 * one, or throw; as the result is handed back only at the end, a row is converted whole or not at
 * all. Notes, projects, scenes and items share putSyncColumns for the columns they have in common,
 * while annotations are built apart as a positional list. The column names of the tables are kept
 * here too.
 */
#include "app/data/sync/peer_row_values.h"

#include "app/common/app_error.h"
#include "app/common/tr.h"
#include "app/data/store/hlc.h"
#include "app/data/store/ids.h"
#include "app/data/notes/note.h"
#include "app/data/notes/note_annotation.h"
#include "app/data/store/row_values.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace SyncNames {

// The lists are built once, on first use, so the returned reference stays valid afterwards.
// RowFingerprints makes its update triggers from them and recognises existing triggers by name
// alone: a changed column list reaches files that already have the triggers only when the trigger
// prefix there is raised.
const QStringList &columnsOf(const QString &table)
{
    static const QHash<QString, QStringList> columns = {
        {notesTable,
         {u"uuid"_s,   u"kind"_s,    u"doc_format"_s,   u"memo_status"_s, u"title"_s,      u"excerpt"_s,     u"text"_s,
          u"doc"_s,    u"content"_s, u"content_hash"_s, u"created_at"_s,  u"updated_at"_s, u"hlc"_s,         u"rev"_s,
          u"pinned"_s, u"audio"_s,   u"duration_ms"_s,  u"deleted_at"_s,  u"sync_hlc"_s,   u"project_uuid"_s}},
        {projectsTable,
         {u"uuid"_s, u"name"_s, u"parent_uuid"_s, u"brief"_s, u"status"_s, u"main_doc_uuid"_s, u"workspace_path"_s,
          u"created_at"_s, u"updated_at"_s, u"hlc"_s, u"rev"_s, u"deleted_at"_s, u"sync_hlc"_s}},
        {scenesTable,
         {u"uuid"_s, u"name"_s, u"slug"_s, u"category"_s, u"icon"_s, u"summary"_s, u"mbti"_s, u"sort_order"_s,
          u"created_at"_s, u"updated_at"_s, u"hlc"_s, u"rev"_s, u"deleted_at"_s, u"sync_hlc"_s}},
        {itemsTable,
         {u"uuid"_s, u"scene_uuid"_s, u"kind"_s, u"title"_s, u"content"_s, u"rationale"_s, u"source"_s,
          u"source_note_uuid"_s, u"status"_s, u"superseded_by"_s, u"pinned"_s, u"created_at"_s, u"updated_at"_s,
          u"hlc"_s, u"rev"_s, u"deleted_at"_s, u"sync_hlc"_s}},
        {annotationsTable,
         {u"uuid"_s, u"note_uuid"_s, u"quote"_s, u"prefix"_s, u"suffix"_s, u"color"_s, u"comment"_s, u"created_at"_s,
          u"updated_at"_s, u"deleted_at"_s}},
    };
    const auto found = columns.constFind(table);
    // visitSummaries and visitSummariesOf call this just for the throw, before the table name goes
    // into SQL text.
    if (found == columns.cend())
        throw AppError(u"Database error: %1 is no synchronised table"_s.arg(table));
    return *found;
}

} // namespace SyncNames

namespace PeerRowValues {

namespace {

using namespace SyncNames;

// Reads a peer's row column by column and refuses the whole row at the first
// value of the wrong type. SQL NULL and JSON null count as absent.
class PeerRow {
public:
    PeerRow(const QVariantMap &row, const QString &table)
        : m_row(row)
        , m_table(table)
    {
    }

    // The row's identity: well-formed text (checkUuid).
    QString uuid() const
    {
        // A missing key reads as an invalid value, which is no text, so absent, mistyped and empty
        // all end in the same refusal before the shape is checked.
        const QVariant value = m_row.value(u"uuid"_s);
        if (!RowValues::isText(value) || value.toString().isEmpty())
            refuse(u"uuid"_s);
        checkUuid(m_table, value.toString());
        return value.toString();
    }

    // The fallback stands in only for an absent value: a peer's empty text is returned empty, so
    // an empty kind does not become "memo".
    QString text(const QString &column, const QString &fallback = QString()) const
    {
        const QVariant value = m_row.value(column);
        if (RowValues::isAbsent(value))
            return fallback;
        if (!RowValues::isText(value))
            refuse(column);
        return value.toString();
    }

    // A clock text: empty, or one that reads as a clock value within its
    // bounds, so that taking it into the clock can never overflow.
    QString clockText(const QString &column) const
    {
        // An absent clock reads as empty text and passes, so a row without an hlc is stored with
        // an empty one.
        const QString value = text(column);
        if (!value.isEmpty() && !Hlc::parse(value))
            refuseClock(column);
        return value;
    }

    // The time of the row's last change, which the clock restarts from when
    // the store opens: a whole number no larger than a clock's millis.
    qint64 changeTime(const QString &column, qint64 fallback) const
    {
        const qint64 value = integer(column, fallback);
        if (value > Hlc::maxPart)
            refuseClock(column);
        return value;
    }

    // Gives a null value for an absent one, so that absent and empty text stay apart in the store.
    QVariant textOrNull(const QString &column) const
    {
        const QVariant value = m_row.value(column);
        if (RowValues::isAbsent(value))
            return {};
        return text(column);
    }

    // A whole number: an integer, or a JSON number without a fraction.
    qint64 integer(const QString &column, qint64 fallback) const
    {
        const QVariant value = m_row.value(column);
        if (RowValues::isAbsent(value))
            return fallback;
        // 3.0 comes back as 3, while 3.5 refuses the row; truncated would take it as 3.
        const std::optional<qint64> number = RowValues::wholeNumber(value);
        if (!number)
            refuse(column);
        return *number;
    }

    QVariant integerOrNull(const QString &column) const
    {
        if (RowValues::isAbsent(m_row.value(column)))
            return {};
        return integer(column, 0);
    }

    // Any finite number, cut towards zero to a whole number.
    qint64 truncated(const QString &column, qint64 fallback) const
    {
        const QVariant value = m_row.value(column);
        if (RowValues::isAbsent(value))
            return fallback;
        // An integer is returned before any conversion to double, which would round values beyond
        // 2^53: 9007199254740993 would become 9007199254740992.
        if (const std::optional<qint64> whole = RowValues::integer(value))
            return *whole;
        if (value.typeId() != QMetaType::Double)
            refuse(column);
        // Beyond ±2^63 a double no longer fits in 64 bits.
        constexpr double limit = 9.2e18;
        // 1700.9 becomes 1700 and -2.7 becomes -2. Infinity and NaN survive trunc and are caught
        // by the isfinite test; the limit lies a little below 2^63 (about 9.223e18), so the cast
        // that follows is defined.
        const double number = std::trunc(value.toDouble());
        if (!std::isfinite(number) || std::abs(number) > limit)
            refuse(column);
        return qint64(number);
    }

    QVariant truncatedOrNull(const QString &column) const
    {
        if (RowValues::isAbsent(m_row.value(column)))
            return {};
        return truncated(column, 0);
    }

    // A list of texts; absent means none.
    QStringList texts(const QString &column) const
    {
        const QVariant value = m_row.value(column);
        if (RowValues::isAbsent(value))
            return {};
        if (value.typeId() == QMetaType::QStringList)
            return value.toStringList();
        if (value.typeId() != QMetaType::QVariantList)
            refuse(column);
        QStringList names;
        // One item that is not text refuses the whole row instead of being dropped; order and
        // duplicates are kept as sent.
        for (const QVariant &item : value.toList()) {
            if (!RowValues::isText(item))
                refuse(column);
            names.append(item.toString());
        }
        return names;
    }

private:
    // Must never return: integer reads *number right after its check and would do so on an empty
    // optional.
    [[noreturn]] void refuse(const QString &column) const
    {
        throw InvalidArgumentError(
            trPair(u"同步数据无效（%1）：%2 缺失或类型不对"_s.arg(m_table, column),
                   u"Invalid synchronised row (%1): %2 is missing or of the wrong type"_s.arg(m_table, column)));
    }

    [[noreturn]] void refuseClock(const QString &column) const
    {
        throw InvalidArgumentError(
            trPair(u"同步数据无效（%1）：%2 不是可读的时钟值"_s.arg(m_table, column),
                   u"Invalid synchronised row (%1): %2 is not a readable clock value"_s.arg(m_table, column)));
    }

    // Held by reference, so the map passed in must outlive this object; the builders below use it
    // only within one call.
    const QVariantMap &m_row;
    QString m_table;
};

// The values every synchronised table stores alike.
void putSyncColumns(QVariantMap &values, const PeerRow &peer, bool markSynced, qint64 now)
{
    // Read once for two columns: a sync_hlc equal to hlc records this very version as exchanged.
    const QString hlc = peer.clockText(u"hlc"_s);
    values.insert(u"uuid"_s, peer.uuid());
    values.insert(u"created_at"_s, peer.integer(u"created_at"_s, now));
    values.insert(u"updated_at"_s, peer.changeTime(u"updated_at"_s, now));
    values.insert(u"hlc"_s, hlc);
    values.insert(u"rev"_s, peer.integer(u"rev"_s, 1));
    // Absent stays null instead of 0, because 0 in deleted_at marks a tombstone and would make a
    // live note or Space look purged.
    values.insert(u"deleted_at"_s, peer.integerOrNull(u"deleted_at"_s));
    if (markSynced)
        values.insert(u"sync_hlc"_s, hlc);
}

} // namespace

void checkUuid(const QString &table, const QString &uuid)
{
    if (isWellFormedUuid(uuid))
        return;
    // The message names the table but leaves the refused uuid out, so none of its characters reach
    // the error text.
    throw InvalidArgumentError(
        trPair(u"同步数据无效（%1）：uuid 格式不对（应为 1 到 64 个字母、数字、“-”或“_”）"_s.arg(table),
               u"Invalid synchronised row (%1): the uuid is malformed (1 to 64 letters, digits, \"-\" or \"_\" "
               u"expected)"_s.arg(table)));
}

NoteWrite noteWrite(const QVariantMap &row, bool markSynced, qint64 now)
{
    const PeerRow peer(row, notesTable);
    NoteWrite write;
    QVariantMap &values = write.values;
    putSyncColumns(values, peer, markSynced, now);
    values.insert(u"kind"_s, peer.text(u"kind"_s, u"memo"_s));
    // Going from name to enum and back lets only names known to this build into the store,
    // whatever text the peer sent.
    values.insert(u"doc_format"_s, docFormatName(docFormatFromName(peer.text(u"doc_format"_s))));
    values.insert(u"memo_status"_s, memoStatusName(memoStatusFromName(peer.text(u"memo_status"_s))));
    for (const QString &column : {u"title"_s, u"excerpt"_s, u"text"_s})
        values.insert(column, peer.text(column));
    // Null when absent, unlike the texts above, which become empty.
    for (const QString &column : {u"doc"_s, u"content"_s, u"content_hash"_s, u"audio"_s, u"project_uuid"_s})
        values.insert(column, peer.textOrNull(column));
    values.insert(u"pinned"_s, peer.integer(u"pinned"_s, 0));
    values.insert(u"duration_ms"_s, peer.integer(u"duration_ms"_s, 0));
    // Tags are no column of the notes table, so they are returned beside the values.
    write.tags = peer.texts(tagsKey);
    return write;
}

QVariantMap projectValues(const QVariantMap &row, qint64 now)
{
    const PeerRow peer(row, projectsTable);
    QVariantMap values;
    // Projects, scenes and items are always marked as exchanged; only noteWrite leaves that choice
    // to its caller.
    putSyncColumns(values, peer, true, now);
    values.insert(u"name"_s, peer.text(u"name"_s));
    values.insert(u"brief"_s, peer.text(u"brief"_s));
    values.insert(u"status"_s, peer.text(u"status"_s, u"active"_s));
    for (const QString &column : {u"parent_uuid"_s, u"main_doc_uuid"_s, u"workspace_path"_s})
        values.insert(column, peer.textOrNull(column));
    return values;
}

QVariantMap sceneValues(const QVariantMap &row, qint64 now)
{
    const PeerRow peer(row, scenesTable);
    QVariantMap values;
    putSyncColumns(values, peer, true, now);
    for (const QString &column : {u"name"_s, u"slug"_s, u"summary"_s})
        values.insert(column, peer.text(column));
    values.insert(u"category"_s, peer.text(u"category"_s, u"custom"_s));
    values.insert(u"icon"_s, peer.text(u"icon"_s, u"auto_awesome"_s));
    values.insert(u"sort_order"_s, peer.integer(u"sort_order"_s, 100));
    values.insert(u"mbti"_s, peer.textOrNull(u"mbti"_s));
    return values;
}

QVariantMap itemValues(const QVariantMap &row, qint64 now)
{
    const PeerRow peer(row, itemsTable);
    QVariantMap values;
    putSyncColumns(values, peer, true, now);
    // An absent scene_uuid becomes empty text, while the links to a source note or a successor
    // stay null.
    for (const QString &column : {u"scene_uuid"_s, u"title"_s, u"content"_s, u"rationale"_s})
        values.insert(column, peer.text(column));
    values.insert(u"kind"_s, peer.text(u"kind"_s, u"knowledge"_s));
    values.insert(u"source"_s, peer.text(u"source"_s, u"user"_s));
    values.insert(u"status"_s, peer.text(u"status"_s, u"active"_s));
    values.insert(u"pinned"_s, peer.integer(u"pinned"_s, 0));
    for (const QString &column : {u"source_note_uuid"_s, u"superseded_by"_s})
        values.insert(column, peer.textOrNull(column));
    return values;
}

QVariantList annotationValues(const QVariantMap &row, qint64 now)
{
    const PeerRow peer(row, annotationsTable);
    // Any colour name is kept as sent; the reader shows one it does not know
    // as a plain highlight, and only ever as text or an attribute value.
    const QString color = peer.text(u"color"_s, NoteAnnotation::defaultColor());
    // The values carry no names, so their order must follow the annotations list in columnsOf:
    // swapping prefix and suffix would raise no error here, since both are text. Annotations have
    // no hlc, rev or sync_hlc and take updated_at as their version, so putSyncColumns does not fit
    // them.
    return {peer.uuid(),
            peer.text(u"note_uuid"_s),
            peer.text(u"quote"_s),
            peer.text(u"prefix"_s),
            peer.text(u"suffix"_s),
            color,
            peer.text(u"comment"_s),
            peer.truncated(u"created_at"_s, now),
            peer.truncated(u"updated_at"_s, now),
            peer.truncatedOrNull(u"deleted_at"_s)};
}

} // namespace PeerRowValues
