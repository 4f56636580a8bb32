#pragma once

#include "app/data/notes/note.h"
#include "app/data/notes/note_doc.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class NotesDb;

// What an editor stores into its note: a memo's blocks, or the Markdown of a
// document or mind map.
struct NoteEdit {
    NoteKind kind = NoteKind::Memo;
    NoteDoc doc{};      // a memo's
    QString markdown{}; // a document's or mind map's
};

// The version of its text a note holds, as a guarded save compares it: a
// memo's blocks in their stored form, else the note's Markdown (the empty
// text for a note without Markdown). Two reads of an unchanged note give
// the same version.
QString storedVersion(const Note &note);

// A guarded save's outcome: the conflict copy that took the edit, or none
// when the note itself took it; and the version the note that took it holds
// now.
struct SavedOver {
    std::optional<Note> copy;
    QString version;
};

// A memo's edit made on top of base: stored as NotesDb::updateContent
// stores it only while the memo still holds base and is no purged
// tombstone, checked and written in one step. Otherwise the stored memo
// stays and doc becomes a new memo in the same Space, titled as a conflict
// copy (SyncRows::conflictTitle). A database error propagates.
QCoro::Task<SavedOver> saveMemoOver(NotesDb &db, qint64 id, QString base, NoteDoc doc);

// Stores edit into note id only while the note still holds version base,
// checked and written in one step. Otherwise the stored version stays and
// the edit becomes a new note of the same kind in the same Space, titled as
// a conflict copy (saveMarkdownOver, saveMemoOver). A database error
// propagates.
QCoro::Task<SavedOver> saveNoteOver(NotesDb &db, qint64 id, QString base, NoteEdit edit);
