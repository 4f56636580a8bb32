#pragma once

#include "app/data/notes/note_annotation.h"

#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class NotesDb;

// What the reader saves for an annotation. An empty uuid makes a new one.
struct AnnotationDraft {
    QString noteUuid;
    QString quote;
    QString prefix;
    QString comment;
    QString color = NoteAnnotation::defaultColor();
    QString suffix{};
    QString uuid{};
};

// The annotations of papers (table annotations). They synchronise without
// clock columns (peers compare updated_at), and these writes do not stamp:
// no write hook, no revision change, so an annotation alone never starts a
// sync. Failures propagate as AppError. Call from the UI thread with the
// store open.
namespace AnnotationStore {

// The note's live annotations, oldest first.
QCoro::Task<QList<NoteAnnotation>> listAnnotations(NotesDb &db, QString noteUuid);
// Stores the annotation as given (any colour name, kept as it is) with
// updated_at now; an existing uuid keeps its
// first created_at, and a deleted one comes back to life.
QCoro::Task<NoteAnnotation> upsertAnnotation(NotesDb &db, AnnotationDraft draft);
// Soft delete: deleted_at and updated_at become now. An unknown uuid
// changes nothing.
QCoro::Task<> deleteAnnotation(NotesDb &db, QString uuid);

} // namespace AnnotationStore
