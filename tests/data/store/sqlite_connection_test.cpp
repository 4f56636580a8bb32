/*
 * Runs SqliteConnection against a real file in a temporary folder, and DatabaseWorker on its own
 * thread. The fixture opens the file at version 1 with one empty table, and each test then drives
 * that connection. Where the point is what reached the disk, the file is read back by path through
 * the DbTest helpers or opened by a second connection. The worker test does not use the fixture
 * and leaves its database unopened.
 */
#include "app/common/app_error.h"
#include "app/data/store/database_worker.h"
#include "app/data/store/sqlite_connection.h"
#include "tests/data/db_test_support.h"

#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class SqliteConnectionTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The file is new in each test, so the create callback runs and no upgrade callback is
        // needed.
        m_db.open(path(), 1,
                  [](SqliteConnection &db) {
                      db.execute(u"CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT UNIQUE, "
                                 "amount REAL, data BLOB)"_s);
                  },
                  {});
    }

    QString path() const { return m_dir.filePath(u"test.db"_s); }

    // Declared before the connection: members are destroyed in reverse order, so the database
    // closes before its folder is removed.
    QTemporaryDir m_dir;
    SqliteConnection m_db;
};

TEST_F(SqliteConnectionTest, ValuesTravelBoundAndComeBackWithTheirTypes)
{
    // Pasted into the statement text, the quote would end the literal and the rest would drop the
    // table. Bound, it is just a name.
    const QString hostile = u"x'); DROP TABLE items; --"_s;
    QVariantMap values;
    values.insert(u"name"_s, hostile);
    values.insert(u"amount"_s, 2.5);
    // The length is given because the first byte is zero; without it the array would end there and
    // be empty.
    values.insert(u"data"_s, QByteArray("\0\x01", 2));
    const qint64 id = m_db.insert(u"items"_s, values);
    EXPECT_EQ(id, 1);
    // This id is 2^53 + 1, which a double cannot hold: a detour through one would give back
    // 9007199254740992.
    m_db.rawInsert(u"INSERT INTO items(id, name) VALUES (?, ?)"_s, {Q_INT64_C(9007199254740993), u"雪 😀"_s});

    const SqlRows rows = m_db.query(u"items"_s, {}, u"name = ? OR id > ?"_s, {hostile, 2}, u"id ASC"_s);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][u"name"_s], hostile);
    EXPECT_EQ(rows[0][u"amount"_s].typeId(), QMetaType::Double);
    EXPECT_EQ(rows[0][u"data"_s].toByteArray(), QByteArray("\0\x01", 2));
    EXPECT_EQ(rows[1][u"id"_s].toLongLong(), Q_INT64_C(9007199254740993));
    EXPECT_EQ(rows[1][u"name"_s].toString(), u"雪 😀"_s);
    EXPECT_TRUE(rows[1][u"amount"_s].isNull());
}

TEST_F(SqliteConnectionTest, InsertOrIgnoreUpdateAndRemoveReportWhatChanged)
{
    QVariantMap row;
    row.insert(u"name"_s, u"a"_s);
    EXPECT_EQ(m_db.insert(u"items"_s, row), 1);
    EXPECT_EQ(m_db.insert(u"items"_s, row, OnConflict::Ignore), 0);
    EXPECT_THROW(m_db.insert(u"items"_s, row), AppError);
    row.insert(u"name"_s, u"b"_s);
    // The ignored and the failed insert used up no id: SQLite takes the largest id plus one, so
    // the second stored row gets 2.
    EXPECT_EQ(m_db.insert(u"items"_s, row, OnConflict::Ignore), 2);

    QVariantMap change;
    change.insert(u"amount"_s, 1);
    EXPECT_EQ(m_db.update(u"items"_s, change), 2);
    EXPECT_EQ(m_db.update(u"items"_s, change, u"name = ?"_s, {u"none"_s}), 0);
    EXPECT_EQ(m_db.rawUpdate(u"UPDATE items SET amount = amount + 1 WHERE name = ?"_s, {u"a"_s}), 1);
    EXPECT_EQ(m_db.remove(u"items"_s, u"name = ?"_s, {u"b"_s}), 1);

    const SqlRows left = m_db.query(u"items"_s, {u"name"_s, u"amount"_s}, {}, {}, {}, 5);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0][u"amount"_s].toInt(), 2);
    // The keys come back sorted, not in the order the columns were asked for.
    EXPECT_EQ(left[0].keys(), (QStringList{u"amount"_s, u"name"_s}));
}

