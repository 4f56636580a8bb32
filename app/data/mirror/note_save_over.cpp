/*
 * Routes a guarded save by the kind of the edit and reports which version the receiving note now
 * holds.
 */
#include "app/data/mirror/note_save_over.h"

#include "app/data/mirror/markdown_save_over.h"

QString storedVersion(const Note &note)
{
    if (note.kind == NoteKind::Memo)
        return note.doc.encode();
    return note.content;
}

QCoro::Task<SavedOver> saveNoteOver(NotesDb &db, qint64 id, QString base, NoteEdit edit)
{
    if (edit.kind == NoteKind::Memo) {
        co_return co_await saveMemoOver(db, id, std::move(base), std::move(edit.doc));
    }
    // The Markdown is not moved here, since it is read again below as the resulting version.
    std::optional<Note> copy = co_await saveMarkdownOver(db, id, std::move(base), edit.markdown, edit.kind);
    co_return SavedOver{std::move(copy), edit.markdown};
}
