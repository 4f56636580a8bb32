#pragma once

#include "app/ui/markdown/markdown_anchor.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <optional>

// Mapping between a shown Markdown view and its source, computed from the
// blocks as laid out at the time of the call (MarkdownView::anchors()).
// anchors == nullptr stands for a view that is not on screen. Nothing is
// kept between calls. Callers clamp returned scroll offsets to their range.
namespace MarkdownHit {

// The source offset under a global point: the block under it (the
// smallest containing one, else the nearest), then the character under it
// for blocks with text; the block's start for rules, images, videos and
// display formulas.
std::optional<qsizetype> sourceOffsetAt(const QList<MarkdownAnchor> *anchors, QPointF globalPoint);
// The scroll offset that puts the block starting at blockStart 12 below the
// viewport's top.
std::optional<double> offsetOfBlock(const QList<MarkdownAnchor> *anchors, const std::optional<QRectF> &viewport,
                                    qsizetype blockStart, double scroll);
// The scroll offset that reveals the block holding offset a quarter of the
// way down the viewport; nothing when it is fully visible.
std::optional<double> offsetToReveal(const QList<MarkdownAnchor> *anchors, const std::optional<QRectF> &viewport,
                                     qsizetype offset, double scroll);
// The index of the active heading (the last one at most 72 below the
// viewport's top), 0 when none is, -1 without a view or headings.
int headingAt(const QList<MarkdownAnchor> *anchors, const std::optional<QRectF> &viewport,
              const QList<qsizetype> &headingOffsets);

// A displayed-text position inside a block's text to the offset in that
// text: markup before it counted, a formula one position wide.
qsizetype rawOffsetIn(const QString &blockText, int position);

} // namespace MarkdownHit
