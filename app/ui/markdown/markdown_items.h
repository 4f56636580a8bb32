#pragma once

#include "app/ui/markdown/markdown_block_item.h"

// The item families of the Markdown view, each in its own source file.

// Headings, paragraphs and quotes.
std::unique_ptr<MarkdownBlockItem> makeTextItem(const MdBlock &block, double fontSize);
// Bullet, numbered and to-do items.
std::unique_ptr<MarkdownBlockItem> makeListItem(const MdBlock &block, double fontSize);
// Fenced code with syntax colours.
std::unique_ptr<MarkdownBlockItem> makeCodeItem(const MdBlock &block, double fontSize);
std::unique_ptr<MarkdownBlockItem> makeTableItem(const MdBlock &block, double fontSize);
std::unique_ptr<MarkdownBlockItem> makeRuleItem(const MdBlock &block);
std::unique_ptr<MarkdownBlockItem> makeMathItem(const MdBlock &block, double fontSize);
// Images and video cards.
std::unique_ptr<MarkdownBlockItem> makeMediaItem(const MdBlock &block, const MarkdownItemContext &context);
// A block that shows nothing and takes no room.
std::unique_ptr<MarkdownBlockItem> makeEmptyItem(const MdBlock &block);
