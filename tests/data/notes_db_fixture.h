#pragma once

#include "app/common/clock.h"
#include "app/common/fake_clock.h"
#include "app/data/store/notes_db.h"
#include "tests/data/db_test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A fresh NotesDb for every test, rooted in a temporary folder, with time
// standing still at nowMs until the test moves it.
class NotesDbFixture : public testing::Test {
protected:
    static constexpr qint64 nowMs = 2000;

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        NotesDb::resetInstanceForTesting();
        Clock::setInstance(&m_clock);
    }

    void TearDown() override
    {
        NotesDb::resetInstanceForTesting();
        Clock::setInstance(nullptr);
    }

    QString root() const { return m_dir.path(); }
    QString dbPath() const { return m_dir.filePath(QStringLiteral("tessaline.db")); }

    NotesDb &openDb()
    {
        DbTest::wait(NotesDb::instance().open(root()));
        return NotesDb::instance();
    }

    // Closes the store (as a process exit would) so the file can be
    // inspected or changed, then opens it again as a new start would.
    NotesDb &reopenDb()
    {
        NotesDb::resetInstanceForTesting();
        return openDb();
    }

    // Statements on the file while no store holds it.
    void onFile(const QStringList &statements)
    {
        SqliteConnection db;
        db.openFile(dbPath());
        for (const QString &sql : statements)
            db.execute(sql);
    }

    FakeClock m_clock{nowMs};
    QTemporaryDir m_dir;
};
