#pragma once

#include <QString>
#include <QVariantList>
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
// mark, whatever was written between two slices, and it is not too large
// for the index (searches compare those directly).
//
// The triggers cost a writer dearly per statement (the index writes out what
// it holds at every statement that changes a note, and that grows with the
// index), so writers of new notes defer them: the notes then lie above the
// mark and go in afterwards, slice by slice as in a first fill (the store's
// writer puts a slice in once a whole one waits, a sync's batch has them
// filled in the background).
namespace SearchIndex {

// A SELECT of the ids of every note whose text, title or Markdown may
// contain a text (and of the notes the index cannot tell about: those above
// the mark and those too large for it), with the values its "?"s take. Ids
// may come more than once.
struct Narrowing {
    QString ids;
    QVariantList args;
};

// The table, its triggers and its mark, made when missing or different from
// what this program makes (at every open: no part of the versioned shape).
// A file without notes is whole at once; any other starts from none.
// Returns whether every note is in the index.
bool ensure(SqliteConnection &db);

// Within a writer's transaction: leaves the notes it inserts from now on,
// and all its later changes to them, out of the index (the mark stays below
// them). addNextNotes then puts them in.
void deferNewNotes(SqliteConnection &db);

// How many notes one slice of the index's fill takes: a few tens of
// milliseconds of work, so that the screen's reads queued meanwhile wait no
// longer than that.
inline constexpr int sliceNotes = 200;

// Puts the next notes above the mark (at most rows of them) into the index
// and moves the mark past them; returns whether every note is then in.
bool addNextNotes(SqliteConnection &db, int rows);

// Puts the next slice of notes above the mark into the index once a whole
// slice of them waits: a writer of one note at a time calls it after each,
// and the index takes its notes a slice at a time. Fewer wait meanwhile,
// and searches compare those directly.
void addWaitingSlice(SqliteConnection &db);

// The ids that narrow a search for text to the notes that may hold it, or
// nothing when the index cannot: a NUL or a half of a surrogate pair.
// Three characters and more are looked up as a phrase of runs of three; one
// or two as the runs they begin.
std::optional<Narrowing> narrowing(const QString &text);

// The phrase a search for text looks up, or nothing when the text is not a
// phrase of runs of three: fewer than three characters, a NUL, or a half of
// a surrogate pair.
std::optional<QString> matchPhrase(const QString &text);

} // namespace SearchIndex
