#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

class NotesDb;
class SqliteConnection;

// What a linked document and its file last agreed on: the hash of the text
// both held the last time this device saw them equal, wrote the note into
// the file or took the file into the note. With it a reconciliation tells
// which side changed since, instead of trusting a file's modification time
// against a note's change time: a peer's version arrives with the time it
// was edited on the peer, older than this device's own write of the file.
//
// Kept in a table of its own, made at every open (no part of the versioned
// shape: files of any age get it), never sent to peers. A mark speaks only
// for the file the note was linked to when it was made.
struct LinkedDocMark {
    QString noteUuid{};
    QString path{};     // the note's source_path
    QString textHash{}; // LinkedDocMarks::hashOf
};

namespace LinkedDocMarks {

// The table, made when missing.
void ensureTable(SqliteConnection &db);

// The hash a mark keeps of text.
QString hashOf(const QString &text);

// note uuid -> the hash of the text it last agreed on with its file. Marks
// of notes purged, unlinked or linked to another file are dropped first.
QCoro::Task<QHash<QString, QString>> current(NotesDb &db);

// Stores the marks, each replacing the note's earlier one.
QCoro::Task<> record(NotesDb &db, QList<LinkedDocMark> marks);

} // namespace LinkedDocMarks
