/*
 * Picks the item class for a parsed block from its type and hands the block to the matching
 * factory. Tables without rows and blank formulas are sorted out here and get an item of no height
 * instead of a null pointer.
 */
#include "app/ui/markdown/markdown_block_item.h"

#include "app/common/trim_text.h"
#include "app/ui/markdown/markdown_items.h"

#include <QPainter>

namespace {

// Inherits the constructor with its zero spacing, so together with the zero height it does not
// shift the blocks around it.
class EmptyItem final : public MarkdownBlockItem {
public:
    using MarkdownBlockItem::MarkdownBlockItem;
    double layout(double) override { return 0; }
    void paint(QPainter &, const QRectF &) const override {}
};

} // namespace

std::unique_ptr<MarkdownBlockItem> makeEmptyItem(const MdBlock &block)
{
    return std::make_unique<EmptyItem>(block);
}

std::unique_ptr<MarkdownBlockItem> makeMarkdownBlockItem(const MdBlock &block, const MarkdownItemContext &context)
{
    switch (block.type) {
    case MdType::h1:
    case MdType::h2:
    case MdType::h3:
    case MdType::h4:
    case MdType::h5:
    case MdType::h6:
    case MdType::paragraph:
    case MdType::quote:
        return makeTextItem(block, context.fontSize);
    case MdType::bullet:
    case MdType::ordered:
    case MdType::todo:
        return makeListItem(block, context.fontSize);
    case MdType::code:
        return makeCodeItem(block, context.fontSize);
    case MdType::hr:
        return makeRuleItem(block);
    case MdType::table:
        // The null test must come first, because isEmpty is reached through rows.
        if (!block.rows || block.rows->isEmpty())
            return makeEmptyItem(block);
        return makeTableItem(block, context.fontSize);
    case MdType::math:
        if (trimText(block.text).isEmpty())
            return makeEmptyItem(block);
        return makeMathItem(block, context.fontSize);
    // Media items get the whole context, as they also need the style callback and the widget
    // parent.
    case MdType::image:
        return makeMediaItem(block, context);
    }
    return makeEmptyItem(block);
}
