#pragma once

#include <QString>
#include <optional>

class SqliteConnection;

// An index of the trigrams of every note's text, title and Markdown (an FTS5
// table reading its text from the notes table) that narrows a search to the
// notes that may hold the searched text; the search's own comparison then
// runs on those alone, so what a search finds does not change.
//
// Triggers of the file keep the index in step with every writer (this
// application, the agents' script, a peer's rows). A file without the index
// gets the table and its triggers at open, and its notes go in afterwards,
// slice by slice in row-id order, each slice in a transaction of its own.
// The triggers keep only the notes at or below the mark the slices have
// reached: a note is in the index exactly when its id is at or below the
// mark, whatever was written between two slices.
//
// The triggers cost a writer dearly per statement (the index writes out what
// it holds at every statement that changes a note), so a writer of many new
// notes at once defers them: its notes then lie above the mark and go in
// afterwards, slice by slice, as in a first fill.
namespace SearchIndex {

// The notes whose text, title or Markdown may contain the phrase bound to
// the "?" (from matchPhrase), and the notes above the mark, which the index
// cannot tell about: a condition on a notes row.
inline constexpr const char16_t *mayContain =
    u"id IN (SELECT rowid FROM notes_fts WHERE notes_fts MATCH ? "
    u"UNION ALL SELECT id FROM notes WHERE id > (SELECT through FROM search_index_mark))";

// The table, its triggers and its mark, made when missing or different from
// what this program makes (at every open: no part of the versioned shape).
// A file without notes is whole at once; any other starts from none.
// Returns whether every note is in the index.
bool ensure(SqliteConnection &db);

// Within a writer's transaction: leaves the notes it inserts from now on,
// and all its later changes to them, out of the index (the mark stays below
// them). addNextNotes then puts them in.
void deferNewNotes(SqliteConnection &db);

// Puts the next notes above the mark (at most rows of them) into the index
// and moves the mark past them; returns whether every note is then in.
bool addNextNotes(SqliteConnection &db, int rows);

// The phrase mayContain is bound to for text, or nothing when the index
// cannot narrow a search for it: fewer than three characters (the index
// holds runs of three), a NUL, or a half of a surrogate pair.
std::optional<QString> matchPhrase(const QString &text);

} // namespace SearchIndex
