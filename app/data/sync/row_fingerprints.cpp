#include "app/data/sync/row_fingerprints.h"

#include "app/data/store/notes_db.h"
#include "app/data/sync/peer_row_values.h"
#include "app/data/store/sqlite_statement.h"
#include "app/data/sync/sync_rows.h"

#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace RowFingerprints {

namespace {

using namespace SyncNames;

// Rows whose fingerprints are computed and kept at a time: what is held of
// a library that has none kept is one such slice, not the library.
constexpr int fillSliceRows = 1000;

const QString cacheTable = u"sync_fingerprints"_s;
// Raised when the triggers or the table's shape change, so that files with
// the old ones get the new ones (and lose what the old ones may have let
// pass).
const QString triggerPrefix = u"sync_fp2_"_s;

const QStringList &synchronisedTables()
{
    static const QStringList tables = {notesTable, projectsTable, scenesTable, itemsTable, annotationsTable};
    return tables;
}

// The version as the summaries read it: the change time of an annotation,
// the clock text of any other row. prefix names the table in a join.
QString _versionColumn(const QString &table, const QString &prefix = QString())
{
    return table == annotationsTable ? prefix + u"updated_at"_s : u"CAST(coalesce(%1hlc, '') AS TEXT)"_s.arg(prefix);
}

QString _drop(const QString &table, const QString &column, const QString &value)
{
    return u"DELETE FROM %1 WHERE tbl = '%2' AND %3 = %4;"_s.arg(cacheTable, table, column, value);
}

// name -> CREATE TRIGGER statement, for every trigger the cache relies on.
// What is kept for a row goes whenever the row is inserted, deleted or has
// a travelling column changed. An insert also drops what was kept under
// its place: a row that replaced another (INSERT OR REPLACE) fires no
// delete trigger for it.
QList<std::pair<QString, QString>> _triggers()
{
    QList<std::pair<QString, QString>> triggers;
    const auto add = [&triggers](const QString &name, const QString &event, const QString &on, const QString &body) {
        triggers.append({triggerPrefix + name, u"CREATE TRIGGER %1%2 AFTER %3 ON %4 BEGIN %5 END"_s.arg(
                                                   triggerPrefix, name, event, on, body)});
    };
    for (const QString &table : synchronisedTables()) {
        // Every travelling column may take part in a fingerprint; recording
        // a row as exchanged (sync_hlc) changes none. The id is the row's
        // place in the store's order.
        QStringList watched = columnsOf(table);
        watched.removeAll(u"sync_hlc"_s);
        if (table != annotationsTable)
            watched.append(u"id"_s);
        add(table + u"_ins"_s, u"INSERT"_s, table,
            _drop(table, u"uuid"_s, u"NEW.uuid"_s) + u' ' + _drop(table, u"id"_s, u"NEW.rowid"_s));
        add(table + u"_upd"_s, u"UPDATE OF "_s + watched.join(u", "_s), table,
            _drop(table, u"uuid"_s, u"OLD.uuid"_s) + u' ' + _drop(table, u"uuid"_s, u"NEW.uuid"_s));
        add(table + u"_del"_s, u"DELETE"_s, table, _drop(table, u"uuid"_s, u"OLD.uuid"_s));
    }
    add(u"tags_ins"_s, u"INSERT"_s, u"note_tags"_s, _drop(notesTable, u"id"_s, u"NEW.note_id"_s));
    add(u"tags_upd"_s, u"UPDATE"_s, u"note_tags"_s,
        _drop(notesTable, u"id"_s, u"OLD.note_id"_s) + u' ' + _drop(notesTable, u"id"_s, u"NEW.note_id"_s));
    add(u"tags_del"_s, u"DELETE"_s, u"note_tags"_s, _drop(notesTable, u"id"_s, u"OLD.note_id"_s));
    return triggers;
}

// Computes and keeps the fingerprints of the rows of uuids.
void _fill(SqliteConnection &db, const QString &table, const QStringList &uuids, Fingerprint fingerprint)
{
    Keeper keeper(db);
    for (const QVariantMap &row : SyncRows::readByUuid(db, table, uuids))
        keeper.keep(table, row.value(u"uuid"_s).toString(), fingerprint(row));
}

std::string_view _view(QByteArrayView bytes)
{
    return std::string_view(bytes.data(), size_t(bytes.size()));
}

// The number of rows of table when every one has its summary kept, else
// nothing. Each kept entry stands for a row as it is now (the triggers see
// to it), so as many entries as rows means one for every row.
std::optional<qint64> _everyRowKept(SqliteConnection &db, const QString &table)
{
    qint64 rows = 0;
    qint64 kept = -1;
    db.scanRows(u"SELECT count(*) FROM %1"_s.arg(table),
                [&rows](const SqliteStatement &row) { rows = row.integer(0); });
    db.scanRows(u"SELECT count(*) FROM %1 WHERE tbl = '%2'"_s.arg(cacheTable, table),
                [&kept](const SqliteStatement &row) { kept = row.integer(0); });
    return rows == kept ? std::optional<qint64>(rows) : std::nullopt;
}

// The summaries that sql reads from table (uuid, version, fingerprint or
// null), visited as they are read.
void _visitRead(SqliteConnection &db, const QString &table, const QString &sql, const SummaryVisitor &visit)
{
    const bool byTime = table == annotationsTable;
    db.scanRows(sql, [&](const SqliteStatement &row) {
        SummaryView view;
        view.uuid = _view(row.utf8(0));
        if (byTime)
            view.updatedAt = row.integer(1);
        else
            view.hlc = _view(row.utf8(1));
        if (row.isText(2))
            view.h = _view(row.utf8(2));
        visit(view);
    });
}

// Every kept summary of table, in store order.
void _visitKept(SqliteConnection &db, const QString &table, const SummaryVisitor &visit)
{
    _visitRead(db, table, u"SELECT uuid, v, h FROM %1 WHERE tbl = '%2' ORDER BY id"_s.arg(cacheTable, table), visit);
}

// Every row's summary with the fingerprint kept for it (none for a row that
// has none kept), in store order.
void _visitAll(SqliteConnection &db, const QString &table, const SummaryVisitor &visit)
{
    _visitRead(db, table,
               u"SELECT t.uuid, %1, f.h FROM %2 t LEFT JOIN %3 f ON f.tbl = '%2' AND f.uuid = t.uuid"_s.arg(
                   _versionColumn(table, u"t."_s), table, cacheTable),
               visit);
}

// Computes and keeps the fingerprints of the rows that have none kept and
// that are wanted (all, without wanted), a slice of rows at a time through
// the uuid index alone; true when every row then has one.
bool _keepMissing(SqliteConnection &db, const QString &table, Fingerprint fingerprint, const FingerprintWanted &wanted)
{
    bool unwantedLeft = false;
    qint64 after = std::numeric_limits<qint64>::min();
    for (;;) {
        QStringList missing;
        qint64 last = after;
        int read = 0;
        db.scanRows(u"SELECT t.rowid, t.uuid FROM %1 t WHERE t.rowid > %3 AND NOT EXISTS "
                    "(SELECT 1 FROM %2 f WHERE f.tbl = '%1' AND f.id = t.rowid) ORDER BY t.rowid LIMIT %4"_s.arg(
                        table, cacheTable, QString::number(after), QString::number(fillSliceRows)),
                    [&](const SqliteStatement &row) {
                        ++read;
                        last = row.integer(0);
                        const QString uuid = QString::fromUtf8(row.utf8(1));
                        if (!wanted || wanted(uuid))
                            missing.append(uuid);
                        else
                            unwantedLeft = true;
                    });
        if (!missing.isEmpty())
            _fill(db, table, missing, fingerprint);
        if (read < fillSliceRows)
            return !unwantedLeft;
        after = last;
    }
}

// One table's summaries, inside one transaction, so that no other writer
// of the file can change a row between its reading and the keeping of its
// fingerprint.
void _visitTable(SqliteConnection &connection, const QString &table, Fingerprint fingerprint,
                 const SummaryVisitor &visit, const SummaryCount &expect, const FingerprintWanted &wanted)
{
    connection.inTransaction([&] {
        // After a few edits only their rows lack a fingerprint: those are
        // kept first, and all are read from what is kept.
        std::optional<qint64> rows = _everyRowKept(connection, table);
        if (!rows && _keepMissing(connection, table, fingerprint, wanted))
            rows = _everyRowKept(connection, table);
        if (rows) {
            if (expect)
                expect(*rows);
            _visitKept(connection, table, visit);
            return;
        }
        // Rows not wanted were left without one: every row is read with
        // what is kept for it.
        if (expect) {
            connection.scanRows(u"SELECT count(*) FROM %1"_s.arg(table),
                                [&expect](const SqliteStatement &row) { expect(row.integer(0)); });
        }
        _visitAll(connection, table, visit);
    });
}

} // namespace

