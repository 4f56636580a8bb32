#pragma once

#include "app/ui/mind_map/mind_map_layout.h"

#include <QColor>
#include <QRectF>

class QPainter;

// How a card looks, by the first state that applies: root, highlighted
// (new in a proposal), selected, depth 1, any other.
struct MindMapCardLook {
    QColor fill;
    QColor border;
    qreal borderWidth = 1;
    QColor title;
    qreal radius = 8;
    qreal padX = 11; // inner spacing left and right
    qreal padY = 7;  // inner spacing top and bottom
    bool shadow = false;
};

MindMapCardLook mindMapCardLook(int depth, bool highlighted, bool selected);

// What a card shows besides its node.
struct MindMapCardState {
    bool collapsed = false;
    bool selected = false;
    bool highlighted = false;
};

// The collapse badge of a card whose node has children: 18 high, at least
// 18 wide, centred on the card's right edge and reaching 11 beyond it. It
// shows the number of children while collapsed, else "−".
QString mindMapBadgeText(const MindMapNode &node, bool collapsed);
QRectF mindMapBadgeRect(const MindMapLayoutBox &box, bool collapsed);

// Draws one card (with its badges) on the canvas at the box's rectangle.
void paintMindMapCard(QPainter &painter, const MindMapLayoutBox &box, const MindMapCardState &state);
// Draws the edge as a cubic curve with both control points at the middle x;
// marked (2 px, accent) when it touches the selected node.
void paintMindMapEdge(QPainter &painter, const MindMapLayoutEdge &edge, bool marked);
