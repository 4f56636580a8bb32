#pragma once

#include "app/data/notes/note.h"

#include <QString>

// What names a live note and places it in a list, without its text, tags or
// blocks: enough to plan work over a whole library while holding little of it.
struct NoteHead {
    qint64 id = 0;
    QString uuid{};
    NoteKind kind = NoteKind::Memo;
    QString title{};
    qint64 createdAt = 0;
    QString projectUuid{}; // the Space, or empty

    // A note holding only these fields (its other fields empty).
    Note toNote() const
    {
        Note note;
        note.id = id;
        note.uuid = uuid;
        note.kind = kind;
        note.title = title;
        note.createdAt = createdAt;
        note.projectUuid = projectUuid;
        return note;
    }
};