void ensureTable(SqliteConnection &db)
{
    const QList<std::pair<QString, QString>> triggers = _triggers();
    QSet<QString> present;
    db.forEachRow(u"SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'sync_fp%'"_s, {},
                  [&present](const SqlRow &row) { present.insert(row.value(u"name"_s).toString()); });
    bool complete = present.size() == triggers.size();
    for (const auto &[name, sql] : triggers)
        complete = complete && present.contains(name);
    const auto createTable = [&db] {
        // Kept in store order: a full read needs no sorting.
        db.execute(u"CREATE TABLE IF NOT EXISTS %1(tbl TEXT NOT NULL, id INTEGER NOT NULL, uuid TEXT NOT NULL, "
                   "v NOT NULL, h TEXT NOT NULL, PRIMARY KEY(tbl, id)) WITHOUT ROWID"_s.arg(cacheTable));
        db.execute(u"CREATE UNIQUE INDEX IF NOT EXISTS %1_uuid ON %1(tbl, uuid)"_s.arg(cacheTable));
    };
    if (complete) {
        createTable();
        return;
    }
    // The table goes with the triggers: it may have an older shape.
    db.inTransaction([&] {
        for (const QString &name : std::as_const(present))
            db.execute(u"DROP TRIGGER IF EXISTS \"%1\""_s.arg(name));
        db.execute(u"DROP TABLE IF EXISTS %1"_s.arg(cacheTable));
        createTable();
        for (const auto &[name, sql] : triggers)
            db.execute(sql);
    });
}

