#pragma once

#include "app/data/store/sqlite_statement.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// What an insert does when the row collides with a unique key.
enum class OnConflict {
    Abort,  // the insert fails
    Ignore, // nothing is written; the insert returns 0
};

// One SQLite connection, used synchronously on one thread at a time (the
// database worker in the app, the test's thread in tests). Closed when
// destroyed.
//
// Values always travel as bound parameters. Table and column names and the
// where/order clauses are SQL text and must come from the code's own
// constants, never from outside input; table and column names are checked to
// be plain identifiers.
//
// Every failure throws AppError with SQLite's message.
class SqliteConnection {
public:
    // Called inside the opening transaction: create builds a new file (stored
    // version 0); upgrade moves a file from oldVersion (1 up to the target
    // minus one) to the target version.
    using CreateCallback = std::function<void(SqliteConnection &db)>;
    using UpgradeCallback = std::function<void(SqliteConnection &db, int oldVersion)>;

    SqliteConnection() = default;
    ~SqliteConnection();
    Q_DISABLE_COPY_MOVE(SqliteConnection)

    // Opens (creating when missing) the file at path in write-ahead-log mode
    // with a busy timeout, so that another process may write the same file.
    // Then, in one transaction: reads the stored user version; 0 runs create,
    // a version below version runs upgrade, a higher one runs nothing; the
    // stored version becomes version. Any failure rolls the transaction back,
    // closes the connection and rethrows, leaving the file as it was.
    void open(const QString &path, int version, const CreateCallback &create, const UpgradeCallback &upgrade);
    // Opens the file as it is (creating an empty one when missing), in
    // write-ahead-log mode with the busy timeout, without looking at its
    // version. On failure the connection stays closed.
    void openFile(const QString &path);
    bool isOpen() const { return m_db != nullptr; }
    void close();

    // Runs one statement and ignores any rows.
    void execute(const QString &sql, const QVariantList &args = {});
    SqlRows rawQuery(const QString &sql, const QVariantList &args = {});
    // Calls onRow for each result row of sql without collecting them: the
    // map it gets is refilled for the next row, so copy what must outlive
    // the call (a copied QString or QVariant shares the data, it does not
    // duplicate it). For reading many rows.
    void forEachRow(const QString &sql, const QVariantList &args, const std::function<void(const SqlRow &row)> &onRow);
    // Calls onRow with the statement standing on each result row, for reading
    // its columns unconverted: the fastest way through a whole table.
    void scanRows(const QString &sql, const std::function<void(const SqliteStatement &row)> &onRow);
    // SELECT columns (all when empty) FROM table [WHERE where] [ORDER BY
    // orderBy] [LIMIT limit]; a negative limit means none.
    SqlRows query(const QString &table, const QStringList &columns = {}, const QString &where = {},
                  const QVariantList &whereArgs = {}, const QString &orderBy = {}, int limit = -1);
    // Inserts one row from column -> value; returns the new row id, or 0 when
    // an ignored conflict wrote nothing.
    qint64 insert(const QString &table, const QVariantMap &values, OnConflict onConflict = OnConflict::Abort);
    // Returns the new row id, or 0 when nothing was inserted.
    qint64 rawInsert(const QString &sql, const QVariantList &args = {});
    // UPDATE table SET values [WHERE where]; returns the number of rows changed.
    int update(const QString &table, const QVariantMap &values, const QString &where = {},
               const QVariantList &whereArgs = {});
    int rawUpdate(const QString &sql, const QVariantList &args = {});
    // DELETE FROM table [WHERE where]; returns the number of rows deleted.
    int remove(const QString &table, const QString &where = {}, const QVariantList &whereArgs = {});

    // A statement prepared once and run many times (bind, step, reset); it
    // must not outlive the connection.
    std::unique_ptr<SqliteStatement> prepare(const QString &sql);
    // Runs work in one write transaction: all of its writes land together
    // or, when work throws or the process dies half-way, none does. The
    // failure goes on to the caller.
    void inTransaction(const std::function<void()> &work);
    // The same, but its commit does not wait for the disk: a power cut
    // right after it may lose this transaction (whole, never a half, never
    // one committed before it). For bookkeeping that the next occasion
    // writes again anyway, such as when a peer was last seen, which would
    // otherwise cost a flush of the disk each time.
    void inUnflushedTransaction(const std::function<void()> &work);

    // PRAGMA user_version.
    int userVersion();
    void setUserVersion(int version);

private:
    int changes() const;

    sqlite3 *m_db = nullptr;
};
