#pragma once

#include "app/data/notes/note.h"
#include "app/data/notes/project.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QString>
#include <qcoro/qcorotask.h>

class NotesDb;
class SqliteConnection;

// The trash of notes and Spaces. A deleted row first lies in the trash
// (deleted_at = the time of deletion) and can be restored; a purge turns it
// into a tombstone: its content is blanked, deleted_at becomes 0 and the row
// stays, so that the purge synchronises like any other change. A note's
// media files go with the purge unless another live or trashed note still
// uses them.
//
// Deleting, restoring and purging are stamped local changes (rev + 1); a
// restore of a row that is not in the trash does nothing. Statements run in
// order without a transaction: a failure leaves the steps already done.
// Call and await from the UI thread with the store open.
namespace TrashStore {

// How long a row lies in the trash before purgeExpiredTrash takes it.
inline constexpr qint64 retentionMs = 2'592'000'000; // 30 days

// Moves the note to the trash and drops its tags.
QCoro::Task<> deleteNote(NotesDb &db, Note note);
// Notes and Spaces in the trash, most recently deleted first; the Spaces
// with a note count of 0.
QCoro::Task<QList<Note>> listTrashedNotes(NotesDb &db);
QCoro::Task<QList<Project>> listTrashedProjects(NotesDb &db);
// Brings a trashed note back with its tags, into its Space even when that
// Space is gone.
QCoro::Task<> restoreNote(NotesDb &db, qint64 id);
// Brings a trashed Space back under its parent when the parent is live and
// leaves room within three levels, else at the top level.
QCoro::Task<> restoreProject(NotesDb &db, QString uuid);
// Turns the note into a tombstone whatever its state, deleting its unused
// media first. A missing id does nothing.
QCoro::Task<> purgeNote(NotesDb &db, qint64 id);
// Turns the Space into a tombstone whatever its state; its notes keep its
// uuid. A missing uuid does nothing.
QCoro::Task<> purgeProject(NotesDb &db, QString uuid);
// Purges what lies in the trash for longer than retentionMs (notes first,
// then Spaces); returns how many rows were found.
QCoro::Task<int> purgeExpiredTrash(NotesDb &db);

// Rows of the trash, as a purge takes them.
struct TrashedRows {
    QList<qint64> noteIds;
    QStringList projectUuids;
};
// What lies in the trash for longer than retentionMs at nowMs. Runs on the
// store's worker, so that opening the store can look in the same job.
TrashedRows findExpiredTrash(SqliteConnection &db, qint64 nowMs);
// Purges the rows (notes first, then Spaces); returns how many there were.
QCoro::Task<int> purgeRows(NotesDb &db, TrashedRows rows);
// Purges everything in the trash; returns how many rows were found.
QCoro::Task<int> emptyTrash(NotesDb &db);

// The local image names that Markdown embeds ("![alt](target)"): each
// target trimmed and cut after its last "/"; web addresses (starting with
// "http") name no local file.
QSet<QString> markdownImageNames(const QString &markdown);

} // namespace TrashStore
