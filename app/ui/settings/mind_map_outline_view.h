#pragma once

#include "app/data/notes/mind_map.h"

#include <QWidget>

// A mind map shown read-only as its outline: the central node in strong
// type, each branch below it as a bulleted line indented one step deeper
// than its parent, so the map's levels read as they are.
class MindMapOutlineView final : public QWidget {
public:
    // A step of indentation per level below the first branches.
    static constexpr int kIndentStep = 22;

    MindMapOutlineView(const MindMapNode &root, int fontPx, QWidget *parent = nullptr);

private:
    void _addNode(const MindMapNode &node, int fontPx);
};
