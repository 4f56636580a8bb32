#pragma once

#include "app/data/notes/note.h"

#include <QString>

// What the card dialog starts with when a note is kept as a memory card:
// the note's trimmed title ("摘自笔记"/"Excerpt from Note" when it has
// none) and its text — a document's or mind map's Markdown (its plain text
// when it has none), a memo's plain text — trimmed and cut to its first
// 1,200 UTF-16 units followed by "…" when longer.
struct NoteMemoryPreset {
    QString title;
    QString content;
};

NoteMemoryPreset noteMemoryPreset(const Note &note);
