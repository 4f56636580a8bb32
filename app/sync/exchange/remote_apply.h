#pragma once

#include "app/sync/exchange/sync_kinds.h"

#include <QList>
#include <QVariantMap>
#include <array>
#include <qcoro/qcorotask.h>

class NotesDb;

// What applying one row received from a peer did.
struct ApplyOutcome {
    bool applied = false;      // the peer's row was written
    bool conflictCopy = false; // the local document was first kept as a copy
    bool tie = false;          // same clock stamp, different content

    friend bool operator==(const ApplyOutcome &, const ApplyOutcome &) = default;
};

// Applying peers' rows: the newer version by clock and fingerprint wins
// (RowVersions). A note whose local copy is an edit made on this device
// that the peer's version was not edited from, where either copy is a
// document and neither is deleted, is first kept as a conflict copy. Rows
// without uuid or with an unparsable clock change nothing. Annotations
// order by change time and do not move the clock.
//
// A note's row names the version its content was edited from in its
// "sync_hlc" as it travels (receivers set their own sync_hlc and read the
// sent one only for this): a device's unsent edit holds its base there
// already; notesAsSent puts in the base of versions already exchanged, as
// NoteLineage kept it, so the base still travels once the edit has been
// sent to one device and is passed on by devices that only received it.
namespace RemoteApply {

// The outcome of each row of a SyncKinds::RowsByKind, in the same places.
using Outcomes = std::array<QList<ApplyOutcome>, 5>;

// Applies the rows as if one after another — kinds in SyncKinds::applyOrder,
// each kind's rows in order, a row meeting an earlier one of its uuid — but
// reads the local copies a kind at a time and writes everything in one
// transaction (SyncBatch): a failure leaves the store as it was before and
// propagates, as does a malformed row (a malformed uuid before anything is
// read or the clock moves). A local edit that lands while the
// rows are decided is kept; the row it meets counts as not applied.
QCoro::Task<Outcomes> applyReceived(NotesDb &db, SyncKinds::RowsByKind rows);

// Notes rows (as SyncRows reads them) made ready to send: a row whose
// version was exchanged carries the version it was edited from, when
// known, as its "sync_hlc".
QCoro::Task<QList<QVariantMap>> notesAsSent(NotesDb &db, QList<QVariantMap> notes);
// The same with the bases already read (NoteLineage::exchangedBases), for
// rows sent in many batches.
QList<QVariantMap> notesAsSent(const QHash<QString, QString> &bases, QList<QVariantMap> notes);

} // namespace RemoteApply
