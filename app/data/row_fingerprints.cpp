/*
 * Keeps one fingerprint text per synchronised row in a side table and lets SQL triggers delete the
 * entry when the row changes, so an entry that exists can be used without reading its row.
 * ensureTable must have run on the file first, since the other functions read or write that table.
 * summaries joins rows with their entries and sends the gaps through _fill, while rows reads whole
 * rows and stores what it computes. Both run as one database job inside one transaction and write
 * through Keeper.
 */
#include "app/data/row_fingerprints.h"

#include "app/data/notes_db.h"
#include "app/data/peer_row_values.h"
#include "app/data/sqlite_statement.h"
#include "app/data/sync_rows.h"

using namespace Qt::StringLiterals;

namespace RowFingerprints {

namespace {

using namespace SyncNames;

const QString cacheTable = u"sync_fingerprints"_s;
// Raised when the triggers change, so that files with the old ones get the
// new ones (and lose what the old ones may have let pass).
const QString triggerPrefix = u"sync_fp1_"_s;

// The tables whose rows have a fingerprint of their own. note_tags is not among them: a tag counts
// as part of its note, so _triggers gives it separate triggers that drop the note's entry.
const QStringList &synchronisedTables()
{
    static const QStringList tables = {notesTable, projectsTable, scenesTable, itemsTable, annotationsTable};
    return tables;
}

// The version as the summaries read it: the change time of an annotation,
// the clock text of any other row.
QString _versionColumn(const QString &table)
{
    // A row without a clock reads as empty text, and the cast yields text whatever type the value
    // was stored with, as _summaries reads this column as UTF-8.
    return table == annotationsTable ? u"t.updated_at"_s : u"CAST(coalesce(t.hlc, '') AS TEXT)"_s;
}

// uuidExpression goes into the statement as SQL, so it may be a column such as NEW.uuid or a whole
// subselect. When it yields NULL the comparison matches no entry and nothing is dropped.
QString _drop(const QString &table, const QString &uuidExpression)
{
    return u"DELETE FROM %1 WHERE tbl = '%2' AND uuid = %3;"_s.arg(cacheTable, table, uuidExpression);
}

// name -> CREATE TRIGGER statement, for every trigger the cache relies on.
QList<std::pair<QString, QString>> _triggers()
{
    QList<std::pair<QString, QString>> triggers;
    // The full name serves both as the key in the list and inside the statement, so ensureTable
    // can look for it in sqlite_master: "tags_ins" becomes "sync_fp1_tags_ins" in both places.
    const auto add = [&triggers](const QString &name, const QString &event, const QString &on, const QString &body) {
        triggers.append({triggerPrefix + name, u"CREATE TRIGGER %1%2 AFTER %3 ON %4 BEGIN %5 END"_s.arg(
                                                   triggerPrefix, name, event, on, body)});
    };
    for (const QString &table : synchronisedTables()) {
        // Every travelling column may take part in a fingerprint; recording
        // a row as exchanged (sync_hlc) changes none.
        QStringList watched = columnsOf(table);
        watched.removeAll(u"sync_hlc"_s);
        add(table + u"_ins"_s, u"INSERT"_s, table, _drop(table, u"NEW.uuid"_s));
        // An update may change the uuid itself, so the entries under the old and the new one both
        // go.
        add(table + u"_upd"_s, u"UPDATE OF "_s + watched.join(u", "_s), table,
            _drop(table, u"OLD.uuid"_s) + u' ' + _drop(table, u"NEW.uuid"_s));
        add(table + u"_del"_s, u"DELETE"_s, table, _drop(table, u"OLD.uuid"_s));
    }
    // note_tags knows its note by local id, the cache by uuid, hence the lookup. If the note row
    // is already gone the lookup gives NULL, and the note's own delete trigger takes care of the
    // entry.
    const auto noteOf = [](const QString &row) { return u"(SELECT uuid FROM notes WHERE id = %1.note_id)"_s.arg(row); };
    add(u"tags_ins"_s, u"INSERT"_s, u"note_tags"_s, _drop(notesTable, noteOf(u"NEW"_s)));
    // A tag row moved from one note to another changes the tags of both.
    add(u"tags_upd"_s, u"UPDATE"_s, u"note_tags"_s,
        _drop(notesTable, noteOf(u"OLD"_s)) + u' ' + _drop(notesTable, noteOf(u"NEW"_s)));
    add(u"tags_del"_s, u"DELETE"_s, u"note_tags"_s, _drop(notesTable, noteOf(u"OLD"_s)));
    return triggers;
}

// Computes and keeps the fingerprints of the rows of uuids; h by uuid.
QHash<QString, QString> _fill(SqliteConnection &db, const QString &table, const QStringList &uuids,
                              Fingerprint fingerprint)
{
    QHash<QString, QString> computed;
    Keeper keeper(db);
    // A uuid without a row yields nothing here and so has no entry in the result.
    for (const QVariantMap &row : SyncRows::readByUuid(db, table, uuids)) {
        const QString uuid = row.value(u"uuid"_s).toString();
        const QString h = fingerprint(row);
        keeper.keep(table, uuid, h);
        computed.insert(uuid, h);
    }
    return computed;
}

QList<Summary> _summaries(SqliteConnection &db, const QString &table, Fingerprint fingerprint,
                          const std::optional<QSet<QString>> &only)
{
    QList<Summary> summaries;
    QStringList missing;
    // Read and fill in one transaction: no other writer of the file can
    // change a row between its reading and the keeping of its fingerprint.
    db.inTransaction([&] {
        const bool byTime = table == annotationsTable;
        // The left join also returns rows that have no kept fingerprint, with NULL as f.h.
        db.scanRows(u"SELECT t.uuid, %1, f.h FROM %2 t LEFT JOIN %3 f ON f.tbl = '%2' AND f.uuid = t.uuid"_s.arg(
                        _versionColumn(table), table, cacheTable),
                    [&](const SqliteStatement &row) {
                        Summary &summary = summaries.emplace_back();
                        summary.uuid = QString::fromUtf8(row.utf8(0));
                        if (byTime)
                            summary.updatedAt = row.integer(1);
                        else
                            summary.hlc = QString::fromUtf8(row.utf8(1));
                        // h is declared NOT NULL in the cache, so a value that is not text means
                        // the join found no entry. With only = {a} and nothing kept for a or b, a
                        // is queued for computing and b is returned with an empty h.
                        if (row.isText(2))
                            summary.h = QString::fromUtf8(row.utf8(2));
                        else if (!only || only->contains(summary.uuid))
                            missing.append(summary.uuid);
                    });
        if (missing.isEmpty())
            return;
        // Filled after the scan has ended, because keeping writes to the table that the scan
        // reads.
        const QHash<QString, QString> computed = _fill(db, table, missing, fingerprint);
        for (Summary &summary : summaries) {
            // Rows left out by only are not in computed, so the lookup leaves their h empty.
            if (summary.h.isEmpty())
                summary.h = computed.value(summary.uuid);
        }
    });
    return summaries;
}

} // namespace

void ensureTable(SqliteConnection &db)
{
    db.execute(u"CREATE TABLE IF NOT EXISTS %1(tbl TEXT NOT NULL, uuid TEXT NOT NULL, h TEXT NOT NULL, "
               "PRIMARY KEY(tbl, uuid)) WITHOUT ROWID"_s.arg(cacheTable));
    const QList<std::pair<QString, QString>> triggers = _triggers();
    QSet<QString> present;
    // The pattern stops before the number in the prefix, so triggers made under another number are
    // found and replaced too.
    db.forEachRow(u"SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'sync_fp%'"_s, {},
                  [&present](const SqlRow &row) { present.insert(row.value(u"name"_s).toString()); });
    // Equal size and every name present together mean the two sets are the same. Five tables with
    // three triggers each and three for tags make 18: a file with 18 under another prefix passes
    // the count but fails on the names. The SQL bodies are not compared, so a changed body goes
    // unnoticed unless the prefix changes with it.
    bool complete = present.size() == triggers.size();
    for (const auto &[name, sql] : triggers)
        complete = complete && present.contains(name);
    if (complete)
        return;
    // One transaction, so that no other writer of the file works while only some of the triggers
    // exist.
    db.inTransaction([&] {
        for (const QString &name : std::as_const(present))
            db.execute(u"DROP TRIGGER IF EXISTS \"%1\""_s.arg(name));
        db.execute(u"DELETE FROM %1"_s.arg(cacheTable));
        for (const auto &[name, sql] : triggers)
            db.execute(sql);
    });
}

QCoro::Task<QList<Summary>> summaries(NotesDb &db, QString table, Fingerprint fingerprint,
                                      std::optional<QSet<QString>> only)
{
    // Checked before a job is queued, as the name is pasted into the SQL text rather than bound.
    columnsOf(table); // throws for an unknown table
    auto job = [table, fingerprint, only](SqliteConnection &connection) {
        return _summaries(connection, table, fingerprint, only);
    };
    co_return co_await db.run(std::move(job));
}

QCoro::Task<QList<QVariantMap>> rows(NotesDb &db, QString table, QStringList uuids, Fingerprint fingerprint)
{
    if (uuids.isEmpty())
        co_return QList<QVariantMap>();
    auto job = [table, uuids, fingerprint](SqliteConnection &connection) {
        QList<QVariantMap> rows;
        // The cache is not consulted: the whole rows are read anyway, so their fingerprints are
        // computed afresh and replace what was kept. Reading and keeping share the transaction for
        // the same reason as in _summaries.
        connection.inTransaction([&] {
            rows = SyncRows::readByUuid(connection, table, uuids);
            Keeper keeper(connection);
            for (const QVariantMap &row : std::as_const(rows))
                keeper.keep(table, row.value(u"uuid"_s).toString(), fingerprint(row));
        });
        return rows;
    };
    co_return co_await db.run(std::move(job));
}

// Holds only a reference, so the connection must outlive the Keeper.
Keeper::Keeper(SqliteConnection &db)
    : m_db(db)
{
}

// Defined here because the header only forward-declares SqliteStatement, and destroying the
// unique_ptr needs the complete type.
Keeper::~Keeper() = default;

// Call it after the row's write, not before: the trigger fired by that write would delete the new
// entry.
void Keeper::keep(const QString &table, const QString &uuid, const QString &h)
{
    // Prepared on the first call, so a batch that turns out empty prepares nothing.
    if (!m_statement)
        m_statement = m_db.prepare(u"INSERT OR REPLACE INTO %1(tbl, uuid, h) VALUES (?, ?, ?)"_s.arg(cacheTable));
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    m_statement->reset();
    m_statement->bind({table, uuid, h});
    m_statement->step();
}

} // namespace RowFingerprints
