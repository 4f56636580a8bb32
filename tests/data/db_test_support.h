#pragma once

#include "app/data/store/sqlite_connection.h"
#include "tests/support/coro_wait.h"

#include <QString>

// Helpers shared by the database tests.
namespace DbTest {

using TestCoro::wait;

// Rows of sql on the file at path, read through a connection of the test's
// own that leaves the file's version alone.
inline SqlRows readFile(const QString &path, const QString &sql, const QVariantList &args = {})
{
    SqliteConnection db;
    db.openFile(path);
    return db.rawQuery(sql, args);
}

inline int storedVersion(const QString &path)
{
    SqliteConnection db;
    db.openFile(path);
    return db.userVersion();
}

} // namespace DbTest