TEST_F(SqliteConnectionTest, RefusesNamesAndStatementsThatAreNotPlain)
{
    QVariantMap bad;
    // A column name cannot be bound like a value, so it ends up in the statement text and has to
    // be refused there.
    bad.insert(u"name) VALUES ('x'); DROP TABLE items; --"_s, 1);
    EXPECT_THROW(m_db.insert(u"items"_s, bad), AppError);
    EXPECT_THROW(m_db.query(u"items; DROP TABLE items"_s), AppError);
    EXPECT_THROW(m_db.execute(u"DELETE FROM items; DROP TABLE items"_s), AppError);
    EXPECT_THROW(m_db.execute(u"SELECT ?"_s, {QVariant::fromValue(QStringList{u"x"_s})}), AppError);
    EXPECT_THROW(m_db.execute(u"SELECT ?"_s), AppError); // a placeholder without a value
    EXPECT_EQ(m_db.query(u"sqlite_master"_s, {u"name"_s}, u"name = 'items'"_s).size(), 1);
}

TEST_F(SqliteConnectionTest, OpensInWalModeAndRecordsTheVersion)
{
    EXPECT_EQ(m_db.rawQuery(u"PRAGMA journal_mode"_s).first().first().toString(), u"wal"_s);
    EXPECT_EQ(m_db.userVersion(), 1);

    int seenOld = -1;
    SqliteConnection again;
    // Opens the same file while the fixture's connection still has it. The stored version 1 is
    // below 3, so the upgrade callback runs with 1 and 3 is recorded. The initial -1 would show
    // that the callback was not called.
    again.open(
        path(), 3, [](SqliteConnection &) { FAIL() << "create on an existing file"; },
        [&](SqliteConnection &, int oldVersion) { seenOld = oldVersion; });
    EXPECT_EQ(seenOld, 1);
    EXPECT_EQ(again.userVersion(), 3);
}

// Its writes land, or none does, like any transaction's; the commits after
// it wait for the disk again, whether it succeeded or failed.
TEST_F(SqliteConnectionTest, AnUnflushedTransactionLeavesTheCommitsAfterItFlushed)
{
    // SQLite keeps this setting per connection, so it must be read through m_db. A lower number
    // means fewer waits for the disk.
    const auto level = [this] { return m_db.rawQuery(u"PRAGMA synchronous"_s).first().first().toInt(); };
    const int flushed = level();
    m_db.inUnflushedTransaction([&] {
        EXPECT_LT(level(), flushed);
        m_db.execute(u"INSERT INTO items(name) VALUES ('kept')"_s);
    });
    EXPECT_EQ(level(), flushed);
    EXPECT_THROW(m_db.inUnflushedTransaction([&] {
        m_db.execute(u"INSERT INTO items(name) VALUES ('dropped')"_s);
        throw AppError(u"boom"_s);
    }),
                 AppError);
    EXPECT_EQ(level(), flushed);
    EXPECT_EQ(DbTest::readFile(path(), u"SELECT name FROM items"_s).size(), 1);
}

TEST_F(SqliteConnectionTest, AFailingCreateOrUpgradeLeavesNothingBehind)
{
    const QString fresh = m_dir.filePath(u"fresh.db"_s);
    SqliteConnection db;
    EXPECT_THROW(db.open(fresh, 4,
                         [](SqliteConnection &c) {
                             c.execute(u"CREATE TABLE half(x)"_s);
                             throw AppError(u"boom"_s);
                         },
                         {}),
                 AppError);
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(DbTest::storedVersion(fresh), 0);
    EXPECT_TRUE(DbTest::readFile(fresh, u"SELECT name FROM sqlite_master"_s).isEmpty());

    m_db.close();
    // The DROP succeeds and the ALTER then fails, so the table and version 1 survive only if both
    // steps share one transaction that is rolled back.
    EXPECT_THROW(db.open(path(), 2, {},
                         [](SqliteConnection &c, int) {
                             c.execute(u"DROP TABLE items"_s);
                             c.execute(u"ALTER TABLE missing ADD COLUMN y TEXT"_s);
                         }),
                 AppError);
    EXPECT_EQ(DbTest::storedVersion(path()), 1);
    EXPECT_EQ(DbTest::readFile(path(), u"SELECT name FROM sqlite_master WHERE name = 'items'"_s).size(), 1);
}

TEST(DatabaseWorker, RunsJobsInOrderOnItsOwnThreadAndRethrowsFailures)
{
    DatabaseWorker worker;
    QThread *const uiThread = QThread::currentThread();
    std::vector<int> order;
    std::vector<QCoro::Task<int>> tasks;
    for (int i = 0; i < 5; ++i) {
        // The vector has no lock: the test reads it after all five tasks have been awaited.
        tasks.push_back(worker.run([i, uiThread, &order](SqliteConnection &) {
            if (QThread::currentThread() == uiThread)
                throw AppError(u"ran on the UI thread"_s);
            order.push_back(i);
            return i * 10;
        }));
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(DbTest::wait(std::move(tasks[i])), i * 10);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));

    // The database was not opened, so the job fails on the worker's thread and the error has to
    // surface here, in the waiting one. A catch block is used because the message is checked too.
    try {
        DbTest::wait(worker.run([](SqliteConnection &db) { db.execute(u"SELECT * FROM nowhere"_s); }));
        FAIL() << "no exception";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(u"not open"_s)) << error.what();
    }
}

} // namespace
