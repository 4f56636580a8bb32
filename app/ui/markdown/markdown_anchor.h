#pragma once

#include "app/data/markdown/markdown_blocks.h"

#include <QPointF>
#include <QRectF>
#include <functional>
#include <optional>

// One laid-out block of a shown Markdown view, as hit-testing sees it: the
// parsed block, its box in global (screen) coordinates and, for blocks with
// text, the displayed-text position nearest to a global point (the first
// text of the block: a table's first header cell).
struct MarkdownAnchor {
    MdBlock block{};
    QRectF rect{};
    std::function<int(QPointF globalPoint)> textPositionAt{};
};
