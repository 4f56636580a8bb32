/*
 * Reads and writes raw rows of the synchronised tables, records which version was last exchanged,
 * makes conflict copies and keeps a few settings in the meta table. The public coroutines check or
 * convert their input first, then hand a job to NotesDb::run, and the helpers in the unnamed
 * namespace do the SQL on the connection that job receives. Notes differ from the other tables in
 * having tags in a table of their own, joined in as a list on reading and split off again on
 * writing. The group secret also goes its own way: it lives in SyncSecrets, and a value still
 * found in meta is moved there when it is read.
 */
#include "app/data/sync/sync_rows.h"

#include "app/common/app_error.h"
#include "app/common/clock.h"
#include "app/common/tr.h"
#include "app/data/store/ids.h"
#include "app/data/notes/image_store.h"
#include "app/data/notes/note.h"
#include "app/data/notes/note_lineage.h"
#include "app/data/store/notes_db.h"
#include "app/data/store/notes_schema.h"
#include "app/data/sync/peer_row_values.h"
#include "app/data/store/row_values.h"
#include "app/data/store/sqlite_statement.h"
#include "app/data/sync/sync_secrets.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <filesystem>

using namespace Qt::StringLiterals;

namespace SyncRows {

namespace {

using namespace SyncNames;
// The one meta key that metaGet and metaSet redirect to SyncSecrets instead of leaving its value
// in the table.
const QString meshSecretKey = u"mesh_secret"_s;

// ---- Reading ----

// Notes rows matching where, each with its tag names under "tags".
QList<QVariantMap> _selectNoteRows(SqliteConnection &db, const QString &where, const QVariantList &args)
{
    // The local id is selected only to match tags to their notes; it is taken out of each map
    // below, so callers see just the columns of columnsOf plus the tags.
    QString sql = u"SELECT id, %1 FROM notes"_s.arg(columnsOf(notesTable).join(u", "_s));
    if (!where.isEmpty())
        sql += u" WHERE "_s + where;
    QList<QVariantMap> rows;
    // Maps a note's id to its position in rows, so the tags can be attached after the first query
    // has finished without changing the order of the notes.
    QHash<qint64, qsizetype> indexOf;
    db.forEachRow(sql, args, [&](const SqlRow &row) {
        QVariantMap raw = row;
        indexOf.insert(raw.take(u"id"_s).toLongLong(), rows.size());
        // A note without tags still gets an empty list, so the key is present whether or not the
        // second query finds anything.
        raw.insert(tagsKey, QStringList());
        rows.append(raw);
    });
    if (rows.isEmpty())
        return rows;
    QHash<qint64, QStringList> tags;
    auto collect = [&tags](const SqlRow &row) {
        tags[row.value(u"note_id"_s).toLongLong()].append(row.value(u"name"_s).toString());
    };
    // A single note asks for its own tags. Several notes share one pass over the whole tag table,
    // which costs two queries in total instead of one more per note.
    if (rows.size() == 1) {
        db.forEachRow(u"SELECT note_id, name FROM note_tags WHERE note_id = ? ORDER BY name"_s, {indexOf.begin().key()},
                      collect);
    } else {
        db.forEachRow(u"SELECT note_id, name FROM note_tags ORDER BY note_id, name"_s, {}, collect);
    }
    for (auto it = tags.cbegin(); it != tags.cend(); ++it) {
        // The pass over the whole table also brings tags of notes that where excluded; those ids
        // are not in indexOf and are skipped.
        if (const auto found = indexOf.constFind(it.key()); found != indexOf.cend())
            rows[*found].insert(tagsKey, it.value());
    }
    return rows;
}

QList<QVariantMap> _selectRows(SqliteConnection &db, const QString &table, const QString &where,
                               const QVariantList &args)
{
    const SqlRows rows = db.query(table, columnsOf(table), where, args);
    return QList<QVariantMap>(rows.cbegin(), rows.cend());
}

std::optional<QVariantMap> _first(const QList<QVariantMap> &rows)
{
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

QCoro::Task<std::optional<QVariantMap>> _rowOf(NotesDb &db, QString table, QString uuid)
{
    // The job holds its own copies of table and uuid, so it does not refer back to this
    // coroutine's frame.
    auto job = [table, uuid](SqliteConnection &connection) {
        const QVariantList args{uuid};
        return _first(_selectRows(connection, table, u"uuid = ?"_s, args));
    };
    co_return co_await db.run(std::move(job));
}

// There is no condition, so rows marked as deleted come along with the live ones.
QCoro::Task<QList<QVariantMap>> _allOf(NotesDb &db, QString table)
{
    auto job = [table](SqliteConnection &connection) {
        return _selectRows(connection, table, QString(), QVariantList());
    };
    co_return co_await db.run(std::move(job));
}

// ---- Writing ----

// Inserts values, or updates the row with their uuid; returns the row's id.
qint64 _upsert(SqliteConnection &db, const QString &table, const QVariantMap &values)
{
    // values must contain the uuid, which is how rows are matched between devices. An existing row
    // is updated in place and keeps its id, which is what note_tags refers to.
    const SqlRows found = db.query(table, {u"id"_s}, u"uuid = ?"_s, {values.value(u"uuid"_s)}, QString(), 1);
    if (found.isEmpty())
        return db.insert(table, values);
    const qint64 id = found.first().value(u"id"_s).toLongLong();
    db.update(table, values, u"id = ?"_s, {id});
    return id;
}

void _writeNote(SqliteConnection &db, const PeerRowValues::NoteWrite &write)
{
    const qint64 id = _upsert(db, notesTable, write.values);
    // The peer's tag list replaces the local one as a whole: tags missing from it disappear.
    db.remove(u"note_tags"_s, u"note_id = ?"_s, {id});
    for (const QString &tag : write.tags) {
        QVariantMap row;
        row.insert(u"note_id"_s, id);
        row.insert(u"name"_s, tag);
        // A tag listed twice is stored once: "a", "b", "a" leaves two rows, and the repeat does
        // not fail the job.
        db.insert(u"note_tags"_s, row, OnConflict::Ignore);
    }
}

QCoro::Task<> _upsertValues(NotesDb &db, QString table, QVariantMap values)
{
    // Lookup and write run inside one job, so the choice between insert and update is made on the
    // same connection right before it is carried out.
    auto job = [table, values](SqliteConnection &connection) { _upsert(connection, table, values); };
    co_await db.run(std::move(job));
}

// Which rows a mark reaches: every row of the uuid, or only one that still
// holds the clock text recorded.
enum class MarkScope { AnyVersion, SameVersion };

// One transaction and one statement for the whole map: an exchange marks
// thousands of rows at once. A note's own edit keeps being known as such
// once exchanged (NoteLineage).
void _markSynced(SqliteConnection &db, const QString &table, const QHash<QString, QString> &hlcByUuid,
                 MarkScope scope)
{
    const bool notes = table == notesTable;
    db.inTransaction([&] {
        // For notes and SameVersion this gives "UPDATE notes SET sync_hlc = ?1 WHERE uuid = ?2 AND
        // hlc = ?1". The numbered ?1 lets one bound clock text serve both as the new value and as
        // the condition, so both scopes bind the same two arguments.
        const std::unique_ptr<SqliteStatement> update = db.prepare(
            u"UPDATE %1 SET sync_hlc = ?1 WHERE uuid = ?2%2"_s.arg(
                table, scope == MarkScope::SameVersion ? u" AND hlc = ?1"_s : QString()));
        NoteLineage::Recorder lineage(db);
        for (auto it = hlcByUuid.cbegin(); it != hlcByUuid.cend(); ++it) {
            // Told before the update, while the row still has its previous sync_hlc.
            if (notes)
                lineage.ownEditSent(it.key(), it.value());
            // SQLite accepts new bindings only on a statement that has been reset. One step is
            // enough, since the update returns no rows; a uuid without a matching row changes
            // nothing.
            update->reset();
            update->bind({it.value(), it.key()});
            update->step();
        }
    });
}

QCoro::Task<> _mark(NotesDb &db, QString table, QHash<QString, QString> hlcByUuid,
                    MarkScope scope = MarkScope::AnyVersion)
{
    auto job = [table, hlcByUuid, scope](SqliteConnection &connection) {
        _markSynced(connection, table, hlcByUuid, scope);
    };
    co_await db.run(std::move(job));
}

// ---- Conflict copy ----

QVariantMap _conflictCopy(const QVariantMap &row, const NotesDb::Stamp &stamp)
{
    // Text, tags and other columns stay as they were; what follows gives the copy its own identity
    // and history.
    QVariantMap copy = row;
    copy.insert(u"uuid"_s, newUuidV4());
    // The label and both times come from the same stamp as the clock text, so the time shown in
    // the title agrees with created_at.
    copy.insert(u"title"_s, conflictTitle(RowValues::text(row, u"title"_s), stamp.nowMs));
    copy.insert(u"created_at"_s, stamp.nowMs);
    copy.insert(u"updated_at"_s, stamp.nowMs);
    copy.insert(u"hlc"_s, stamp.hlc);
    copy.insert(u"rev"_s, 1);
    copy.insert(u"pinned"_s, 0);
    copy.insert(u"deleted_at"_s, QVariant());
    // A null sync_hlc marks the copy as not yet exchanged with a peer.
    copy.insert(u"sync_hlc"_s, QVariant());
    return copy;
}

// ---- Media ----

// Names of the files directly in folder; nothing when it does not exist.
QSet<QString> _fileNamesIn(const QString &folder)
{
    namespace fs = std::filesystem;
    // The path is built from the bytes Qt itself uses for file names, and decodeName below
    // reverses this, so names with non-ASCII characters survive the round trip.
    const QByteArray encoded = QFile::encodeName(folder);
    const fs::path path(encoded.constData());
    std::error_code error;
    QSet<QString> names;
    // Only a folder known to be missing counts as empty. If the check itself fails, the code goes
    // on and lets opening the folder report the error.
    if (!fs::exists(path, error) && !error)
        return names;
    fs::directory_iterator entry(path, error);
    // increment with an error code is used because the ++ operator would throw a filesystem
    // exception; here a failure ends the loop and is turned into an AppError below.
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        // A link is no media file of ours, whatever it points at. The type
        // comes with the listing on most file systems: no call per file.
        std::error_code typeError;
        // The link test has to be there because is_regular_file follows links and would accept a
        // link to a file. An entry whose type cannot be read is skipped without ending the
        // listing, as typeError is separate from error.
        if (!entry->is_symlink(typeError) && entry->is_regular_file(typeError))
            names.insert(QFile::decodeName(QByteArray(entry->path().filename().c_str())));
    }
    // A listing that broke off halfway is discarded, so files not reached are not mistaken for
    // missing ones.
    if (error) {
        const QString cause = QString::fromLocal8Bit(error.message());
        throw AppError(trPair(u"无法读取文件夹 %1：%2"_s.arg(folder, cause),
                              u"Cannot list the folder %1: %2"_s.arg(folder, cause)));
    }
    return names;
}

QSet<QString> _localMediaNames(const QString &audioFolder)
{
    // Names carry no folder, so a name found in both the audio and the image folder appears once
    // in the set.
    QSet<QString> names = _fileNamesIn(audioFolder);
    const Result<QString> images = ImageStore::ensure();
    if (!images)
        throw AppError(images.error().message);
    names.unite(_fileNamesIn(*images));
    return names;
}

// ---- Meta ----

std::optional<QString> _metaValue(SqliteConnection &db, const QString &key)
{
    const SqlRows rows = db.query(u"meta"_s, {u"value"_s}, u"key = ?"_s, {key}, QString(), 1);
    // A missing key gives no value, which callers can tell apart from a key stored with an empty
    // text.
    if (rows.isEmpty())
        return std::nullopt;
    return RowValues::text(rows.first(), u"value"_s);
}

void _setMetaValue(SqliteConnection &db, const QString &key, const QString &value)
{
    db.execute(u"INSERT OR REPLACE INTO meta(key, value) VALUES (?, ?)"_s, {key, value});
}

// Deletes the group secret's row, only while it still holds value when
// value is given.
void _dropSecretRow(SqliteConnection &db, const std::optional<QString> &value)
{
    // Comparing the value protects a row that another writer changed after it was read: the new
    // value stays and is picked up by the next read.
    if (value)
        db.remove(u"meta"_s, u"key = ? AND value = ?"_s, {meshSecretKey, *value});
    else
        db.remove(u"meta"_s, u"key = ?"_s, {meshSecretKey});
}

// SyncSecrets::read returns a plain string, so an empty one is translated here into "no secret",
// matching what metaGet returns for a missing key.
std::optional<QString> _secretOrNone(const QString &secret)
{
    if (secret.isEmpty())
        return std::nullopt;
    return secret;
}

// The group secret, moving a value left in the table into the store first:
// the row goes only once the store holds its value.
QCoro::Task<std::optional<QString>> _groupSecret(NotesDb &db, std::optional<QString> legacy)
{
    const QString item = SyncSecrets::groupSecretItem();
    // If this write throws, the row has not been touched and the next read tries the move again.
    if (legacy && !legacy->isEmpty())
        co_await SyncSecrets::write(item, *legacy);
    if (legacy) {
        auto drop = [legacy](SqliteConnection &connection) { _dropSecretRow(connection, legacy); };
        co_await db.run(std::move(drop));
        // A value just moved is returned directly. An empty leftover row was only deleted, so the
        // answer then comes from the secret store.
        if (!legacy->isEmpty())
            co_return legacy;
    }
    const QString stored = co_await SyncSecrets::read(item);
    co_return _secretOrNone(stored);
}

} // namespace

// Returns rows in the order of uuids, without those not found. extraColumn becomes part of the SQL
// as it stands, so it takes an expression such as "... AS own_edit", not a value from outside.
QList<QVariantMap> readByUuid(SqliteConnection &db, const QString &table, const QStringList &uuids,
                              const QString &extraColumn)
{
    const bool notes = table == notesTable;
    QStringList columns = columnsOf(table);
    if (notes)
        columns.prepend(u"id"_s);
    if (!extraColumn.isEmpty())
        columns.append(extraColumn);
    const std::unique_ptr<SqliteStatement> select =
        db.prepare(u"SELECT %1 FROM %2 WHERE uuid = ?"_s.arg(columns.join(u", "_s), table));
    // Null for the other tables; it is used only behind the same notes test.
    const std::unique_ptr<SqliteStatement> tags =
        notes ? db.prepare(u"SELECT name FROM note_tags WHERE note_id = ? ORDER BY name"_s) : nullptr;
    QList<QVariantMap> rows;
    rows.reserve(uuids.size());
    QSet<QString> seen;
    for (const QString &uuid : uuids) {
        // A repeated uuid is read once, at its first place: "a", "b", "a" gives the rows of a and
        // b.
        if (seen.contains(uuid))
            continue;
        seen.insert(uuid);
        // Also ends the previous lookup, which was stepped once and not run to its end.
        select->reset();
        select->bind({uuid});
        if (!select->step())
            continue;
        QVariantMap row = select->row();
        if (notes) {
            QStringList names;
            tags->reset();
            // Taking the id out both binds it and removes it from the row, so the local id does
            // not leave with it.
            tags->bind({row.take(u"id"_s)});
            while (tags->step())
                names.append(QString::fromUtf8(tags->utf8(0)));
            row.insert(tagsKey, names);
        }
        rows.append(std::move(row));
    }
    return rows;
}

QCoro::Task<std::optional<QVariantMap>> rowByUuid(NotesDb &db, QString uuid)
{
    auto job = [uuid](SqliteConnection &connection) {
        const QVariantList args{uuid};
        return _first(_selectNoteRows(connection, u"uuid = ?"_s, args));
    };
    co_return co_await db.run(std::move(job));
}

QCoro::Task<std::optional<QVariantMap>> projectRowByUuid(NotesDb &db, QString uuid)
{
    co_return co_await _rowOf(db, projectsTable, uuid);
}

QCoro::Task<std::optional<QVariantMap>> memorySceneRowByUuid(NotesDb &db, QString uuid)
{
    co_return co_await _rowOf(db, scenesTable, uuid);
}

QCoro::Task<std::optional<QVariantMap>> memoryItemRowByUuid(NotesDb &db, QString uuid)
{
    co_return co_await _rowOf(db, itemsTable, uuid);
}

QCoro::Task<std::optional<QVariantMap>> annotationRowByUuid(NotesDb &db, QString uuid)
{
    co_return co_await _rowOf(db, annotationsTable, uuid);
}

// Deleted notes are included, unlike in liveMediaSources.
QCoro::Task<QList<QVariantMap>> allRowsRaw(NotesDb &db)
{
    auto job = [](SqliteConnection &connection) { return _selectNoteRows(connection, QString(), QVariantList()); };
    co_return co_await db.run(std::move(job));
}

// Each map holds just the three selected columns, without uuid or tags, so it cannot stand in for
// a whole row.
QCoro::Task<QList<QVariantMap>> liveMediaSources(NotesDb &db)
{
    auto job = [](SqliteConnection &connection) {
        QList<QVariantMap> rows;
        // The same condition as the media index's, which lets SQLite read
        // only these rows.
        connection.forEachRow(
            u"SELECT audio, doc, content FROM notes WHERE deleted_at IS NULL AND %1"_s.arg(NotesSchema::mayNameMedia),
            {}, [&rows](const SqlRow &row) { rows.append(row); });
        return rows;
    };
    co_return co_await db.run(std::move(job));
}

QCoro::Task<QList<QVariantMap>> allProjectRowsRaw(NotesDb &db)
{
    co_return co_await _allOf(db, projectsTable);
}

QCoro::Task<QList<QVariantMap>> allMemorySceneRowsRaw(NotesDb &db)
{
    co_return co_await _allOf(db, scenesTable);
}

QCoro::Task<QList<QVariantMap>> allMemoryItemRowsRaw(NotesDb &db)
{
    co_return co_await _allOf(db, itemsTable);
}

QCoro::Task<QList<QVariantMap>> allAnnotationRowsRaw(NotesDb &db)
{
    co_return co_await _allOf(db, annotationsTable);
}

QCoro::Task<> upsertRemote(NotesDb &db, QVariantMap row, bool markSynced)
{
    // The row is converted and checked before the job is queued, so a refused row throws without
    // the store being touched.
    const PeerRowValues::NoteWrite write = PeerRowValues::noteWrite(row, markSynced, Clock::instance().nowMs());
    auto job = [write](SqliteConnection &connection) { _writeNote(connection, write); };
    co_await db.run(std::move(job));
}

QCoro::Task<> upsertRemoteProject(NotesDb &db, QVariantMap row)
{
    const QVariantMap values = PeerRowValues::projectValues(row, Clock::instance().nowMs());
    co_await _upsertValues(db, projectsTable, values);
}

QCoro::Task<> upsertRemoteMemoryScene(NotesDb &db, QVariantMap row)
{
    const QVariantMap values = PeerRowValues::sceneValues(row, Clock::instance().nowMs());
    co_await _upsertValues(db, scenesTable, values);
}

QCoro::Task<> upsertRemoteMemoryItem(NotesDb &db, QVariantMap row)
{
    const QVariantMap values = PeerRowValues::itemValues(row, Clock::instance().nowMs());
    co_await _upsertValues(db, itemsTable, values);
}

QCoro::Task<> upsertRemoteAnnotation(NotesDb &db, QVariantMap row)
{
    const QVariantList values = PeerRowValues::annotationValues(row, Clock::instance().nowMs());
    auto job = [values](SqliteConnection &connection) {
        // The values are bound by position, so this column list must keep the order in which
        // annotationValues returns them. SQLite's REPLACE deletes the old row and inserts a new
        // one, so nothing of the previous version is kept.
        connection.execute(u"INSERT OR REPLACE INTO annotations(uuid, note_uuid, quote, prefix, "
                           u"suffix, color, comment, created_at, updated_at, deleted_at) "
                           u"VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                           values);
    };
    co_await db.run(std::move(job));
}

QCoro::Task<> cloneAsConflict(NotesDb &db, QVariantMap row)
{
    // The copy has a new uuid, so the upsert inserts it and leaves the original row alone. It is
    // passed as not synced because no peer has it yet.
    const QVariantMap copy = conflictCopy(db, row);
    co_await upsertRemote(db, copy, false);
}

// Builds the copy without storing it. cloneAsConflict stores it at once, while a caller of
// SyncBatch::write can have it written in the same transaction as the peer's row.
QVariantMap conflictCopy(NotesDb &db, const QVariantMap &row)
{
    // A row that would be refused is refused before anything is stamped.
    PeerRowValues::noteWrite(row, false, Clock::instance().nowMs());
    return _conflictCopy(row, db.stamp());
}

QCoro::Task<> markSynced(NotesDb &db, QHash<QString, QString> hlcByUuid)
{
    co_await _mark(db, notesTable, hlcByUuid);
}

QCoro::Task<> markProjectsSynced(NotesDb &db, QHash<QString, QString> hlcByUuid)
{
    co_await _mark(db, projectsTable, hlcByUuid);
}

QCoro::Task<> markMemoryScenesSynced(NotesDb &db, QHash<QString, QString> hlcByUuid)
{
    co_await _mark(db, scenesTable, hlcByUuid);
}

QCoro::Task<> markMemoryItemsSynced(NotesDb &db, QHash<QString, QString> hlcByUuid)
{
    co_await _mark(db, itemsTable, hlcByUuid);
}

// For rows that may be edited during an exchange. If a row was sent at clock A and now holds B,
// its sync_hlc is left alone here, whereas markSynced would set it to A. The table name goes into
// SQL text, so it has to pass columnsOf first.
QCoro::Task<> markSyncedWhereUnchanged(NotesDb &db, QString table, QHash<QString, QString> hlcByUuid)
{
    columnsOf(table); // throws for an unknown table
    co_await _mark(db, table, hlcByUuid, MarkScope::SameVersion);
}

QCoro::Task<QSet<QString>> localMediaNames(NotesDb &db)
{
    // No store job is needed: the database only supplies its root path, and the folders are listed
    // in the calling thread.
    co_return _localMediaNames(QDir(db.root()).filePath(u"audio"_s));
}

QCoro::Task<std::optional<QString>> metaGet(NotesDb &db, QString key)
{
    auto read = [key](SqliteConnection &connection) { return _metaValue(connection, key); };
    const std::optional<QString> stored = co_await db.run(std::move(read));
    // Reading the group secret can therefore also write, since a value found in the table is moved
    // out on the way.
    if (key != meshSecretKey)
        co_return stored;
    co_return co_await _groupSecret(db, stored);
}

QCoro::Task<> metaSet(NotesDb &db, QString key, QString value)
{
    if (key != meshSecretKey) {
        auto job = [key, value](SqliteConnection &connection) { _setMetaValue(connection, key, value); };
        co_await db.run(std::move(job));
        co_return;
    }
    const QString item = SyncSecrets::groupSecretItem();
    // The secret is stored before the old row is dropped, so if storing fails the earlier value
    // can still be read.
    co_await SyncSecrets::write(item, value);
    // A row left from before would otherwise move over the new value at the
    // next read.
    auto drop = [](SqliteConnection &connection) { _dropSecretRow(connection, std::nullopt); };
    co_await db.run(std::move(drop));
}

QString conflictLabel(qint64 ms)
{
    // Local time in a fixed width of 11 characters without the year, such as "05-03 14:07". The
    // pattern in _label relies on this format.
    return QDateTime::fromMSecsSinceEpoch(ms).toString(u"MM-dd HH:mm"_s);
}

namespace {

// A conflict copy's label at the end of a title.
const QRegularExpression &_label()
{
    // Both languages are matched whatever the current one is, as a title may have been labelled
    // under the other. The English form includes its leading space, so removing the label leaves
    // none behind.
    static const QRegularExpression label(
        u"(（冲突副本 \\d\\d-\\d\\d \\d\\d:\\d\\d）| \\(Conflict \\d\\d-\\d\\d \\d\\d:\\d\\d\\))$"_s);
    return label;
}

} // namespace

QString keepConflictLabel(const QString &stored, const QString &title)
{
    // With "Plan (Conflict 05-03 14:07)" stored, the new title "Plan B" becomes "Plan B (Conflict
    // 05-03 14:07)". A title that already ends with that label is returned unchanged.
    const QRegularExpressionMatch found = _label().match(stored);
    if (!found.hasMatch() || title.endsWith(found.captured(1)))
        return title;
    // The English label takes 23 characters, so it fits whole after a title of up to 37.
    return Note::cut(title + found.captured(1), 60);
}

QString conflictTitle(const QString &title, qint64 nowMs)
{
    const QString label = conflictLabel(nowMs);
    // A copy of a copy carries one label, its own.
    const QString base = QString(title).remove(_label());
    // This wording must stay in step with _label, or copies of copies would collect labels. As it
    // is, "Plan (Conflict 05-03 14:07)" copied on 05-04 at 09:30 becomes "Plan (Conflict 05-04
    // 09:30)".
    const QString suffix = trPair(u"（冲突副本 "_s + label + u"）"_s, u" (Conflict "_s + label + u")"_s);
    // The title is taken first, so a tag at its end cannot swallow the
    // label; a long title still loses the label to the 60-character cut.
    return Note::cut(Note::titleOf(base) + suffix, 60);
}

} // namespace SyncRows
