#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>
#include <qcoro/qcorotask.h>

class NotesDb;
class SqliteConnection;
class SqliteStatement;

// Where a note's current version came from, as far as this device knows:
// the version its content was edited from (its base), and whether this
// device made it. Kept in a table of its own beside the notes, never sent as
// a row; an entry speaks only for the version (hlc) it names, so a later
// edit or a peer's version makes it stale without anyone clearing it.
//
// A note's own edit that no peer has yet is told by its columns (sync_hlc
// differs from hlc, or is empty, and sync_hlc is the base); the table keeps
// that knowledge once the edit has been sent, and keeps the base a peer's
// version arrived with, so both can be passed on with the row.
namespace NoteLineage {

// The table, made when missing (at every open: no part of the versioned
// shape, files of any age get it).
void ensureTable(SqliteConnection &db);

// Records lineage inside a job of the store, each statement prepared once
// for a whole batch.
class Recorder {
public:
    explicit Recorder(SqliteConnection &db);
    ~Recorder();

    // A peer's version hlc of the note was stored; base is the version it
    // was edited from as the peer sent it, recorded when it names another
    // version.
    void received(const QString &uuid, const QString &hlc, const QVariant &base);

    // The note's version hlc is about to be recorded as exchanged: while
    // the note still holds that version and it is an edit of this device
    // not yet exchanged, remember it as this device's own edit with its
    // base.
    void ownEditSent(const QString &uuid, const QString &hlc);

private:
    void run(std::unique_ptr<SqliteStatement> &statement, const QString &sql, const QVariantList &args);

    SqliteConnection &m_db;
    std::unique_ptr<SqliteStatement> m_received;
    std::unique_ptr<SqliteStatement> m_ownEditSent;
};

// A column expression over the table notes: 1 when the note's current
// version is an edit of this device (sent or not), 0 when it came from a
// peer.
QString ownEditColumn();

// For notes whose current version has been exchanged and whose base is
// known: uuid -> base.
QCoro::Task<QHash<QString, QString>> exchangedBases(NotesDb &db);

} // namespace NoteLineage
