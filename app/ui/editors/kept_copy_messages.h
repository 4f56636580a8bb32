#pragma once

#include "app/data/notes/note.h"

#include <QString>

// What the user is told when edits made here were kept as a conflict copy,
// in the interface's language.

// An editor's save found note changed elsewhere and stored the edit as copy.
QString editorKeptCopyMessage(const Note &note, const Note &copy);
// The sync replaced a note with another device's version and kept the
// version of this device as a copy titled copyTitle.
QString syncKeptCopyMessage(const QString &copyTitle);
