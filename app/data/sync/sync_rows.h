#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

class NotesDb;
class SqliteConnection;

// The storage side of peer-to-peer synchronisation. The sync engine reads,
// writes and marks the rows of the synchronised tables (notes, projects,
// memory_scenes, memory_items, annotations) only through these calls.
//
// Rows travel as raw rows: column name -> text, 64-bit integer or null.
// The local row id never leaves the device, nor does a note's linked file
// (source_path): neither is read into a raw row nor written from one. A
// notes row carries "tags", the list of its tag names.
//
// Writing a peer's row is no local change: no stamp, no write hook, no
// revision. Only cloneAsConflict stamps. The calls decide nothing about
// which version wins.
//
// A peer's row is checked whole before anything is written
// (PeerRowValues): a malformed row is refused with InvalidArgumentError and
// never stored. Database failures propagate as AppError. Call from the UI
// thread with the store open.
namespace SyncRows {

// The row with that uuid in any state (live, trashed, tombstone), or none.
QCoro::Task<std::optional<QVariantMap>> rowByUuid(NotesDb &db, QString uuid);
QCoro::Task<std::optional<QVariantMap>> projectRowByUuid(NotesDb &db, QString uuid);
QCoro::Task<std::optional<QVariantMap>> memorySceneRowByUuid(NotesDb &db, QString uuid);
QCoro::Task<std::optional<QVariantMap>> memoryItemRowByUuid(NotesDb &db, QString uuid);
QCoro::Task<std::optional<QVariantMap>> annotationRowByUuid(NotesDb &db, QString uuid);

// Inside a store job: the rows of table with these uuids in the order
// given, as the by-uuid readers give them; uuids without a row and repeats
// are left out. extraColumn, when given, is one more "expression AS key".
QList<QVariantMap> readByUuid(SqliteConnection &db, const QString &table, const QStringList &uuids,
                              const QString &extraColumn = {});

// Every row of the table, trash and tombstones included, in no set order.
QCoro::Task<QList<QVariantMap>> allRowsRaw(NotesDb &db);
QCoro::Task<QList<QVariantMap>> allProjectRowsRaw(NotesDb &db);
QCoro::Task<QList<QVariantMap>> allMemorySceneRowsRaw(NotesDb &db);
QCoro::Task<QList<QVariantMap>> allMemoryItemRowsRaw(NotesDb &db);
QCoro::Task<QList<QVariantMap>> allAnnotationRowsRaw(NotesDb &db);
// The live notes that may name media files, each with only its "audio",
// "doc" and "content": an exchange reads them after every pull, so the
// notes without media are not read at all.
QCoro::Task<QList<QVariantMap>> liveMediaSources(NotesDb &db);

// Inserts the peer's notes row, or overwrites the row with its uuid, and
// replaces its tags. Absent values take the column's default; doc_format
// and memo_status are stored by their known names. With markSynced,
// sync_hlc becomes the row's hlc; without, sync_hlc is left as it is.
QCoro::Task<> upsertRemote(NotesDb &db, QVariantMap row, bool markSynced = true);
// The same for the other tables; each sets sync_hlc to the row's hlc.
QCoro::Task<> upsertRemoteProject(NotesDb &db, QVariantMap row);
QCoro::Task<> upsertRemoteMemoryScene(NotesDb &db, QVariantMap row);
QCoro::Task<> upsertRemoteMemoryItem(NotesDb &db, QVariantMap row);
// Replaces the whole annotation with the row's uuid; the times may arrive
// as JSON numbers with a fraction and are cut to whole milliseconds, and a
// colour outside the annotation colours becomes the default.
QCoro::Task<> upsertRemoteAnnotation(NotesDb &db, QVariantMap row);

// Keeps the local notes row (as rowByUuid gave it) as a new note before a
// peer's version replaces it: a stamped local change with a fresh uuid,
// rev 1, live, not pinned, never exchanged, and its title followed by
// "（冲突副本 MM-dd HH:mm）" / " (Conflict MM-dd HH:mm)" in local time.
QCoro::Task<> cloneAsConflict(NotesDb &db, QVariantMap row);
// The row of that copy, stamped now but not stored (SyncBatch stores it
// with the peer's version). Throws InvalidArgumentError, before stamping,
// for a row that could not be stored.
QVariantMap conflictCopy(NotesDb &db, const QVariantMap &row);

// Records the clock text exchanged for each uuid (uuid -> clock text) in
// sync_hlc; uuids without a row change nothing.
QCoro::Task<> markSynced(NotesDb &db, QHash<QString, QString> hlcByUuid);
QCoro::Task<> markProjectsSynced(NotesDb &db, QHash<QString, QString> hlcByUuid);
QCoro::Task<> markMemoryScenesSynced(NotesDb &db, QHash<QString, QString> hlcByUuid);
QCoro::Task<> markMemoryItemsSynced(NotesDb &db, QHash<QString, QString> hlcByUuid);
// The same for rows of table (notes, projects, memory_scenes or
// memory_items) given or sent in an exchange, but only where the row still
// holds that clock text. A row changed since it was read stays as it is: an
// edit that landed during the exchange stays unexchanged, its sync_hlc still
// the version it was made from, and a peer's version written meanwhile stays
// a received one, never taken for an edit of this device.
QCoro::Task<> markSyncedWhereUnchanged(NotesDb &db, QString table, QHash<QString, QString> hlcByUuid);

// The names of the regular files directly in the audio folder and the
// images folder (symbolic links and folders left out). Videos take no part
// in synchronisation. A folder that cannot be listed fails the call.
QCoro::Task<QSet<QString>> localMediaNames(NotesDb &db);

// Settings of the meta table; none for an absent key. The group's shared
// secret ("mesh_secret") is an item of the credential store, never a row:
// metaSet stores the item (an empty value deletes it), metaGet reads it. A
// mesh_secret row left by an earlier version moves into the store at its
// first read and is deleted only once the store holds it.
QCoro::Task<std::optional<QString>> metaGet(NotesDb &db, QString key);
QCoro::Task<> metaSet(NotesDb &db, QString key, QString value);

// Forgetting the sync group is TrustedDevices::clearSyncGroup.

// "MM-dd HH:mm" of ms in local time: the label of a conflict copy.
QString conflictLabel(qint64 ms);
// title followed by "（冲突副本 MM-dd HH:mm）" / " (Conflict MM-dd HH:mm)",
// cut as a note's title: the title of a conflict copy made at nowMs.
QString conflictTitle(const QString &title, qint64 nowMs);
// The title an edit gives a note titled stored: title itself, or, when
// stored ends in a conflict copy's label, title followed by that label (cut
// as a note's title), so a conflict copy stays one as it is edited.
QString keepConflictLabel(const QString &stored, const QString &title);

} // namespace SyncRows
