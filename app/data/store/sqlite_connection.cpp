#include "app/data/store/sqlite_connection.h"

#include "app/common/app_error.h"
#include "app/common/log_categories.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <sqlite3.h>

namespace {

// Another process (the agents' MCP script) writes the same file; waits for
// its short transactions instead of failing at once.
constexpr int busyTimeoutMs = 5000;
// A statement's own undo journal stays in memory, however large: never
// spilled to a temporary file. SQLite keeps such a journal in chunks as
// large as the spill size and writes a chunk out in one call when it
// spills, but its file layer writes at most 128 KiB a call: with a spill
// size above that, spilling always failed as "database or disk is full"
// (saving a document of ten megabytes did).
constexpr int statementJournalSpillBytes = -1;

const QString &checkedIdentifier(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch())
        throw AppError(QStringLiteral("Database error: \"%1\" is not a table or column name").arg(name));
    return name;
}

QString placeholders(qsizetype count)
{
    QStringList marks;
    marks.fill(QStringLiteral("?"), count);
    return marks.join(QStringLiteral(", "));
}

} // namespace

SqliteConnection::~SqliteConnection()
{
    close();
}

void SqliteConnection::open(const QString &path, int version, const CreateCallback &create,
                            const UpgradeCallback &upgrade)
{
    openFile(path);
    try {
        // IMMEDIATE takes the write lock now, so no other writer slips in
        // between reading the version and changing the schema.
        execute(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            const int stored = userVersion();
            if (stored == 0)
                create(*this);
            else if (stored < version)
                upgrade(*this, stored);
            if (stored != version)
                setUserVersion(version);
            execute(QStringLiteral("COMMIT"));
        } catch (...) {
            // The failure goes on to the caller; a rollback that fails as
            // well is only logged, because the file is closed next anyway.
            if (sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK)
                qCWarning(lcData).noquote()
                    << "Cannot roll back the failed opening of" << path << ":" << sqlite3_errmsg(m_db);
            throw;
        }
    } catch (...) {
        close();
        throw;
    }
}

void SqliteConnection::openFile(const QString &path)
{
    close();
    // Set before SQLite's first use; a later call could not change it.
    static const bool statementJournalsInMemory = [] {
        // A statement inside a transaction keeps the pages it changes so
        // that it alone can be undone; spilled to a temporary file, every
        // page each statement touched cost a write call, and a sync's
        // thousands of inserts (each with its indexes and triggers) ran
        // three times slower for it. Only the writes of very large notes
        // keep much here, for the length of their statement.
        return sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, statementJournalSpillBytes) == SQLITE_OK;
    }();
    Q_UNUSED(statementJournalsInMemory);
    const QByteArray utf8Path = path.toUtf8();
    sqlite3 *db = nullptr;
    // One thread at a time uses a connection (see the class comment), so
    // SQLite need not lock it around every call.
    const int code = sqlite3_open_v2(utf8Path.constData(), &db,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
        sqlite3_close_v2(db);
        throw AppError(QStringLiteral("Cannot open the database %1: %2").arg(path, message));
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    // Also the first read of the file: one that is not a database fails here.
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        throw AppError(QStringLiteral("Cannot open the database %1: %2").arg(path, message));
    }
    // Deleted rows (a revoked device's secret, a purged note) are wiped
    // from the file's pages instead of lingering there until reused,
    // whatever this build of SQLite does by default.
    if (sqlite3_exec(db, "PRAGMA secure_delete=ON", nullptr, nullptr, nullptr) != SQLITE_OK)
        qCWarning(lcData).noquote() << "Cannot turn on secure delete for" << path << ":" << sqlite3_errmsg(db);
    // Pages are read into SQLite's own bounded cache, never mapped: a fresh
    // process pays a page fault for every mapped page it touches (start-up
    // of a 100,000-note library read twice as slowly through a map), and
    // whatever a full scan (the Markdown mirror's) touched would stay
    // resident in the idle program. Set outright: a build of SQLite may
    // default to mapping.
    sqlite3_exec(db, "PRAGMA mmap_size=0", nullptr, nullptr, nullptr);
    m_db = db;
}

void SqliteConnection::close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void SqliteConnection::execute(const QString &sql, const QVariantList &args)
{
    SqliteStatement statement(m_db, sql);
    statement.bind(args);
    while (statement.step()) {
    }
}

SqlRows SqliteConnection::rawQuery(const QString &sql, const QVariantList &args)
{
    SqliteStatement statement(m_db, sql);
    statement.bind(args);
    return statement.readAll();
}

void SqliteConnection::forEachRow(const QString &sql, const QVariantList &args,
                                  const std::function<void(const SqlRow &row)> &onRow)
{
    SqliteStatement statement(m_db, sql);
    statement.bind(args);
    SqlRow row;
    while (statement.step()) {
        statement.readRow(row);
        onRow(row);
    }
}

