#pragma once

#include "app/data/notes/note.h"
#include "app/data/memory/proposal.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class NotesDb;

// What applying a proposal gave: the note written or created, and the
// snapshot saved before an existing note was replaced.
struct AppliedProposal {
    Note note;
    std::optional<NoteSnapshot> snapshot;
};

// Agents' proposals and the snapshots taken before they are merged. Neither
// table synchronises, and their own writes do not stamp (the note writes of
// applying and restoring do). Failures propagate as AppError. Call from the
// UI thread with the store open.
namespace ProposalStore {

// Pending proposals, newest first; of one Space when projectUuid is not
// empty.
QCoro::Task<QList<Proposal>> listProposals(NotesDb &db, QString projectUuid = {});
// The number of pending proposals per Space uuid ("" for none).
QCoro::Task<QMap<QString, int>> pendingProposalCountsByProject(NotesDb &db);
// Replaces the live target note's Markdown after saving a snapshot of it,
// or creates a new document or mind map in the proposal's Space when there
// is no live target; makes it the Space's main document when asked; marks
// the proposal applied. A memo target that stays a memo gets its block
// document written too. Fails with "提案不存在："/"Proposal not found: " and
// the uuid for an unknown proposal; its status is not checked.
QCoro::Task<AppliedProposal> applyProposal(NotesDb &db, QString uuid);
QCoro::Task<> dismissProposal(NotesDb &db, QString uuid);
// Dismisses every pending proposal; of one Space when projectUuid is not
// empty.
QCoro::Task<> dismissAllProposals(NotesDb &db, QString projectUuid = {});

// Saves the note's Markdown (a document or mind map with content) or plain
// text, then keeps only the note's newest 10 snapshots.
QCoro::Task<NoteSnapshot> saveSnapshot(NotesDb &db, Note note, QString reason);
// The note's snapshots, newest first.
QCoro::Task<QList<NoteSnapshot>> listSnapshots(NotesDb &db, QString noteUuid);
// Writes the snapshot back into its note (as a mind map when it was one,
// else as a document) and yields the note; nothing when the snapshot is
// unknown or its note missing or not live. The snapshot stays.
QCoro::Task<std::optional<Note>> restoreSnapshot(NotesDb &db, qint64 id);

} // namespace ProposalStore
