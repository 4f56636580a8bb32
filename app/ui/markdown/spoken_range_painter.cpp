/*
 * Tints the boxes of a sentence and its word with the accent colour at theme-dependent opacity,
 * sentence first so that the word's tint lies on top of it.
 */
#include "app/ui/markdown/spoken_range_painter.h"

#include "app/ui/markdown/inline_text_layout.h"
#include "app/ui/theme/pal.h"

#include <QPainter>

namespace {

void fillBoxes(QPainter &painter, const InlineTextLayout &layout, QPointF origin, int start, int end, QColor color)
{
    const int length = int(layout.text().size());
    // Clamping start first keeps it within length, which the second clamp needs for its lower
    // bound; a reversed range collapses to empty and paints nothing.
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    if (start == end)
        return;
    for (const QRectF &box : layout.selectionBoxes(start, end))
        painter.fillRect(box.translated(origin), color);
}

} // namespace

void paintSpokenRange(QPainter &painter, const InlineTextLayout &layout, QPointF origin, const SpokenRange &range,
                      double darkWordAlpha)
{
    const bool dark = Pal::brightness() == Brightness::Dark;
    QColor sentence = Pal::accent();
    sentence.setAlphaF(dark ? 0.09 : 0.06);
    QColor word = Pal::accent();
    word.setAlphaF(dark ? darkWordAlpha : 0.28);
    if (range.showSentenceTint)
        fillBoxes(painter, layout, origin, range.start, range.end, sentence);
    if (range.wordStart < range.wordEnd)
        fillBoxes(painter, layout, origin, range.wordStart, range.wordEnd, word);
}
