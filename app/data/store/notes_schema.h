#pragma once

#include <QString>
#include <QtGlobal>

class SqliteConnection;

// The notes database's tables, indexes, upgrade steps and seeds. Every
// function runs synchronously on an open connection, inside the transaction
// that SqliteConnection::open holds while it creates or upgrades a file.
namespace NotesSchema {

inline constexpr int version = 15;

// Builds a new file: every table and index of the current version, then the
// memory tables and their default scenes. No device id is written here.
void createSchema(SqliteConnection &db);

// The personal-memory tables and their indexes (IF NOT EXISTS: another
// writer of the file may have made them already).
void createMemoryTables(SqliteConnection &db);

// Inserts the three default memory scenes unless the table holds any row,
// deleted ones included. Their uuids derive from their slugs, so every device
// seeds the same rows.
void seedDefaultMemoryScenes(SqliteConnection &db);

// Runs every upgrade step after oldVersion (1-14) in order. nowMs stands in
// for a missing updated_at when old notes get their first clock value.
// Steps 2-10 are not guarded: a file that already holds a column they add
// fails. Later steps check first and may run again.
void migrate(SqliteConnection &db, int oldVersion, qint64 nowMs);

// A condition on a notes row that holds for every row that may name a
// media file: a recording, an image or audio block of a memo (keys "i" and
// "r" of its blocks), a Markdown image. Rows may match without naming one.
inline constexpr const char16_t *mayNameMedia =
    u"(length(audio) > 0 OR instr(doc, '\"i\"') > 0 OR instr(doc, '\"r\"') > 0 OR instr(content, '![') > 0)";

// Indexes the first screen reads through: the clock restored at open, the
// counts of live notes by kind and the first page of the list would each
// read the whole notes table without them; and the index of the notes that
// may name media (mayNameMedia), so that a sync's look for missing media
// files reads only those. Made when missing, on every open, so files of any
// age get them; they are no part of the versioned shape.
void ensureReadIndexes(SqliteConnection &db);

// The device id stored in meta, made and stored when there is none.
QString ensureDeviceId(SqliteConnection &db);

} // namespace NotesSchema
