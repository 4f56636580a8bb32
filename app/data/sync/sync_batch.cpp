#include "app/data/sync/sync_batch.h"

#include "app/common/clock.h"
#include "app/data/notes/note_lineage.h"
#include "app/data/store/notes_db.h"
#include "app/data/sync/peer_row_values.h"
#include "app/data/store/search_index.h"
#include "app/data/sync/sync_rows.h"

#include <algorithm>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace SyncBatch {

namespace {

using namespace SyncNames;

// A row as its table stores it: the values by column, and a note's tags.
struct StoredRow {
    QVariantMap values;
    QStringList tags;
};

struct PreparedWrite {
    StoredRow row;
    QString h; // the fingerprint of row as stored; empty when not kept
    QVariant base; // notes: the version the peer's row was edited from, as sent
    std::optional<QVariant> replacedVersion;
    std::optional<StoredRow> conflictCopy;
};

// The fingerprint of a row as it will be read back once stored: a note's
// tags are stored once each. The tags are lent to the row's values for the
// call instead of copying the values.
QString _storedFingerprint(StoredRow &row, bool notes, RowFingerprints::Fingerprint fingerprint)
{
    if (!fingerprint)
        return {};
    if (!notes)
        return fingerprint(row.values);
    QStringList tags = row.tags;
    tags.removeDuplicates();
    row.values.insert(tagsKey, tags);
    QString h = fingerprint(row.values);
    row.values.remove(tagsKey);
    return h;
}

struct PreparedTable {
    QString table;
    QList<PreparedWrite> writes;
};

StoredRow _stored(const QString &table, const QVariantMap &row, bool markSynced, qint64 now)
{
    if (table == notesTable) {
        PeerRowValues::NoteWrite write = PeerRowValues::noteWrite(row, markSynced, now);
        return {std::move(write.values), std::move(write.tags)};
    }
    if (table == projectsTable)
        return {PeerRowValues::projectValues(row, now), {}};
    if (table == scenesTable)
        return {PeerRowValues::sceneValues(row, now), {}};
    if (table == itemsTable)
        return {PeerRowValues::itemValues(row, now), {}};
    const QStringList &columns = columnsOf(table); // throws for an unknown table
    const QVariantList values = PeerRowValues::annotationValues(row, now);
    StoredRow stored;
    for (qsizetype i = 0; i < columns.size(); ++i)
        stored.values.insert(columns[i], values[i]);
    return stored;
}

// The column that tells whether a local row is still the version read.
QString _versionColumn(const QString &table)
{
    return table == annotationsTable ? u"updated_at"_s : u"hlc"_s;
}

// Writes rows with statements prepared once per shape of row.
class Writer {
public:
    explicit Writer(SqliteConnection &db)
        : m_db(db)
    {
    }

    // The new row's id; none when a row with its uuid exists already.
    std::optional<qint64> insert(const QString &table, const StoredRow &row)
    {
        SqliteStatement &prepared = shaped(m_inserts, table, row, [&table](const QStringList &columns) {
            QStringList marks;
            marks.fill(u"?"_s, columns.size());
            return u"INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT(uuid) DO NOTHING RETURNING rowid"_s.arg(
                table, columns.join(u", "_s), marks.join(u", "_s));
        });
        return returnedId(prepared, row.values.values());
    }

    // The row's id; none when no row with its uuid holds that version.
    std::optional<qint64> update(const QString &table, const StoredRow &row, const QVariant &version)
    {
        SqliteStatement &prepared = shaped(m_updates, table, row, [&table](const QStringList &columns) {
            return u"UPDATE %1 SET %2 = ? WHERE uuid = ? AND %3 IS ? RETURNING rowid"_s.arg(
                table, columns.join(u" = ?, "_s), _versionColumn(table));
        });
        return returnedId(prepared, row.values.values() + QVariantList{row.values.value(u"uuid"_s), version});
    }

    void setTags(qint64 noteId, const QStringList &tags, bool replacing)
    {
        if (replacing)
            run(u"DELETE FROM note_tags WHERE note_id = ?"_s, {noteId});
        for (const QString &tag : tags)
            run(u"INSERT OR IGNORE INTO note_tags(note_id, name) VALUES (?, ?)"_s, {noteId, tag});
    }

private:
    SqliteStatement &statement(const QString &sql)
    {
        std::unique_ptr<SqliteStatement> &prepared = m_statements[sql];
        if (!prepared)
            prepared = m_db.prepare(sql);
        prepared->reset();
        return *prepared;
    }

    void run(const QString &sql, const QVariantList &args)
    {
        SqliteStatement &prepared = statement(sql);
        prepared.bind(args);
        while (prepared.step()) {
        }
    }

