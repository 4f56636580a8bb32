#pragma once

#include "app/data/notes/note_doc.h"

#include <QColor>

// The colours a block's text is drawn in. Every kind of block writes in the
// same colour and weight as a plain line; bold runs are heavier, tags take
// the accent. A ticked to-do item steps back: all of its text, bold runs
// included, in the secondary colour, crossed out by a line in that same
// colour so the line reads as clearly as the words.
struct BlockTextLook {
    QColor plain;
    QColor bold;
    QColor tag;
    bool crossedOut = false;
    QColor strike{};
    double strikeWidth = 0;

    static BlockTextLook of(BlockKind kind, bool checked);
};
