#pragma once

#include "app/data/notes/note_doc.h"
#include "app/data/store/notes_db.h"

#include <QString>
#include <QVariantMap>
#include <optional>

// The columns the store writes for a note it creates or edits, derived from
// what it is given: title, excerpt, plain text, content hash and the clock of
// the change. Each change's statement stores them as they are.
namespace NoteRowValues {

// A new memo: title and excerpt from doc when given, else from text.
QVariantMap newMemo(const QString &text, const std::optional<NoteDoc> &doc, const std::optional<QString> &projectUuid,
                    const NotesDb::Stamp &stamp);
// A memo's edit.
QVariantMap memoEdit(const QString &text, const NoteDoc &doc, const NotesDb::Stamp &stamp);
// A new document or mind map from its Markdown; plain is its plain text.
QVariantMap newDoc(const QString &markdown, const QString &plain, const CreateDocOptions &options,
                   const NotesDb::Stamp &stamp);
// A document's or mind map's edit.
QVariantMap markdownEdit(const QString &markdown, const QString &plain, NoteKind kind, const NotesDb::Stamp &stamp);

} // namespace NoteRowValues
