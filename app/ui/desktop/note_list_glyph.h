#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

// The small line icons of the note list, drawn in one colour on a 24-unit
// design grid.
enum class NoteListGlyph {
    Star,
    Pin,
    PinOutline,
    Link,
    MindMap,
    Book,
    Document,
    Folder,
    More,
    Search,
    Mic,
    Stop,
    Sparkle,
    Import,
    Bin,
    Memo,
    NewDocument,
};

namespace NoteListGlyphs {

void paint(QPainter &painter, const QRectF &box, NoteListGlyph glyph, const QColor &color);
// The glyph as an icon of size x size logical pixels (sharp on high-density
// screens).
QIcon icon(NoteListGlyph glyph, const QColor &color, int size = 16);

} // namespace NoteListGlyphs