QCoro::Task<> visitSummaries(NotesDb &db, QString table, Fingerprint fingerprint, SummaryVisitor visit,
                             SummaryCount expect, FingerprintWanted wanted)
{
    columnsOf(table); // throws for an unknown table
    auto job = [table, fingerprint, visit, expect, wanted](SqliteConnection &connection) {
        _visitTable(connection, table, fingerprint, visit, expect, wanted);
    };
    co_await db.run(std::move(job));
}

QCoro::Task<> visitSummariesOf(NotesDb &db, QList<TableVisit> visits)
{
    for (const TableVisit &visit : std::as_const(visits))
        columnsOf(visit.table); // throws for an unknown table
    auto job = [visits](SqliteConnection &connection) {
        for (const TableVisit &visit : visits)
            _visitTable(connection, visit.table, visit.fingerprint, visit.visit, {}, visit.wanted);
    };
    co_await db.run(std::move(job));
}

QCoro::Task<QList<QVariantMap>> rows(NotesDb &db, QString table, QStringList uuids, Fingerprint fingerprint)
{
    if (uuids.isEmpty())
        co_return QList<QVariantMap>();
    auto job = [table, uuids, fingerprint](SqliteConnection &connection) {
        QList<QVariantMap> rows;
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

Keeper::Keeper(SqliteConnection &db)
    : m_db(db)
{
}

Keeper::~Keeper() = default;

void Keeper::keep(const QString &table, const QString &uuid, const QString &h)
{
    std::unique_ptr<SqliteStatement> &statement = m_statements[table];
    // The row's place and version are read as the row now stands.
    if (!statement)
        statement = m_db.prepare(u"INSERT OR REPLACE INTO %1(tbl, id, uuid, v, h) SELECT '%2', rowid, uuid, %3, ? "
                                 "FROM %2 WHERE uuid = ?"_s.arg(cacheTable, table, _versionColumn(table)));
    statement->reset();
    statement->bind({h, uuid});
    statement->step();
}

} // namespace RowFingerprints
