#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtGlobal>

struct sqlite3;
struct sqlite3_stmt;

// One row of a result: column name -> value. SQL NULL is a null QVariant,
// INTEGER a qint64, REAL a double, TEXT a QString and BLOB a QByteArray.
using SqlRow = QVariantMap;
using SqlRows = QList<SqlRow>;

// A prepared statement, finalised when destroyed. It is used on the thread
// of its connection and must not outlive it. Every failure throws AppError.
class SqliteStatement {
public:
    // Prepares exactly one statement; trailing SQL after it is refused.
    SqliteStatement(sqlite3 *db, const QString &sql);
    ~SqliteStatement();
    Q_DISABLE_COPY_MOVE(SqliteStatement)

    // Binds args to the "?" placeholders in order. Accepts null, bool,
    // integers, doubles, QString and QByteArray; any other type is refused
    // rather than guessed.
    void bind(const QVariantList &args);
    // Runs one step: true when a row is ready, false when the statement is
    // done.
    bool step();
    // Makes the statement ready to be bound and run again, keeping it
    // prepared: for one statement run over many rows.
    void reset();
    // The current row.
    SqlRow row() const;
    // The current row into row, reusing the entries it already holds: a map
    // refilled row after row allocates its keys only once.
    void readRow(SqlRow &row) const;
    // Steps to the end and returns every row.
    SqlRows readAll();

    // One column of the current row as SQLite holds it, with no conversion:
    // for scans that look at a few values of many rows. A text's bytes are
    // valid until the next step.
    bool isText(int column) const;
    qint64 integer(int column) const;
    QByteArrayView utf8(int column) const;

private:
    [[noreturn]] void fail(int code) const;

    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
    QString m_sql;
    // Column names of the result, read once and shared by every row.
    mutable QStringList m_columnNames;
};
