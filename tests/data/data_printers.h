/*
 * Prints data types as text in failed gtest comparisons: blocks and notes in their encoded form,
 * ranges and runs field by field, with only the flags that are set.
 */
#pragma once

#include "app/data/markdown/inline_markdown.h"
#include "app/data/notes/note_doc.h"
#include "tests/support/qt_printers.h"

#include <ostream>

// Readable failure messages for the data types (gtest finds these by ADL).

inline void PrintTo(const BoldRange &range, std::ostream *os)
{
    *os << '[' << range.start << ',' << range.end << ']';
}

inline void PrintTo(const DocBlock &block, std::ostream *os)
{
    *os << block.toJson().dump();
}

inline void PrintTo(const NoteDoc &doc, std::ostream *os)
{
    *os << doc.encode().toStdString();
}

inline void PrintTo(const InlineRun &run, std::ostream *os)
{
    *os << '{' << '"' << run.text.toStdString() << "\" @" << run.start;
    if (run.bold)
        *os << " bold";
    if (run.italic)
        *os << " italic";
    if (run.code)
        *os << " code";
    // Tests whether a target is present, not whether it has text, so an empty one still prints
    // "link=".
    if (run.link)
        *os << " link=" << run.link->toStdString();
    if (run.math)
        *os << " math";
    if (run.strike)
        *os << " strike";
    *os << '}';
}
