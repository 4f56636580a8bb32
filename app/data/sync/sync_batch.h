#pragma once

#include "app/data/sync/row_fingerprints.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

class NotesDb;

// Peers' rows read and written many at a time, for an exchange that
// receives thousands of them: the local copies of a batch are read in one
// job, and the batch is written in one job and one transaction, each
// statement prepared once for the whole batch. Which version wins is
// decided by the caller between the two.
//
// Tables and rows are those of SyncRows (raw rows; a notes row carries its
// "tags"); writing a peer's row is no local change: no stamp, no write
// hook, no revision, and the row is recorded as exchanged at its clock;
// of a peer's note the version it was edited from (its "sync_hlc" as sent)
// is kept in NoteLineage.
namespace SyncBatch {

// One peer's row to store.
struct RowWrite {
    QVariantMap row; // as the peer sent it
    // The version of the local row it replaces as it was read (its "hlc";
    // for annotations its "updated_at"); none when no local row had its
    // uuid. The row is written only while the local row still has it, so a
    // local edit that landed after the read is never overwritten.
    std::optional<QVariant> replacedVersion;
    // Notes only: the local row kept as a new note, stored with the peer's
    // row and only when that is (SyncRows::conflictCopy).
    std::optional<QVariantMap> conflictCopy;
};

struct TableWrites {
    QString table; // one of SyncNames' tables
    QList<RowWrite> writes;
    // The fingerprint of the table's rows: each written row's is kept
    // (RowFingerprints), computed from the row as stored.
    RowFingerprints::Fingerprint fingerprint = nullptr;
};

// The key of a local notes row read by localRows that tells whether its
// version is an edit of this device (NoteLineage), as a bool.
inline const QString ownEditKey = QStringLiteral("own_edit");

// The rows of table with these uuids, by uuid, as SyncRows' by-uuid
// readers give them, notes with ownEditKey added; uuids without a row are
// left out.
QCoro::Task<QHash<QString, QVariantMap>> localRows(NotesDb &db, QString table, QStringList uuids);

// Writes the whole batch in one transaction and returns, table by table and
// write by write, whether the row was written (false: the local row was no
// longer as read). Every row is checked before anything is written
// (InvalidArgumentError, as for SyncRows' upserts); a failure of any
// statement rolls the whole batch back and propagates as AppError.
QCoro::Task<QList<QList<bool>>> write(NotesDb &db, QList<TableWrites> batch);

} // namespace SyncBatch