void SqliteConnection::scanRows(const QString &sql, const std::function<void(const SqliteStatement &row)> &onRow)
{
    SqliteStatement statement(m_db, sql);
    while (statement.step())
        onRow(statement);
}

SqlRows SqliteConnection::query(const QString &table, const QStringList &columns, const QString &where,
                                const QVariantList &whereArgs, const QString &orderBy, int limit)
{
    QStringList names;
    for (const QString &column : columns)
        names.append(checkedIdentifier(column));
    QString sql =
        QStringLiteral("SELECT %1 FROM %2")
            .arg(names.isEmpty() ? QStringLiteral("*") : names.join(QStringLiteral(", ")), checkedIdentifier(table));
    QVariantList args = whereArgs;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    if (limit >= 0) {
        sql += QStringLiteral(" LIMIT ?");
        args.append(limit);
    }
    return rawQuery(sql, args);
}

qint64 SqliteConnection::insert(const QString &table, const QVariantMap &values, OnConflict onConflict)
{
    QStringList names;
    QVariantList args;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        names.append(checkedIdentifier(it.key()));
        args.append(it.value());
    }
    const QString verb =
        onConflict == OnConflict::Ignore ? QStringLiteral("INSERT OR IGNORE") : QStringLiteral("INSERT");
    const QString sql =
        names.isEmpty()
            ? QStringLiteral("%1 INTO %2 DEFAULT VALUES").arg(verb, checkedIdentifier(table))
            : QStringLiteral("%1 INTO %2 (%3) VALUES (%4)")
                  .arg(verb, checkedIdentifier(table), names.join(QStringLiteral(", ")), placeholders(names.size()));
    return rawInsert(sql, args);
}

qint64 SqliteConnection::rawInsert(const QString &sql, const QVariantList &args)
{
    execute(sql, args);
    return changes() > 0 ? sqlite3_last_insert_rowid(m_db) : 0;
}

int SqliteConnection::update(const QString &table, const QVariantMap &values, const QString &where,
                             const QVariantList &whereArgs)
{
    if (values.isEmpty())
        return 0;
    QStringList assignments;
    QVariantList args;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        assignments.append(checkedIdentifier(it.key()) + QStringLiteral(" = ?"));
        args.append(it.value());
    }
    QString sql =
        QStringLiteral("UPDATE %1 SET %2").arg(checkedIdentifier(table), assignments.join(QStringLiteral(", ")));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return rawUpdate(sql, args + whereArgs);
}

int SqliteConnection::rawUpdate(const QString &sql, const QVariantList &args)
{
    execute(sql, args);
    return changes();
}

int SqliteConnection::remove(const QString &table, const QString &where, const QVariantList &whereArgs)
{
    QString sql = QStringLiteral("DELETE FROM %1").arg(checkedIdentifier(table));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return rawUpdate(sql, whereArgs);
}

std::unique_ptr<SqliteStatement> SqliteConnection::prepare(const QString &sql)
{
    return std::make_unique<SqliteStatement>(m_db, sql);
}

void SqliteConnection::inTransaction(const std::function<void()> &work)
{
    execute(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        work();
        execute(QStringLiteral("COMMIT"));
    } catch (...) {
        // Some failures (a full disk, an I/O error) make SQLite roll the
        // transaction back itself; only one still open is rolled back here,
        // and only the rollback's own failure is logged.
        if (!sqlite3_get_autocommit(m_db) && sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK)
            qCWarning(lcData).noquote() << "Rolling back a failed write failed:" << sqlite3_errmsg(m_db);
        throw;
    }
}

void SqliteConnection::inUnflushedTransaction(const std::function<void()> &work)
{
    // In write-ahead-log mode, NORMAL leaves the log unflushed at commit;
    // the next flushed commit or checkpoint takes these pages along.
    const SqlRows level = rawQuery(QStringLiteral("PRAGMA synchronous"));
    const int flushed = level.isEmpty() ? 2 : level.first().value(QStringLiteral("synchronous")).toInt();
    execute(QStringLiteral("PRAGMA synchronous = NORMAL"));
    // The level is a number read from SQLite itself.
    const auto restore = qScopeGuard([this, flushed] {
        sqlite3_exec(m_db, QByteArray("PRAGMA synchronous = " + QByteArray::number(flushed)).constData(), nullptr,
                     nullptr, nullptr);
    });
    inTransaction(work);
}

int SqliteConnection::userVersion()
{
    const SqlRows rows = rawQuery(QStringLiteral("PRAGMA user_version"));
    return rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("user_version")).toInt();
}

void SqliteConnection::setUserVersion(int version)
{
    // PRAGMA takes no bound parameters; version is an int of our own.
    execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

int SqliteConnection::changes() const
{
    return sqlite3_changes(m_db);
}
