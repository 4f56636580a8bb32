#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <qcoro/qcorotask.h>
#include <string_view>

class NotesDb;
class SqliteConnection;
class SqliteStatement;

// The fingerprint of every synchronised row as last computed, kept beside
// the rows in a local table (never sent) with the row's version and place,
// so that comparing a library with a peer's reads that small table instead
// of whole rows.
//
// A kept fingerprint is never stale: triggers of the store itself drop it
// whenever its row is inserted, deleted or has a travelling column other
// than sync_hlc changed, and whenever a note's tags change. They fire for
// every writer of the file (this application, the agents' MCP script, any
// other), so no write path has to remember the cache. A dropped fingerprint
// is computed again from the whole row the next time it is asked for.
//
// The fingerprint function is the caller's (the sync layer's); it gets the
// row as SyncRows reads it (a note with its "tags").
namespace RowFingerprints {

using Fingerprint = QString (*)(const QVariantMap &row);

// The table and its triggers, made when missing (at every open: no part of
// the versioned shape). When any trigger was missing, writes may have
// passed unseen, so every kept fingerprint is dropped first, and the table
// is made anew in its current shape.
void ensureTable(SqliteConnection &db);

// One row's summary as the store holds it, texts in UTF-8; valid only
// during the call that passes it.
struct SummaryView {
    std::string_view uuid;
    std::string_view hlc; // empty for annotations
    qint64 updatedAt = 0; // annotations only
    std::string_view h;
};
using SummaryVisitor = std::function<void(const SummaryView &row)>;
// Told how many summaries are about to be visited, before the first.
using SummaryCount = std::function<void(qsizetype rows)>;
// Whether the row of uuid needs a fingerprint where none is kept.
using FingerprintWanted = std::function<bool(const QString &uuid)>;

// The summary of every row of table in store order, passed to visit row by
// row on the store's thread while the caller waits: a whole library's
// summaries without a copy of each of its texts. Fingerprints the cache
// lacks are computed and kept first; with wanted, only of the rows it
// wants, the others coming with an empty one. expect, when given, hears
// the number of rows before the first.
QCoro::Task<> visitSummaries(NotesDb &db, QString table, Fingerprint fingerprint, SummaryVisitor visit,
                             SummaryCount expect = {}, FingerprintWanted wanted = {});

// visitSummaries of several tables, one after the other in one store job:
// a single wait instead of one for each.
struct TableVisit {
    QString table;
    Fingerprint fingerprint = nullptr;
    SummaryVisitor visit;
    FingerprintWanted wanted;
};
QCoro::Task<> visitSummariesOf(NotesDb &db, QList<TableVisit> visits);

// The whole rows of table with these uuids, in the order given (uuids
// without a row left out), as SyncRows' by-uuid readers give them; their
// fingerprints are kept on the way.
QCoro::Task<QList<QVariantMap>> rows(NotesDb &db, QString table, QStringList uuids, Fingerprint fingerprint);

// Keeps fingerprints inside a store job, the statement prepared once for
// a whole batch.
class Keeper {
public:
    explicit Keeper(SqliteConnection &db);
    ~Keeper();

    // After the row of uuid in table was written as it now stands: keeps h
    // as its fingerprint, with the row's place and version read from the
    // store itself. A uuid without a row keeps nothing.
    void keep(const QString &table, const QString &uuid, const QString &h);

private:
    SqliteConnection &m_db;
    std::map<QString, std::unique_ptr<SqliteStatement>> m_statements; // by table
};

} // namespace RowFingerprints
