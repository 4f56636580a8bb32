#pragma once

#include <QList>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class NotesDb;

// What was written to the library since the log was last taken.
struct MirrorChanges {
    // Notes rows inserted, changed in a column the mirror shows or uses, or
    // deleted, and notes whose tags changed; in no particular order.
    QList<qint64> noteIds;
    // Spaces (by uuid) inserted, changed or deleted.
    QStringList spaceUuids;
};

// The notes and Spaces written since the Markdown mirror last looked, so
// that after an edit it renders only those. Triggers of this connection
// alone (TEMP: never stored in the file, gone when the store is closed)
// note every write of the store's one connection, whoever makes it: the
// editors, the trash, sync, import. Writes of another process are not
// seen: the agents' MCP script writes memory, which every run reads whole,
// and no notes or Spaces; the full check at start-up covers anything else.
// Recording a row as exchanged (sync_hlc) or a version count (rev) is no
// change here.
namespace MirrorChangeLog {

// Makes the log and its triggers when missing and empties it: what is
// written from now on is logged.
QCoro::Task<> start(NotesDb &db);

// Takes what was logged since start or the last take, leaving the log
// empty. Nothing when the log is missing or lost a trigger (the store was
// reopened): changes may have passed unseen, and the caller must look at
// everything again, starting the log anew.
QCoro::Task<std::optional<MirrorChanges>> take(NotesDb &db);

// The live notes of the given Spaces (any kind), by row id, in no
// particular order.
QCoro::Task<QList<qint64>> notesOfSpaces(NotesDb &db, QStringList spaceUuids);

} // namespace MirrorChangeLog
