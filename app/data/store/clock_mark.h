#pragma once

#include "app/data/store/hlc.h"

#include <optional>

class SqliteConnection;

// Where the clock stood when the store last closed cleanly, so that the next
// start reads only the rows stamped since instead of every stamped row.
//
// clock is the live clock at close, at or above every value the file then
// held. rescanFrom is an updated_at at or below that of every row written
// after it was taken: the next start reads the rows at or above it (through
// the notes' clock index) and restarts the clock above both.
//
// A start takes the mark out of the file in the same step that reads it, and
// only a clean close writes it back. After a crash there is none, and the
// start reads every row again: rows a peer sent with old times but new
// clocks are never missed.
struct ClockMark {
    qint64 rescanFrom = 0;
    Hlc clock;
};

namespace ClockMarks {

// Reads the mark and removes it from the file; nothing when there is none or
// it does not read as one.
std::optional<ClockMark> take(SqliteConnection &db);
void store(SqliteConnection &db, const ClockMark &mark);

} // namespace ClockMarks
