#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class NotesDb;
class SqliteConnection;
class SqliteStatement;

// The fingerprint of every synchronised row as last computed, kept beside
// the rows in a local table (never sent), so that comparing a library with
// a peer's reads uuids, versions and kept fingerprints instead of whole
// rows.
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

// One row's version and fingerprint.
struct Summary {
    QString uuid;
    QString hlc;          // empty for annotations
    qint64 updatedAt = 0; // annotations only
    QString h;            // empty when not asked for and not kept
};

// The table and its triggers, made when missing (at every open: no part of
// the versioned shape). When any trigger was missing, writes may have
// passed unseen, so every kept fingerprint is dropped first.
void ensureTable(SqliteConnection &db);

// Every row of table in store order. Fingerprints the cache lacks are
// computed and kept: of every row, or only of the rows whose uuid is in
// only when given.
QCoro::Task<QList<Summary>> summaries(NotesDb &db, QString table, Fingerprint fingerprint,
                                      std::optional<QSet<QString>> only = std::nullopt);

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
    // as its fingerprint.
    void keep(const QString &table, const QString &uuid, const QString &h);

private:
    SqliteConnection &m_db;
    std::unique_ptr<SqliteStatement> m_statement;
};

} // namespace RowFingerprints
