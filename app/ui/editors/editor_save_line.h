#pragma once

#include <QString>
#include <QtGlobal>

// Where the saves of one stretch of an editor's editing go, shared by the
// editor and the save jobs it made (which may run after it closed), so that
// an edit never replaces a stored version the editor has not seen.
//
// Each save stores its edit over base and, when that worked, makes what it
// stored the new base (and text). When the note no longer holds base (it
// changed elsewhere: another device, its linked file, a restored snapshot),
// the edit is kept as a conflict copy instead and the line moves to the
// copy: later saves go on into the copy, which the editor goes on with.
struct EditorSaveLine {
    qint64 noteId = 0; // the note the saves go to
    QString base{};    // the version that note holds (storedVersion), as far as the line knows
    // What the editor shows for base, in the editor's own terms (a
    // document's text, a memo's blocks in their stored form).
    QString text{};
};
