#pragma once

#include "app/data/notes/note_doc.h"

#include <QList>
#include <QSizeF>

// The rules of the read-only memo view, apart from its widgets.
namespace NoteDocLayout {

// The blocks shown: trailing blank text blocks without bold ranges are
// dropped while more than one block remains.
QList<DocBlock> shownBlocks(const NoteDoc &doc);
// Each block's number: an ordered block 1 more than the block before when
// that one is ordered too, else 1; 0 for every other block.
QList<int> numbers(const QList<DocBlock> &blocks);
// A picture's box in the width available: width × imgWidth within 28 … 100 %
// of it, height from the aspect (see ImageBlockSize::usableAspect) but at most six
// lines. Empty when nothing is available.
QSizeF pictureSize(double available, double imgWidth, double imgAspect, double fontSize, double lineHeight);

// A stretch of a block's text with the same marks.
struct Span {
    int start = 0;
    int end = 0;
    bool bold = false;
    bool tag = false;
    friend bool operator==(const Span &, const Span &) = default;
};
// The text cut wherever bold (the block's ranges, clamped to the text) or
// #tag changes; an empty text gives one empty span.
QList<Span> spans(const QString &text, const QList<BoldRange> &bold);

} // namespace NoteDocLayout
