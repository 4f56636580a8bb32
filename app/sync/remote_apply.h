#pragma once

#include <QVariantMap>
#include <qcoro/qcorotask.h>

class NotesDb;

// What applying one row received from a peer did.
struct ApplyOutcome {
    bool applied = false;      // the peer's row was written
    bool conflictCopy = false; // the local document was first kept as a copy
    bool tie = false;          // same clock stamp, different content

    friend bool operator==(const ApplyOutcome &, const ApplyOutcome &) = default;
};

// Applying a peer's row: the newer version by clock and fingerprint wins
// (RowVersions). A note whose local copy holds unexchanged edits that the
// peer did not see, where either copy is a document and neither is deleted,
// is first kept as a conflict copy. Rows without uuid or with an unparsable
// clock change nothing. Store failures propagate.
namespace RemoteApply {

QCoro::Task<ApplyOutcome> applyRemote(NotesDb &db, QVariantMap row);
QCoro::Task<ApplyOutcome> applyRemoteProject(NotesDb &db, QVariantMap row);
QCoro::Task<ApplyOutcome> applyRemoteMemoryScene(NotesDb &db, QVariantMap row);
QCoro::Task<ApplyOutcome> applyRemoteMemoryItem(NotesDb &db, QVariantMap row);
// Annotations order by change time and do not move the clock.
QCoro::Task<ApplyOutcome> applyRemoteAnnotation(NotesDb &db, QVariantMap row);

} // namespace RemoteApply
