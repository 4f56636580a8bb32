/*
 * Translates between screen points, source offsets and scroll offsets by searching the list of
 * laid-out blocks. A point goes first to a block, then to a displayed position, then through
 * rawOffsetIn back to the source with its markup; the scroll functions compare block boxes with
 * the viewport, both in global coordinates, and add the difference to the current scroll.
 */
#include "app/ui/markdown/markdown_hit.h"

#include "app/data/markdown/inline_markdown.h"

#include <QHash>
#include <algorithm>

namespace MarkdownHit {

namespace {

// Clamping gives the nearest point of the box, so the result is 0 for a point inside. Squares are
// enough for comparing distances.
double squaredDistance(const QRectF &rect, QPointF point)
{
    const double x = std::clamp(point.x(), rect.left(), rect.right());
    const double y = std::clamp(point.y(), rect.top(), rect.bottom());
    return (point.x() - x) * (point.x() - x) + (point.y() - y) * (point.y() - y);
}

const MarkdownAnchor *anchorAt(const QList<MarkdownAnchor> &anchors, QPointF point)
{
    const MarkdownAnchor *best = nullptr;
    for (const MarkdownAnchor &anchor : anchors) {
        const QPointF local = point - anchor.rect.topLeft();
        // Right and bottom edges are excluded, so a point on the border of two touching boxes
        // belongs to one of them.
        const bool inside = local.x() >= 0 && local.x() < anchor.rect.width() && local.y() >= 0
                            && local.y() < anchor.rect.height();
        if (inside && (!best || anchor.rect.height() < best->rect.height()))
            best = &anchor;
    }
    if (best)
        return best;
    // Reached when no box contains the point, for example in the spacing between blocks. The
    // result is null only for an empty list.
    double bestDistance = 0;
    for (const MarkdownAnchor &anchor : anchors) {
        const double distance = squaredDistance(anchor.rect, point);
        if (!best || distance < bestDistance) {
            best = &anchor;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

// With runs "a " starting at 0 and "bc" starting at 4 in "a **bc**", position 3 passes the first
// run (2 long), lands 1 into the second and gives 4 + 1 = 5, the "c".
qsizetype rawOffsetIn(const QString &blockText, int position)
{
    qsizetype displayed = 0;
    for (const InlineRun &run : parseInline(blockText)) {
        const qsizetype length = run.math ? 1 : run.text.size();
        // A position on the border of two runs goes to the end of the earlier one, so in that text
        // position 2 gives offset 2, before the asterisks.
        if (displayed + length >= position) {
            const qsizetype inside = std::clamp<qsizetype>(position - displayed, 0, run.text.size());
            return std::clamp<qsizetype>(run.start + inside, 0, blockText.size());
        }
        displayed += length;
    }
    return blockText.size();
}

std::optional<qsizetype> sourceOffsetAt(const QList<MarkdownAnchor> *anchors, QPointF globalPoint)
{
    if (!anchors)
        return std::nullopt;
    const MarkdownAnchor *anchor = anchorAt(*anchors, globalPoint);
    if (!anchor)
        return std::nullopt;
    if (!anchor->textPositionAt)
        return anchor->block.srcStart;
    const int position = anchor->textPositionAt(globalPoint);
    // Code is displayed without inline parsing, so the position is added directly; asterisks in it
    // are plain characters.
    if (anchor->block.type == MdType::code)
        return anchor->block.contentStart + position;
    return anchor->block.contentStart + rawOffsetIn(anchor->block.text, position);
}

std::optional<double> offsetOfBlock(const QList<MarkdownAnchor> *anchors, const std::optional<QRectF> &viewport,
                                    qsizetype blockStart, double scroll)
{
    if (!anchors || !viewport)
        return std::nullopt;
    for (const MarkdownAnchor &anchor : *anchors) {
        // With the block's top at 300, the viewport's at 100 and scroll 500, the result is 500 +
        // 200 - 12 = 688. The start must match exactly; an offset inside a block finds nothing.
        if (anchor.block.srcStart == blockStart)
            return scroll + (anchor.rect.top() - viewport->top()) - 12;
    }
    return std::nullopt;
}

std::optional<double> offsetToReveal(const QList<MarkdownAnchor> *anchors, const std::optional<QRectF> &viewport,
                                     qsizetype offset, double scroll)
{
    if (!anchors || !viewport || anchors->isEmpty())
        return std::nullopt;
    const MarkdownAnchor *target = &anchors->first();
    for (const MarkdownAnchor &anchor : *anchors) {
        // The last match wins, so the anchors have to be in source order. An offset before the
        // first block keeps the first one.
        if (anchor.block.srcStart <= offset)
            target = &anchor;
    }
    const double d = target->rect.top() - viewport->top();
    // A block taller than the viewport can never pass this test, so it always yields a scroll
    // offset.
    if (d >= 0 && d + target->rect.height() <= viewport->height())
        return std::nullopt;
    return scroll + d - viewport->height() * 0.25;
}

int headingAt(const QList<MarkdownAnchor> *anchors, const std::optional<QRectF> &viewport,
              const QList<qsizetype> &headingOffsets)
{
    if (!anchors || headingOffsets.isEmpty())
        return -1;
    const double top = viewport ? viewport->top() : 0;
    QHash<qsizetype, double> y;
    for (const MarkdownAnchor &anchor : *anchors)
        y.insert(anchor.block.srcStart, anchor.rect.top() - top);
    int active = -1;
    for (int i = 0; i < headingOffsets.size(); ++i) {
        const auto found = y.constFind(headingOffsets[i]);
        if (found == y.cend())
            continue;
        // Stopping here relies on the headings being listed from top to bottom: once one is too
        // low, the later ones are too. Headings without an anchor were skipped above.
        if (*found > 72)
            break;
        active = i;
    }
    return active < 0 ? 0 : active;
}

} // namespace MarkdownHit
