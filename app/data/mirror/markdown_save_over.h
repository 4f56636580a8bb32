#pragma once

#include "app/data/notes/note.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class NotesDb;

// A document's or mind map's edit made on top of base, the Markdown its
// editor last saw stored (a note without Markdown holds the empty text).
// Stored as NotesDb::saveMarkdown stores it only while the note still holds
// base and is no purged tombstone, checked and written in one step.
// Otherwise the stored version stays and markdown becomes a new note of the
// same kind, format and Space (no linked file), titled as a conflict copy
// (SyncRows::conflictTitle), which is returned; none when it was saved.
// A database error propagates.
QCoro::Task<std::optional<Note>> saveMarkdownOver(NotesDb &db, qint64 id, QString base, QString markdown,
                                                  NoteKind kind = NoteKind::Doc);
