#pragma once

#include "app/data/markdown/markdown_blocks.h"
#include "app/ui/markdown/column_heights.h"

// What a block's height depends on apart from the width, read once from its
// text: the advance of its characters in ems and its source lines (a
// table's rows).
struct MarkdownBlockShape {
    double ems = 0;
    int lines = 1;
    int columns = 1;
};

MarkdownBlockShape markdownBlockShape(const MdBlock &block);

// A guess at the extent a block of the Markdown view takes at a column
// width, close enough to size the scroll range before the block is laid
// out: the item's spacing and its lines at the look's line height.
ColumnHeights::Extent estimateMarkdownBlock(const MdBlock &block, const MarkdownBlockShape &shape, double fontSize,
                                            double width);
