#pragma once

#include "app/data/notes/note.h"

#include <QString>
#include <qcoro/qcorotask.h>

class NotesDb;

// The document note that holds the coding agents' rules, which the settings
// dialog loads and opens. Its uuid is a setting of this device (meta key
// "agent_rules_uuid"); the note itself synchronises like any other.
class SidebarRulesNote {
public:
    SidebarRulesNote() = delete;

    static const QString metaKey;

    // The live rules note. When none is recorded, or the recorded one is no
    // longer live (trashed or purged), a new document "# Agent Rules" (title
    // in the interface language) without a Space is created and recorded.
    // Storage failures reach the caller.
    static QCoro::Task<Note> ensure(NotesDb &db);
};
