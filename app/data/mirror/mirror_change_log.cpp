/*
 * Temporary triggers write the key of each changed note or Space into two temporary tables, which
 * a caller drains to learn what to render again. start must run first, since it creates the tables
 * and triggers; take then reads and empties them in one job, or returns nothing when the trigger
 * set is not whole. notesOfSpaces uses no log: it turns Space uuids into the ids of their live
 * notes. All three queue their work in the database's background lane.
 */
#include "app/data/mirror/mirror_change_log.h"

#include "app/data/store/notes_db.h"
#include "app/data/store/sqlite_statement.h"

using namespace Qt::StringLiterals;

namespace MirrorChangeLog {

namespace {

// Unqualified, as a trigger must name them: the temporary schema is
// searched first.
const QString changedNotes = u"mirror_changed_notes"_s;
const QString changedSpaces = u"mirror_changed_spaces"_s;
const QString triggerPrefix = u"mirror_log_"_s;

// The columns a note's file, its name, its place in a Space's file or its
// being listed at all come from.
const QString noteColumns =
    u"uuid, kind, memo_status, title, text, doc, content, created_at, updated_at, pinned, deleted_at, project_uuid"_s;
// UPDATE OF fires when a statement sets one of the listed columns, even to the value it already
// had. A column newly shown in a file must be added to its list, or edits to it alone pass
// unlogged.
const QString spaceColumns =
    u"uuid, name, parent_uuid, brief, status, main_doc_uuid, workspace_path, created_at, updated_at, deleted_at"_s;

// name -> CREATE TEMP TRIGGER statement.
QList<std::pair<QString, QString>> _triggers()
{
    QList<std::pair<QString, QString>> triggers;
    const auto add = [&triggers](const QString &name, const QString &event, const QString &table, const QString &log,
                                 const QStringList &values) {
        // One INSERT per value: notes_upd gets two, for OLD.id and NEW.id. With the id unchanged
        // at 7 the second hits the primary key and is ignored, so the log holds 7 once, however
        // often the note is edited.
        QString body;
        for (const QString &value : values)
            body += u"INSERT OR IGNORE INTO %1 VALUES (%2); "_s.arg(log, value);
        triggers.append({triggerPrefix + name, u"CREATE TEMP TRIGGER IF NOT EXISTS %1%2 AFTER %3 ON main.%4 BEGIN %5END"_s
                                                   .arg(triggerPrefix, name, event, table, body)});
    };
    add(u"notes_ins"_s, u"INSERT"_s, u"notes"_s, changedNotes, {u"NEW.id"_s});
    add(u"notes_upd"_s, u"UPDATE OF id, "_s + noteColumns, u"notes"_s, changedNotes, {u"OLD.id"_s, u"NEW.id"_s});
    add(u"notes_del"_s, u"DELETE"_s, u"notes"_s, changedNotes, {u"OLD.id"_s});
    add(u"tags_ins"_s, u"INSERT"_s, u"note_tags"_s, changedNotes, {u"NEW.note_id"_s});
    add(u"tags_upd"_s, u"UPDATE"_s, u"note_tags"_s, changedNotes, {u"OLD.note_id"_s, u"NEW.note_id"_s});
    add(u"tags_del"_s, u"DELETE"_s, u"note_tags"_s, changedNotes, {u"OLD.note_id"_s});
    add(u"spaces_ins"_s, u"INSERT"_s, u"projects"_s, changedSpaces, {u"NEW.uuid"_s});
    // Both uuids are logged, so a Space given a new uuid is reported under the one its old file
    // was made for as well.
    add(u"spaces_upd"_s, u"UPDATE OF "_s + spaceColumns, u"projects"_s, changedSpaces, {u"OLD.uuid"_s, u"NEW.uuid"_s});
    add(u"spaces_del"_s, u"DELETE"_s, u"projects"_s, changedSpaces, {u"OLD.uuid"_s});
    return triggers;
}

// Compares the number of temporary triggers under the prefix with the number _triggers() builds,
// now nine. GLOB takes the underscores of the prefix literally, where LIKE would match any
// character.
bool _isComplete(SqliteConnection &db)
{
    const QList<std::pair<QString, QString>> triggers = _triggers();
    int found = 0;
    db.scanRows(u"SELECT count(*) FROM sqlite_temp_master WHERE type = 'trigger' AND name GLOB '%1*'"_s.arg(
                    triggerPrefix),
                [&found](const SqliteStatement &row) { found = int(row.integer(0)); });
    return found == triggers.size();
}

} // namespace

QCoro::Task<> start(NotesDb &db)
{
    auto job = [](SqliteConnection &connection) {
        connection.execute(u"CREATE TEMP TABLE IF NOT EXISTS %1(id INTEGER PRIMARY KEY)"_s.arg(changedNotes));
        connection.execute(u"CREATE TEMP TABLE IF NOT EXISTS %1(uuid TEXT PRIMARY KEY)"_s.arg(changedSpaces));
        for (const auto &[name, sql] : _triggers())
            connection.execute(sql);
        // IF NOT EXISTS keeps a table from an earlier start along with its rows, so these are
        // dropped here.
        connection.execute(u"DELETE FROM "_s + changedNotes);
        connection.execute(u"DELETE FROM "_s + changedSpaces);
    };
    co_await db.run(std::move(job), DatabaseWorker::Lane::Background);
}

QCoro::Task<std::optional<MirrorChanges>> take(NotesDb &db)
{
    // In the background lane like the mirror's reads: emptying the log
    // commutes with any write, which a later take gets.
    auto job = [](SqliteConnection &connection) -> std::optional<MirrorChanges> {
        // Checked before the tables are read, because on a reopened store they do not exist and
        // the SELECT would fail.
        if (!_isComplete(connection))
            return std::nullopt;
        MirrorChanges changes;
        connection.scanRows(u"SELECT id FROM "_s + changedNotes,
                            [&changes](const SqliteStatement &row) { changes.noteIds.append(row.integer(0)); });
        connection.scanRows(u"SELECT uuid FROM "_s + changedSpaces, [&changes](const SqliteStatement &row) {
            changes.spaceUuids.append(QString::fromUtf8(row.utf8(0)));
        });
        // Emptied in the job that read the rows, so no write can land in between and be deleted
        // unread. The keys now exist only in changes: a caller that fails after this cannot take
        // them again.
        connection.execute(u"DELETE FROM "_s + changedNotes);
        connection.execute(u"DELETE FROM "_s + changedSpaces);
        return changes;
    };
    co_return co_await db.run(std::move(job), DatabaseWorker::Lane::Background);
}

QCoro::Task<QList<qint64>> notesOfSpaces(NotesDb &db, QStringList spaceUuids)
{
    auto job = [spaceUuids](SqliteConnection &connection) {
        QList<qint64> ids;
        const std::unique_ptr<SqliteStatement> select =
            connection.prepare(u"SELECT id FROM notes WHERE project_uuid = ? AND deleted_at IS NULL"_s);
        for (const QString &uuid : spaceUuids) {
            // SQLite refuses new bindings on a statement that has been stepped until it is reset.
            select->reset();
            select->bind({uuid});
            while (select->step())
                ids.append(select->integer(0));
        }
        return ids;
    };
    co_return co_await db.run(std::move(job), DatabaseWorker::Lane::Background);
}

} // namespace MirrorChangeLog
