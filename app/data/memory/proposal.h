#pragma once

#include "app/data/notes/note.h"

#include <QString>
#include <QVariantMap>

// A document or mind map that a coding agent proposes for a Space (a row
// of table proposals, written by the agents' MCP script). Applying it
// replaces the target note's Markdown or creates a new note.
struct Proposal {
    QString uuid;
    QString projectUuid;    // the Space; empty for none
    QString targetNoteUuid; // the note to replace; empty for a new note
    NoteKind kind = NoteKind::Memo;
    QString title;
    QString summary;
    QString proposedContent; // the proposed Markdown
    QString sourceAgent;     // the agent that wrote it
    bool setAsMain = false;  // applying makes the note the Space's main document

    // "更新导图"/"Update Mind Map", "更新文档"/"Update Article",
    // "新建导图"/"New Mind Map" or "新建文档"/"New Article".
    QString opLabel() const;

    // Missing texts read as empty, an unknown kind as memo; set_as_main
    // holds only for 1.
    static Proposal fromRow(const QVariantMap &row);

    friend bool operator==(const Proposal &, const Proposal &) = default;
};

// A note's text saved before a proposal replaced it (table
// note_snapshots; the newest 10 per note are kept). Its title, reason and
// time stay in the table.
struct NoteSnapshot {
    qint64 id = 0;
    QString noteUuid;
    NoteKind kind = NoteKind::Memo;
    QString content; // Markdown of a document or mind map, else plain text

    static NoteSnapshot fromRow(const QVariantMap &row);

    friend bool operator==(const NoteSnapshot &, const NoteSnapshot &) = default;
};