    // The statement for rows of the columns of row in table: the last one
    // made for the table while its rows keep the same columns (as a batch's
    // rows do), else the one for its SQL.
    struct Shaped {
        QStringList columns;
        SqliteStatement *statement = nullptr;
    };
    template <typename MakeSql>
    SqliteStatement &shaped(std::map<QString, Shaped> &last, const QString &table, const StoredRow &row,
                            const MakeSql &makeSql)
    {
        Shaped &known = last[table];
        const bool same = known.statement && known.columns.size() == row.values.size() &&
                          std::equal(known.columns.cbegin(), known.columns.cend(), row.values.keyBegin());
        if (!same) {
            known.columns = row.values.keys();
            known.statement = &statement(makeSql(known.columns));
        } else {
            known.statement->reset();
        }
        return *known.statement;
    }

    std::optional<qint64> returnedId(SqliteStatement &prepared, const QVariantList &args)
    {
        prepared.bind(args);
        std::optional<qint64> id;
        while (prepared.step())
            id = prepared.integer(0);
        return id;
    }

    SqliteConnection &m_db;
    std::map<QString, std::unique_ptr<SqliteStatement>> m_statements;
    std::map<QString, Shaped> m_inserts; // by table
    std::map<QString, Shaped> m_updates; // by table
};

// Whether the batch makes notes: their search index entries are then left
// to the background, where they go in many to a statement.
bool _makesNotes(const QList<PreparedTable> &batch)
{
    return std::any_of(batch.cbegin(), batch.cend(), [](const PreparedTable &table) {
        return std::any_of(table.writes.cbegin(), table.writes.cend(), [&](const PreparedWrite &write) {
            return write.conflictCopy || (table.table == notesTable && !write.replacedVersion);
        });
    });
}

QList<QList<bool>> _writeAll(SqliteConnection &db, const QList<PreparedTable> &batch)
{
    QList<QList<bool>> written;
    db.inTransaction([&] {
        if (_makesNotes(batch))
            SearchIndex::deferNewNotes(db);
        Writer writer(db);
        NoteLineage::Recorder lineage(db);
        RowFingerprints::Keeper fingerprints(db);
        for (const PreparedTable &table : batch) {
            QList<bool> &made = written.emplace_back();
            const bool notes = table.table == notesTable;
            for (const PreparedWrite &write : table.writes) {
                const std::optional<qint64> id = write.replacedVersion
                                                     ? writer.update(table.table, write.row, *write.replacedVersion)
                                                     : writer.insert(table.table, write.row);
                made.append(id.has_value());
                if (!id)
                    continue;
                const QString uuid = write.row.values.value(u"uuid"_s).toString();
                if (notes) {
                    writer.setTags(*id, write.row.tags, write.replacedVersion.has_value());
                    lineage.received(uuid, write.row.values.value(u"hlc"_s).toString(), write.base);
                }
                // After the tags: writing them drops what was kept.
                if (!write.h.isEmpty())
                    fingerprints.keep(table.table, uuid, write.h);
                if (!write.conflictCopy)
                    continue;
                if (const std::optional<qint64> copyId = writer.insert(notesTable, *write.conflictCopy))
                    writer.setTags(*copyId, write.conflictCopy->tags, false);
            }
        }
    });
    return written;
}

QHash<QString, QVariantMap> _readRows(SqliteConnection &db, const QString &table, const QStringList &uuids)
{
    const bool notes = table == notesTable;
    const QString ownEdit = notes ? u"%1 AS %2"_s.arg(NoteLineage::ownEditColumn(), ownEditKey) : QString();
    QHash<QString, QVariantMap> rows;
    for (QVariantMap &row : SyncRows::readByUuid(db, table, uuids, ownEdit)) {
        if (notes)
            row.insert(ownEditKey, row.value(ownEditKey).toLongLong() != 0);
        rows.insert(row.value(u"uuid"_s).toString(), std::move(row));
    }
    return rows;
}

} // namespace

QCoro::Task<QHash<QString, QVariantMap>> localRows(NotesDb &db, QString table, QStringList uuids)
{
    auto job = [table, uuids](SqliteConnection &connection) { return _readRows(connection, table, uuids); };
    co_return co_await db.run(std::move(job));
}

QCoro::Task<QList<QList<bool>>> write(NotesDb &db, QList<TableWrites> batch)
{
    const qint64 now = Clock::instance().nowMs();
    QList<PreparedTable> prepared;
    for (const TableWrites &table : std::as_const(batch)) {
        PreparedTable &out = prepared.emplace_back();
        out.table = table.table;
        for (const RowWrite &write : table.writes) {
            PreparedWrite &next = out.writes.emplace_back();
            next.row = _stored(table.table, write.row, true, now);
            next.h = _storedFingerprint(next.row, table.table == notesTable, table.fingerprint);
            if (table.table == notesTable)
                next.base = write.row.value(u"sync_hlc"_s);
            next.replacedVersion = write.replacedVersion;
            if (write.conflictCopy)
                next.conflictCopy = _stored(notesTable, *write.conflictCopy, false, now);
        }
    }
    const bool makesNotes = _makesNotes(prepared);
    auto job = [prepared](SqliteConnection &connection) { return _writeAll(connection, prepared); };
    QList<QList<bool>> written = co_await db.run(std::move(job));
    if (makesNotes)
        db.indexDeferredNotesLater();
    co_return written;
}

} // namespace SyncBatch
