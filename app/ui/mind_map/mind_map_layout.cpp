/*
 * Computes where the cards and edges of a mind map go, in two passes over the tree. The first
 * works from the leaves up and records each visible card's size and the height its subtree needs;
 * the second works from the root down and hands every subtree a vertical slot of that height. The
 * second pass walks the node tree and the measured tree side by side by child index, so both must
 * keep the same child order. Text sizes come from the measurer passed in, and nothing is kept
 * between calls.
 */
#include "app/ui/mind_map/mind_map_layout.h"

#include "app/common/tr.h"

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A node's card size and the height of the slot its visible subtree takes,
// with the same for its visible children.
struct Measured {
    QSizeF card;
    qreal subtreeHeight = 0;
    qsizetype cards = 1; // the node's and its visible descendants'
    std::vector<Measured> children;
};

bool _hasLink(const MindMapNode &node)
{
    return node.linkTarget && !node.linkTarget->isEmpty();
}

bool _isOpen(const MindMapNode &node, const QSet<QString> &collapsed)
{
    return !node.children.isEmpty() && !collapsed.contains(node.id);
}

// Example: three leaf children of height 34 need 3 x 34 + 2 x 14 = 130, so a parent card of height
// 40 gets a slot of 130. A collapsed node returns with no measured children, which is also what
// stops the placing pass from going below it.
Measured _computeSubtreeHeight(const MindMapNode &node, const QSet<QString> &collapsed,
                               const MindMapTextMeasurer &measurer)
{
    Measured measured;
    measured.card = measureMindMapNode(node, measurer);
    measured.subtreeHeight = measured.card.height();
    if (!_isOpen(node, collapsed))
        return measured;
    measured.children.reserve(size_t(node.children.size()));
    qreal sum = 0;
    for (const MindMapNode &child : node.children) {
        measured.children.push_back(_computeSubtreeHeight(child, collapsed, measurer));
        sum += measured.children.back().subtreeHeight;
        measured.cards += measured.children.back().cards;
    }
    sum += MindMapMetrics::siblingGap * qreal(node.children.size() - 1);
    measured.subtreeHeight = std::max(measured.card.height(), sum);
    return measured;
}

class Placer {
public:
    explicit Placer(MindMapLayout &layout)
        : m_layout(layout)
    {
    }

    // x and y are the top left of the node's slot, not of its card. In a slot of 130 starting at
    // 44, a card of height 40 is centred at 44 + 45 = 89.
    void place(const MindMapNode &node, const Measured &measured, qreal x, qreal y)
    {
        const QRectF box(x, y + (measured.subtreeHeight - measured.card.height()) / 2, measured.card.width(),
                         measured.card.height());
        m_layout.boxes.append({node, box});
        m_right = std::max(m_right, box.right());
        m_bottom = std::max(m_bottom, box.bottom());
        if (measured.children.empty())
            return;
        qreal block = MindMapMetrics::siblingGap * qreal(measured.children.size() - 1);
        for (const Measured &child : measured.children)
            block += child.subtreeHeight;
        // The offset is 0 when the children set the slot's height. When the card is the taller
        // one, say 80 against a single child of 34, the children start (80 - 34) / 2 = 23 lower to
        // stay centred on it.
        qreal slotTop = y + (measured.subtreeHeight - block) / 2;
        const QPointF start(box.right(), box.center().y());
        const qreal childX = box.right() + MindMapMetrics::columnGap;
        for (size_t i = 0; i < measured.children.size(); ++i) {
            const MindMapNode &childNode = node.children.at(qsizetype(i));
            const Measured &child = measured.children[i];
            // The edge is added before the child's own subtree, which keeps the edges in
            // pre-order.
            m_layout.edges.append(
                {node.id, childNode.id, start, QPointF(childX, slotTop + child.subtreeHeight / 2)});
            place(childNode, child, childX, slotTop);
            slotTop += child.subtreeHeight + MindMapMetrics::siblingGap;
            // slotTop has already moved past the gap, so the recorded bottom includes 14 px below
            // the last slot.
            m_bottom = std::max(m_bottom, slotTop);
        }
    }

    qreal right() const { return m_right; }
    qreal bottom() const { return m_bottom; }

private:
    MindMapLayout &m_layout;
    qreal m_right = 0;
    qreal m_bottom = 0;
};

} // namespace

MindMapTextStyle mindMapTitleStyle(int depth)
{
    if (depth == 0)
        return {14, 600, 1.35};
    if (depth == 1)
        return {13, 600, 1.35};
    return {12.5, 400, 1.35};
}

MindMapTextStyle mindMapChipStyle()
{
    return {MindMapMetrics::chipFontSize, 400, 1.0};
}

QString mindMapChipLabel(const MindMapNode &node)
{
    if (node.linkLabel && !node.linkLabel->isEmpty())
        return *node.linkLabel;
    return trPair(u"查看文档"_s, u"View Article"_s);
}

QSizeF measureMindMapNode(const MindMapNode &node, const MindMapTextMeasurer &measurer)
{
    const bool root = node.depth == 0;
    const qreal maxWidth = root ? MindMapMetrics::rootMaxTextWidth : MindMapMetrics::nodeMaxTextWidth;
    const QSizeF title = measurer.measure(node.title, mindMapTitleStyle(node.depth), maxWidth, false);
    qreal textWidth = title.width();
    qreal textHeight = title.height();
    if (_hasLink(node)) {
        // The label gets 22 px less than the title's limit, and 26 px are added around it. A full
        // label under a non-root title thus takes 208 + 26 = 234 px, which makes the card 234 + 22
        // + 6 = 262 wide.
        const QSizeF chip = measurer.measure(mindMapChipLabel(node), mindMapChipStyle(), maxWidth - 22, true);
        textHeight += 25;
        textWidth = std::max(textWidth, chip.width() + 26);
    }
    const qreal minWidth = root ? 110 : 88;
    const qreal padX = root ? 28 : 22;
    const qreal minHeight = root ? 40 : 34;
    const qreal padY = root ? 18 : 14;
    // A one-line title at depth 1 is 13 x 1.35 = 17.55 high; with 14 + 2 of padding that is 33.55,
    // so the minimum of 34 applies. With a link it becomes 58.55.
    return {std::max(minWidth, textWidth + padX + 6), std::max(minHeight, textHeight + padY + 2)};
}

MindMapLayout layoutMindMapTree(const MindMapNode &root, const QSet<QString> &collapsed,
                                const MindMapTextMeasurer &measurer)
{
    const Measured measured = _computeSubtreeHeight(root, collapsed, measurer);
    MindMapLayout layout;
    layout.boxes.reserve(measured.cards);
    // A tree has one edge fewer than it has cards, and the root is always counted, so this is
    // never negative.
    layout.edges.reserve(measured.cards - 1);
    Placer placer(layout);
    placer.place(root, measured, MindMapMetrics::origin, MindMapMetrics::origin);
    // For a root with three leaf children of height 34 the bottom is 44 + 130 + 14 = 188; adding
    // 88 gives 276, so the minimum height of 320 is used.
    layout.size = QSizeF(std::max(placer.right() + MindMapMetrics::canvasMargin, MindMapMetrics::minCanvasWidth),
                         std::max(std::max(placer.bottom(), measured.subtreeHeight) + MindMapMetrics::canvasMargin,
                                  MindMapMetrics::minCanvasHeight));
    return layout;
}
