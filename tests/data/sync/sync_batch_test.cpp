/*
 * Checks that peer rows for several tables are written as one batch, with a yes or no for each
 * row. A row goes in either as new or as the replacement of a version read earlier, and it may
 * bring along a conflict copy of the note it replaces. The fixture counts change hook calls, so
 * the tests can also show that such a batch leaves the store's revision and clock alone. Results
 * are nested: the outer list follows the tables, the inner one the rows of that table.
 */
#include "app/common/app_error.h"
#include "app/data/sync/peer_row_values.h"
#include "app/data/sync/sync_batch.h"
#include "tests/data/open_store_fixture.h"
#include "tests/data/synced_table_cases.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using DbTest::wait;

namespace {

using namespace SyncedTableCases;

SyncBatch::RowWrite newRow(QVariantMap row)
{
    return {std::move(row), std::nullopt, std::nullopt};
}

// The version is the one the caller read before; the write goes through only while the stored row
// still has it.
SyncBatch::RowWrite replacing(QVariantMap row, QVariant version)
{
    return {std::move(row), std::move(version), std::nullopt};
}

// The value that tells a table's versions apart.
QVariant versionOf(const Table &table, const QVariantMap &row)
{
    return row.value(table.mark ? u"hlc"_s : u"updated_at"_s);
}

QVariantMap note(const QString &uuid, const QString &title, const QString &hlc)
{
    return {{u"uuid"_s, uuid}, {u"kind"_s, u"doc"_s}, {u"title"_s, title}, {u"hlc"_s, hlc}};
}

class SyncBatchTest : public OpenStoreFixture {
protected:
    void SetUp() override
    {
        OpenStoreFixture::SetUp();
        db().setOnChange([this](int) { ++m_hookCalls; });
    }

    void TearDown() override
    {
        // The hook captures this fixture, so it is taken off before the fixture goes away.
        db().setOnChange({});
        OpenStoreFixture::TearDown();
    }

    QList<QList<bool>> write(const QString &table, QList<SyncBatch::RowWrite> writes)
    {
        return wait(SyncBatch::write(db(), {{table, std::move(writes)}}));
    }

    int count(const QString &table) { return rows(u"SELECT COUNT(*) AS n FROM "_s + table)[0][u"n"_s].toInt(); }

    int m_hookCalls = 0;
};

} // namespace

TEST_F(SyncBatchTest, EveryTableIsStoredAsItsSingleRowWriteStoresItAndOnlyOverTheVersionRead)
{
    const qint64 revision = db().revision().value();
    const QString clock = db().clock()->encode();
    QList<SyncBatch::TableWrites> batch;
    for (const Table &table : tables())
        batch.append({QString::fromLatin1(table.name), {newRow(table.row)}});
    // One row per table gives one inner list per table: five lists holding a single true.
    EXPECT_EQ(wait(SyncBatch::write(db(), batch)), QList<QList<bool>>(5, QList<bool>{true}));

    for (const Table &table : tables()) {
        SCOPED_TRACE(table.name);
        const QString name = QString::fromLatin1(table.name);
        const QString uuid = table.row.value(u"uuid"_s).toString();
        const std::optional<QVariantMap> stored = wait(table.byUuid(db(), uuid));
        EXPECT_EQ(rowText(stored), rowText(table.row));
        // The uuid asked for twice comes back once, and the unknown one is simply absent from the
        // result.
        const QHash<QString, QVariantMap> local = wait(SyncBatch::localRows(db(), name, {uuid, u"unknown"_s, uuid}));
        EXPECT_EQ(local.keys(), QList<QString>{uuid});
        QVariantMap read = local.value(uuid);
        // Local rows of notes carry an extra entry that is no column; take() removes it so that
        // the rest compares equal to the stored row.
        if (name == u"notes"_s) {
            ASSERT_TRUE(read.contains(SyncBatch::ownEditKey));
            EXPECT_FALSE(read.take(SyncBatch::ownEditKey).toBool()) << "a peer's row is no edit of this device";
        }
        EXPECT_EQ(rowText(read), rowText(stored));

        // A uuid that is no longer new, and a version that is no longer
        // there, write nothing.
        const QVariantMap second = with(table.row, table.changed);
        EXPECT_EQ(write(name, {newRow(second), replacing(second, versionOf(table, second))}),
                  (QList<QList<bool>>{{false, false}}));
        EXPECT_EQ(rowText(wait(table.byUuid(db(), uuid))), rowText(table.row));

        // The stored row still has the version of table.row, because both writes above were
        // refused.
        EXPECT_EQ(write(name, {replacing(second, versionOf(table, table.row))}), (QList<QList<bool>>{{true}}));
        EXPECT_EQ(rowText(wait(table.byUuid(db(), uuid))), rowText(second));
    }
    EXPECT_EQ(db().revision().value(), revision);
    EXPECT_EQ(db().clock()->encode(), clock);
    EXPECT_EQ(m_hookCalls, 0);
}

