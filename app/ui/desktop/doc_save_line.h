#pragma once

#include <QString>
#include <QtGlobal>

// Where the saves of one stretch of a document's editing go, shared by the
// editor and the save jobs it made (which may run after it closed), so that
// an edit never replaces a stored version the editor has not seen.
//
// Each save stores its text over base and, when that worked, makes the text
// the new base (and text). When the note no longer holds base (it changed elsewhere:
// another device, its linked file, a restored snapshot), the text is kept
// as a conflict copy instead and the line moves to the copy: later saves of
// the same stretch go on into the copy. The editor then starts a new line
// from the note's stored version.
struct DocSaveLine {
    qint64 noteId = 0; // the note the saves go to
    QString base{};    // the Markdown that note holds, as far as the line knows
    // What an editor shows for base: base itself, or the plain text of a
    // note that has no Markdown yet.
    QString text{};
};
