/*
 * Lets GoogleTest print parsed blocks, headings and their enums as short text when a comparison
 * fails. GoogleTest picks these overloads by argument type, so a test has to include this header
 * to get them instead of the generic output.
 */
#pragma once

#include "app/data/markdown/markdown_blocks.h"
#include "tests/support/qt_printers.h"

#include <ostream>

// Readable failure messages for parsed Markdown blocks.

inline void PrintTo(MdType type, std::ostream *os)
{
    *os << mdTypeName(type).toStdString();
}

inline void PrintTo(MdAlign align, std::ostream *os)
{
    *os << mdAlignName(align).toStdString();
}

// Fields at their usual value are left out to keep messages short, so a missing "align" means
// center and a missing "number" means 0. Optional rows and aligns print their label even when the
// list is empty, which tells an empty table from none.
inline void PrintTo(const MdBlock &block, std::ostream *os)
{
    *os << '{' << mdTypeName(block.type).toStdString() << " \"" << block.text.toStdString() << "\" @" << block.srcStart
        << '/' << block.contentStart;
    if (block.checked)
        *os << " checked";
    if (block.number != 0)
        *os << " number=" << block.number;
    if (block.rows) {
        *os << " rows=";
        for (const QStringList &row : *block.rows)
            *os << '[' << row.join(u',').toStdString() << ']';
    }
    if (block.aligns) {
        *os << " aligns=";
        for (MdAlign align : *block.aligns)
            *os << mdAlignName(align).toStdString() << ' ';
    }
    if (block.widthFactor)
        *os << " width=" << *block.widthFactor;
    if (block.align != MdAlign::center)
        *os << " align=" << mdAlignName(block.align).toStdString();
    if (block.video)
        *os << " video=" << block.video->toStdString();
    if (!block.lang.isEmpty())
        *os << " lang=" << block.lang.toStdString();
    *os << '}';
}

inline void PrintTo(const MdHeading &heading, std::ostream *os)
{
    *os << "{h" << heading.level << " \"" << heading.text.toStdString() << "\" @" << heading.offset << '}';
}
