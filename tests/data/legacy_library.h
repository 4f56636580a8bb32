#pragma once

#include "app/data/store/notes_db.h"
#include "tests/data/db_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace LegacyLibrary {

// The notes makeWithRowsInItsLog leaves in the log, by text.
inline QStringList loggedTexts()
{
    return {QStringLiteral("also logged"), QStringLiteral("in the log")};
}

// Writes into folder, under the legacy name "pembry.db", copies of a library
// whose last notes live only in its write-ahead log, as a crash leaves it:
// the main file, its log and its shared memory. Uses the NotesDb instance
// and drops it again.
inline void makeWithRowsInItsLog(const QString &folder)
{
    QTemporaryDir source;
    const QString sourceDb = source.filePath(QStringLiteral("tessaline.db"));
    DbTest::wait(NotesDb::instance().open(source.path()));
    NotesDb::resetInstanceForTesting();
    SqliteConnection writer;
    writer.openFile(sourceDb);
    writer.execute(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    writer.execute(QStringLiteral("INSERT INTO notes(uuid, text, created_at, updated_at) VALUES "
                                  "('u1', 'in the log', 5, 5), ('u2', 'also logged', 6, 6)"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString legacy = QDir(folder).filePath(QStringLiteral("pembry.db"));
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        ASSERT_TRUE(QFile::copy(sourceDb + suffix, legacy + suffix));
    QFile main(legacy);
    ASSERT_TRUE(main.open(QIODevice::ReadOnly));
    ASSERT_FALSE(main.readAll().contains("in the log")) << "the notes must live only in the log";
}

} // namespace LegacyLibrary
