/*
 * Records in SQL where note versions came from and reads it back. Recorder writes one row per
 * note, replacing the earlier one, and the readers match that row to the note by uuid and hlc.
 * ownEditSent must run before sync_hlc is set to the new hlc: it copies the old sync_hlc as the
 * base and matches nothing afterwards.
 */
#include "app/data/notes/note_lineage.h"

#include "app/data/store/notes_db.h"
#include "app/data/store/row_values.h"
#include "app/data/store/sqlite_connection.h"
#include "app/data/store/sqlite_statement.h"

using namespace Qt::StringLiterals;

namespace NoteLineage {

void ensureTable(SqliteConnection &db)
{
    db.execute(u"CREATE TABLE IF NOT EXISTS note_lineage(uuid TEXT PRIMARY KEY, hlc TEXT NOT NULL, base TEXT, "
               "own_edit INTEGER NOT NULL DEFAULT 0)"_s);
}

Recorder::Recorder(SqliteConnection &db)
    : m_db(db)
{
}

// Defined here because destroying the unique_ptr members needs the complete SqliteStatement type.
Recorder::~Recorder() = default;

void Recorder::run(std::unique_ptr<SqliteStatement> &statement, const QString &sql, const QVariantList &args)
{
    if (!statement)
        statement = m_db.prepare(sql);
    // The reset comes before the bind, as SQLite refuses new bindings on a statement still in
    // progress.
    statement->reset();
    statement->bind(args);
    while (statement->step()) {
    }
}

void Recorder::received(const QString &uuid, const QString &hlc, const QVariant &base)
{
    if (!RowValues::isText(base) || base.toString().isEmpty() || base.toString() == hlc)
        return;
    run(m_received, u"INSERT OR REPLACE INTO note_lineage(uuid, hlc, base, own_edit) VALUES (?, ?, ?, 0)"_s,
        {uuid, hlc, base.toString()});
}

void Recorder::ownEditSent(const QString &uuid, const QString &hlc)
{
    run(m_ownEditSent,
        u"INSERT OR REPLACE INTO note_lineage(uuid, hlc, base, own_edit) "
        "SELECT uuid, hlc, sync_hlc, 1 FROM notes WHERE uuid = ? AND hlc = ? AND sync_hlc IS NOT hlc"_s,
        {uuid, hlc});
}

QString ownEditColumn()
{
    // IS NOT compares NULL as a value, so a note with a NULL sync_hlc counts as an own edit; with
    // <> that comparison would give NULL.
    return u"(notes.sync_hlc IS NOT notes.hlc OR EXISTS (SELECT 1 FROM note_lineage l WHERE l.uuid = notes.uuid "
           "AND l.hlc = notes.hlc AND l.own_edit = 1))"_s;
}

QCoro::Task<QHash<QString, QString>> exchangedBases(NotesDb &db)
{
    auto job = [](SqliteConnection &connection) {
        QHash<QString, QString> bases;
        connection.forEachRow(u"SELECT l.uuid AS uuid, l.base AS base FROM note_lineage l JOIN notes n "
                              "ON n.uuid = l.uuid AND n.hlc = l.hlc WHERE n.sync_hlc IS n.hlc AND l.base IS NOT NULL"_s,
                              {}, [&bases](const SqlRow &row) {
                                  bases.insert(row.value(u"uuid"_s).toString(), row.value(u"base"_s).toString());
                              });
        return bases;
    };
    co_return co_await db.run(std::move(job));
}

} // namespace NoteLineage