TEST_F(SyncBatchTest, ABatchIsStoredWholeOrNotAtAll)
{
    const QVariantMap kept = note(u"n-0"_s, u"Kept"_s, u"10-0000-me"_s);
    write(SyncNames::notesTable, {newRow(kept)});
    const QVariantMap local = *wait(SyncRows::rowByUuid(db(), u"n-0"_s));
    const QVariantMap space = {{u"uuid"_s, u"p-1"_s}, {u"name"_s, u"Space"_s}, {u"hlc"_s, u"20-0000-peer"_s}};

    struct Case {
        const char *what;
        QString trigger; // run before the batch
        QVariantMap last;
    };
    // One failure comes from the row's own value, a number as title; the other comes from SQLite
    // while the insert runs.
    const std::vector<Case> cases = {
        {"a malformed row", {}, with(note(u"n-b"_s, u"B"_s, u"20-0000-peer"_s), {{u"title"_s, n(5)}})},
        {"a failing insert",
         u"CREATE TEMP TRIGGER refuse BEFORE INSERT ON notes WHEN NEW.uuid = 'n-b' "
         u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s,
         note(u"n-b"_s, u"B"_s, u"20-0000-peer"_s)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.trigger.isEmpty())
            execute(c.trigger);
        SyncBatch::RowWrite replaced = replacing(note(u"n-0"_s, u"Theirs"_s, u"20-0000-peer"_s), local[u"hlc"_s]);
        replaced.conflictCopy = SyncRows::conflictCopy(db(), local);
        // The bad row comes last, after a project, a replaced note with its copy and a new note,
        // so nothing listed ahead of it may remain.
        const QList<SyncBatch::TableWrites> batch = {
            {SyncNames::projectsTable, {newRow(space)}},
            {SyncNames::notesTable, {replaced, newRow(note(u"n-a"_s, u"A"_s, u"20-0000-peer"_s)), newRow(c.last)}},
        };
        EXPECT_THROW(wait(SyncBatch::write(db(), batch)), AppError);
        EXPECT_EQ(rowText(wait(SyncRows::rowByUuid(db(), u"n-0"_s))), rowText(local));
        EXPECT_EQ(count(SyncNames::notesTable), 1);
        EXPECT_EQ(count(SyncNames::projectsTable), 0);
        EXPECT_EQ(rows(u"PRAGMA integrity_check"_s)[0][u"integrity_check"_s], u"ok"_s);
    }
    // With the trigger gone the same row is stored, so it was the trigger that refused it, and the
    // failed batches left the store usable.
    execute(u"DROP TRIGGER refuse"_s);
    EXPECT_EQ(write(SyncNames::notesTable, {newRow(note(u"n-b"_s, u"B"_s, u"20-0000-peer"_s))}),
              (QList<QList<bool>>{{true}}));
}

TEST_F(SyncBatchTest, AConflictCopyIsStoredOnlyWithTheRowThatReplacesIt)
{
    write(SyncNames::notesTable, {newRow(with(note(u"n-0"_s, u"Mine"_s, u"10-0000-me"_s), {{u"tags"_s, QStringList{u"t"_s}}}))});
    const QVariantMap local = *wait(SyncRows::rowByUuid(db(), u"n-0"_s));
    const QVariantMap theirs = note(u"n-0"_s, u"Theirs"_s, u"30-0000-peer"_s);

    // The stale version goes first: 9-0000-me does not match the stored 10-0000-me, so neither row
    // nor copy is written and the count stays 1. The current one then replaces the note and adds
    // the copy, giving 2. Reversed, the copy would already be counted when the stale write is
    // checked.
    for (const QVariant &version : {QVariant(u"9-0000-me"_s), local[u"hlc"_s]}) {
        SyncBatch::RowWrite write = replacing(theirs, version);
        write.conflictCopy = SyncRows::conflictCopy(db(), local);
        const bool current = version == local[u"hlc"_s];
        EXPECT_EQ(this->write(SyncNames::notesTable, {write}), (QList<QList<bool>>{{current}}));
        EXPECT_EQ(count(SyncNames::notesTable), current ? 2 : 1);
    }
    // The copy has a uuid of its own, so it is found as the note that is not n-0; the join shows
    // that its tag came along.
    const SqlRows copies = rows(u"SELECT n.title, t.name FROM notes n JOIN note_tags t ON t.note_id = n.id "
                                u"WHERE n.uuid <> 'n-0'"_s);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(copies[0][u"title"_s].toString().startsWith(u"Mine"_s));
    EXPECT_EQ(copies[0][u"name"_s], u"t"_s);
}
