#pragma once

#include "app/ui/memo/rich_note_editor_state.h"

#include <QStringList>

// Blocks as "kind:text" lines ("todo+:…" for a checked to-do item), so a
// failing comparison shows the whole column at a glance.
inline QStringList describe(const RichNoteEditorState &state)
{
    QStringList lines;
    for (int i = 0; i < state.count(); ++i) {
        const BlockController &block = state.entry(i);
        lines << blockKindName(block.kind) + (block.checked ? QStringLiteral("+") : QString()) + QLatin1Char(':') +
                     block.text();
    }
    return lines;
}

inline QStringList describe(const NoteDoc &doc)
{
    QStringList lines;
    for (const DocBlock &block : doc.blocks())
        lines << blockKindName(block.kind) + (block.checked ? QStringLiteral("+") : QString()) + QLatin1Char(':') +
                     block.text;
    return lines;
}
