#pragma once

#include "app/ui/editors/editor_icon_button.h"

#include <QList>
#include <QString>

// The views of the document editor.
enum class DocMode {
    Preview, // rendered; a double click edits there
    Split,   // source beside the rendered document
    Source,  // the Markdown alone
    Reader,  // the paper reader (papers only)
};

// One entry of the editor's view menu, its texts in the interface language.
struct DocModeEntry {
    DocMode mode = DocMode::Preview;
    QString label{};
    QString hint{};
    EditorIconButton::Glyph glyph = EditorIconButton::Glyph::Document;
};

// The entries the view menu offers, in menu order: preview, split and
// source always, the reader only for a paper.
QList<DocModeEntry> docModeEntries(bool isPaper);
