#pragma once

#include "app/data/notes/mind_map.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>

// How a text of a mind-map card is set: size in logical pixels, weight
// (400 regular, 600 semi-bold) and line height as a multiple of the size.
struct MindMapTextStyle {
    qreal pixelSize = 12.5;
    int weight = 400;
    qreal lineHeight = 1.35;

    friend bool operator==(const MindMapTextStyle &, const MindMapTextStyle &) = default;
};

// Measures texts for the layout, so the layout itself needs no fonts (tests
// give it a measurer of fixed character widths).
class MindMapTextMeasurer {
public:
    virtual ~MindMapTextMeasurer() = default;
    // The size of text set left to right in style: wrapped within maxWidth,
    // or on one line cut at maxWidth when singleLine. The width is that of
    // the widest line.
    virtual QSizeF measure(const QString &text, const MindMapTextStyle &style, qreal maxWidth,
                           bool singleLine) const = 0;
};

// One card of the laid-out tree: its node and its rectangle on the canvas.
struct MindMapLayoutBox {
    MindMapNode node;
    QRectF rect;
};

// One edge: from the middle of the parent card's right side to the middle
// of the child's slot on its left side.
struct MindMapLayoutEdge {
    QString parentId;
    QString childId;
    QPointF start;
    QPointF end;
};

// A laid-out tree: boxes and edges in depth-first pre-order (a node, then
// its visible subtrees in child order), and the canvas size. Lengths are
// logical pixels on the canvas, before any view transform.
struct MindMapLayout {
    QList<MindMapLayoutBox> boxes;
    QList<MindMapLayoutEdge> edges;
    QSizeF size;
};

// The lengths of the layout and of the cards that it sizes.
namespace MindMapMetrics {
inline constexpr qreal rootMaxTextWidth = 210;
inline constexpr qreal nodeMaxTextWidth = 230;
inline constexpr qreal siblingGap = 14;   // between neighbouring slots
inline constexpr qreal columnGap = 46;    // parent card's right to child's left
inline constexpr qreal origin = 44;       // the root card's left and top
inline constexpr qreal canvasMargin = 88; // added right of and below the cards
inline constexpr qreal minCanvasWidth = 480;
inline constexpr qreal minCanvasHeight = 320;
inline constexpr qreal chipFontSize = 10.5;
inline constexpr qreal chipGap = 5; // title to link chip
} // namespace MindMapMetrics

// The title style of a card at depth: 14 px semi-bold for the root, 13 px
// semi-bold at depth 1, 12.5 px regular deeper; line height 1.35.
MindMapTextStyle mindMapTitleStyle(int depth);
// The link chip's label style: 10.5 px regular on one line.
MindMapTextStyle mindMapChipStyle();
// What the chip of a node shows: its link label, else "查看文档"/"View Article".
QString mindMapChipLabel(const MindMapNode &node);

// The card size of node: its title within 210 (root) or 230 px, plus the
// link chip's line when it has a link, padded, and at least 110 x 40 (root)
// or 88 x 34.
QSizeF measureMindMapNode(const MindMapNode &node, const MindMapTextMeasurer &measurer);

// Lays out the tree under root from left to right: each level in a column
// 46 right of its parent's card, siblings 14 apart, each parent centred on
// its children's block, the root at (44, 44). Nodes under a collapsed id are
// neither measured nor placed. Measures every placed node once; keeps
// nothing between calls.
MindMapLayout layoutMindMapTree(const MindMapNode &root, const QSet<QString> &collapsed,
                                const MindMapTextMeasurer &measurer);
