/*
 * Drives the notes store against real SQLite files and checks both what it answers in memory and
 * what it leaves on disk. The usual path is to open the singleton, drop it with
 * resetInstanceForTesting, read or edit the file directly, and open it again to see what the next
 * start makes of it. Dropping the instance is a clean close that also writes a clock mark into the
 * meta table, so the order of these steps affects the results. Time comes from a clock the tests
 * advance by hand, which gives stamps and timer delays exact expected values.
 */
#include "app/common/app_error.h"
#include "app/data/store/ids.h"
#include "tests/data/legacy_library.h"
#include "tests/data/notes_db_fixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Each column as PRAGMA table_info reports it: name|type|notnull|default|pk.
struct ExpectedTable {
    // Both the list of tables and the columns within a table are compared in order, so a moved
    // column fails just as a missing one does.
    QString name;
    QStringList columns;
};

// The order has to match the rowid order of sqlite_master, so a new table belongs at the place
// where the store creates it. Defaults are SQL text and keep their quotes, as in
// kind|TEXT|1|'memo'|0. The last number is the column's place in the primary key, 0 for none:
// note_tags has 1 and 2 because its key spans two columns. A blank type, as in the search tables,
// means the column was declared without one.
const std::vector<ExpectedTable> &expectedTables()
{
    static const std::vector<ExpectedTable> tables = {
        {u"notes"_s,
         {u"id|INTEGER|0||1"_s,
          u"uuid|TEXT|1||0"_s,
          u"kind|TEXT|1|'memo'|0"_s,
          u"doc_format|TEXT|1|'markdown'|0"_s,
          u"memo_status|TEXT|1|'active'|0"_s,
          u"title|TEXT|1|''|0"_s,
          u"excerpt|TEXT|1|''|0"_s,
          u"text|TEXT|1||0"_s,
          u"doc|TEXT|0||0"_s,
          u"content|TEXT|0||0"_s,
          u"content_hash|TEXT|0||0"_s,
          u"created_at|INTEGER|1||0"_s,
          u"updated_at|INTEGER|1||0"_s,
          u"hlc|TEXT|1|''|0"_s,
          u"rev|INTEGER|1|0|0"_s,
          u"pinned|INTEGER|1|0|0"_s,
          u"audio|TEXT|0||0"_s,
          u"duration_ms|INTEGER|1|0|0"_s,
          u"deleted_at|INTEGER|0||0"_s,
          u"sync_hlc|TEXT|0||0"_s,
          u"project_uuid|TEXT|0||0"_s,
          u"source_path|TEXT|0||0"_s}},
        {u"projects"_s,
         {u"id|INTEGER|0||1"_s, u"uuid|TEXT|1||0"_s, u"name|TEXT|1||0"_s, u"parent_uuid|TEXT|0||0"_s,
          u"brief|TEXT|1|''|0"_s, u"status|TEXT|1|'active'|0"_s, u"main_doc_uuid|TEXT|0||0"_s,
          u"workspace_path|TEXT|0||0"_s, u"created_at|INTEGER|1||0"_s, u"updated_at|INTEGER|1||0"_s,
          u"hlc|TEXT|1|''|0"_s, u"rev|INTEGER|1|0|0"_s, u"deleted_at|INTEGER|0||0"_s, u"sync_hlc|TEXT|0||0"_s}},
        {u"note_tags"_s, {u"note_id|INTEGER|1||1"_s, u"name|TEXT|1||2"_s}},
        {u"meta"_s, {u"key|TEXT|0||1"_s, u"value|TEXT|1||0"_s}},
        {u"peers"_s,
         {u"peer_id|TEXT|0||1"_s, u"name|TEXT|1|''|0"_s, u"secret|TEXT|1||0"_s, u"trusted_at|INTEGER|1||0"_s,
          u"last_sync_at|INTEGER|0||0"_s, u"last_host|TEXT|0||0"_s, u"removed_at|INTEGER|0||0"_s}},
        {u"annotations"_s,
         {u"uuid|TEXT|0||1"_s, u"note_uuid|TEXT|1||0"_s, u"quote|TEXT|1||0"_s, u"prefix|TEXT|1|''|0"_s,
          u"suffix|TEXT|1|''|0"_s, u"color|TEXT|1|'amber'|0"_s, u"comment|TEXT|1|''|0"_s, u"created_at|INTEGER|1||0"_s,
          u"updated_at|INTEGER|1||0"_s, u"deleted_at|INTEGER|0||0"_s}},
        {u"proposals"_s,
         {u"uuid|TEXT|0||1"_s, u"project_uuid|TEXT|0||0"_s, u"target_note_uuid|TEXT|0||0"_s, u"kind|TEXT|1|'doc'|0"_s,
          u"title|TEXT|1|''|0"_s, u"summary|TEXT|1|''|0"_s, u"proposed_content|TEXT|1||0"_s,
          u"source_agent|TEXT|1|''|0"_s, u"set_as_main|INTEGER|1|0|0"_s, u"status|TEXT|1|'pending'|0"_s,
          u"created_at|INTEGER|1||0"_s, u"resolved_at|INTEGER|0||0"_s}},
        {u"note_snapshots"_s,
         {u"id|INTEGER|0||1"_s, u"note_uuid|TEXT|1||0"_s, u"kind|TEXT|1||0"_s, u"title|TEXT|1||0"_s,
          u"content|TEXT|1||0"_s, u"reason|TEXT|1|''|0"_s, u"created_at|INTEGER|1||0"_s}},
        {u"memory_scenes"_s,
         {u"id|INTEGER|0||1"_s, u"uuid|TEXT|1||0"_s, u"name|TEXT|1||0"_s, u"slug|TEXT|1||0"_s,
          u"category|TEXT|1|'custom'|0"_s, u"icon|TEXT|1|'auto_awesome'|0"_s, u"summary|TEXT|1|''|0"_s,
          u"mbti|TEXT|0||0"_s, u"sort_order|INTEGER|1|100|0"_s, u"created_at|INTEGER|1||0"_s,
          u"updated_at|INTEGER|1||0"_s, u"hlc|TEXT|1|''|0"_s, u"rev|INTEGER|1|0|0"_s, u"deleted_at|INTEGER|0||0"_s,
          u"sync_hlc|TEXT|0||0"_s}},
        {u"memory_items"_s,
         {u"id|INTEGER|0||1"_s, u"uuid|TEXT|1||0"_s, u"scene_uuid|TEXT|1||0"_s, u"kind|TEXT|1|'knowledge'|0"_s,
          u"title|TEXT|1||0"_s, u"content|TEXT|1|''|0"_s, u"rationale|TEXT|1|''|0"_s, u"source|TEXT|1|'user'|0"_s,
          u"source_note_uuid|TEXT|0||0"_s, u"status|TEXT|1|'active'|0"_s, u"superseded_by|TEXT|0||0"_s,
          u"pinned|INTEGER|1|0|0"_s, u"created_at|INTEGER|1||0"_s, u"updated_at|INTEGER|1||0"_s, u"hlc|TEXT|1|''|0"_s,
          u"rev|INTEGER|1|0|0"_s, u"deleted_at|INTEGER|0||0"_s, u"sync_hlc|TEXT|0||0"_s}},
        // Made on every open, after the versioned shape.
        {u"note_lineage"_s,
         {u"uuid|TEXT|0||1"_s, u"hlc|TEXT|1||0"_s, u"base|TEXT|0||0"_s, u"own_edit|INTEGER|1|0|0"_s}},
        {u"linked_doc_marks"_s, {u"note_uuid|TEXT|0||1"_s, u"path|TEXT|1||0"_s, u"text_hash|TEXT|1||0"_s}},
        {u"sync_fingerprints"_s,
         {u"tbl|TEXT|1||1"_s, u"id|INTEGER|1||2"_s, u"uuid|TEXT|1||0"_s, u"v||1||0"_s, u"h|TEXT|1||0"_s}},
        // The search index, the tables SQLite keeps it in, and how far it
        // has been filled.
        {u"search_index_mark"_s, {u"through|INTEGER|1||0"_s}},
        {u"notes_fts"_s, {u"text||0||0"_s, u"title||0||0"_s, u"content||0||0"_s}},
        {u"notes_fts_data"_s, {u"id|INTEGER|0||1"_s, u"block|BLOB|0||0"_s}},
        {u"notes_fts_idx"_s, {u"segid||1||1"_s, u"term||1||2"_s, u"pgno||0||0"_s}},
        {u"notes_fts_config"_s, {u"k||1||1"_s, u"v||0||0"_s}},
    };
    return tables;
}

// As SQLite stores them: it drops "IF NOT EXISTS" from the text it keeps.
const QStringList expectedIndexes = {
    u"CREATE UNIQUE INDEX idx_notes_uuid ON notes(uuid)"_s,
    u"CREATE INDEX idx_notes_created ON notes(created_at DESC)"_s,
    u"CREATE INDEX idx_notes_live ON notes(deleted_at, created_at DESC)"_s,
    u"CREATE INDEX idx_notes_project ON notes(project_uuid, deleted_at, created_at DESC)"_s,
    u"CREATE UNIQUE INDEX idx_projects_uuid ON projects(uuid)"_s,
    u"CREATE INDEX idx_projects_live ON projects(deleted_at, status, updated_at DESC)"_s,
    u"CREATE INDEX idx_projects_parent ON projects(parent_uuid)"_s,
    u"CREATE INDEX idx_tags_name ON note_tags(name)"_s,
    u"CREATE INDEX idx_annotations_note ON annotations(note_uuid, deleted_at, created_at ASC)"_s,
    u"CREATE INDEX idx_proposals_pending ON proposals(status, project_uuid, created_at DESC)"_s,
    u"CREATE INDEX idx_snapshots_note ON note_snapshots(note_uuid, created_at DESC)"_s,
    u"CREATE UNIQUE INDEX idx_memory_scenes_uuid ON memory_scenes(uuid)"_s,
    u"CREATE INDEX idx_memory_scenes_live ON memory_scenes(deleted_at, sort_order ASC, updated_at DESC)"_s,
    u"CREATE UNIQUE INDEX idx_memory_items_uuid ON memory_items(uuid)"_s,
    u"CREATE INDEX idx_memory_items_scene ON memory_items(scene_uuid, deleted_at, status, pinned DESC, updated_at DESC)"_s, // Made on every open, after the versioned shape.
    u"CREATE UNIQUE INDEX sync_fingerprints_uuid ON sync_fingerprints(tbl, uuid)"_s,
    u"CREATE INDEX idx_notes_clock ON notes(updated_at, hlc)"_s,
    u"CREATE INDEX idx_notes_kinds ON notes(deleted_at, kind, project_uuid)"_s,
    u"CREATE INDEX idx_notes_pinned ON notes(deleted_at, pinned DESC, created_at DESC)"_s,
    u"CREATE INDEX idx_notes_media ON notes(deleted_at) WHERE (length(audio) > 0 OR instr(doc, '\"i\"') > 0 OR "
    "instr(doc, '\"r\"') > 0 OR instr(content, '![') > 0)"_s,
    // The notes too large for the search index.
    u"CREATE INDEX notes_fts_outside ON notes(id) WHERE (ifnull(length(CAST(text AS BLOB)), 0) + "
    "ifnull(length(CAST(title AS BLOB)), 0) + ifnull(length(CAST(content AS BLOB)), 0)) > 262144"_s,
};

// Reads the columns straight from the file, one string per column in table order. A table that
// does not exist gives no rows and so an empty list, which then fails the comparison instead of
// raising an error.
QStringList columnsOf(const QString &path, const QString &table)
{
    QStringList columns;
    for (const SqlRow &row : DbTest::readFile(path, u"PRAGMA table_info(%1)"_s.arg(table))) {
        // All five values go into one arg call, which fills the places in a single pass; chained
        // calls would treat a percent sign inside a default as another place to fill. A NULL
        // default turns into an empty string, hence the double bar in uuid|TEXT|1||0.
        columns << u"%1|%2|%3|%4|%5"_s.arg(row[u"name"_s].toString(), row[u"type"_s].toString(),
                                           row[u"notnull"_s].toString(), row[u"dflt_value"_s].toString(),
                                           row[u"pk"_s].toString());
    }
    return columns;
}

// Keeps the order of the rows, so a caller that compares lists needs an ORDER BY in its query.
// NULL and an empty text look the same in the result.
QStringList column(const SqlRows &rows, const QString &name)
{
    QStringList values;
    for (const SqlRow &row : rows)
        values << row[name].toString();
    return values;
}

// Everything SQLite knows of the file's tables and indexes.
QStringList schemaDump(const QString &path)
{
    // Indexes that SQLite makes by itself for keys have no stored statement and appear here as
    // empty strings, so two dumps still differ when one of those comes or goes.
    return column(DbTest::readFile(path, u"SELECT sql FROM sqlite_master ORDER BY rowid"_s), u"sql"_s);
}

using NotesDbTest = NotesDbFixture;

// Compares a new file with the lists above in both directions: the columns of each expected table,
// then the full set of names, so an extra table fails as well as a missing one.
TEST_F(NotesDbTest, ANewFileHasEveryTableColumnAndIndexInOrder)
{
    openDb();
    NotesDb::resetInstanceForTesting();

    EXPECT_EQ(DbTest::storedVersion(dbPath()), 15);
    QStringList names;
    for (const ExpectedTable &table : expectedTables()) {
        names << table.name;
        EXPECT_EQ(columnsOf(dbPath(), table.name), table.columns) << table.name.toStdString();
    }
    // Leaves out SQLite's own bookkeeping tables, whose names start with sqlite_. The tables
    // behind the search index are ordinary entries here and have to be listed.
    EXPECT_EQ(column(DbTest::readFile(dbPath(), u"SELECT name FROM sqlite_master WHERE type = 'table' "
                                                "AND name NOT LIKE 'sqlite_%' ORDER BY rowid"_s),
                     u"name"_s),
              names);
    // The NULL filter drops the automatic indexes behind primary keys and unique constraints,
    // which have no statement to compare.
    EXPECT_EQ(column(DbTest::readFile(dbPath(), u"SELECT sql FROM sqlite_master WHERE type = 'index' "
                                                "AND sql IS NOT NULL ORDER BY rowid"_s),
                     u"sql"_s),
              expectedIndexes);
    // Opening also prepares the folder for recordings beside the database, not just the file.
    EXPECT_TRUE(QFileInfo(QDir(root()).filePath(u"audio"_s)).isDir());
}

TEST_F(NotesDbTest, ANewFileHoldsTheThreeDefaultScenes)
{
    openDb();
    // Ordering by id gives the rows in the order they were inserted, which is the order of the
    // list below.
    const SqlRows scenes = DbTest::wait(NotesDb::instance().run(
        [](SqliteConnection &db) { return db.rawQuery(u"SELECT * FROM memory_scenes ORDER BY id"_s); }));
    struct Scene {
        QString slug, name, icon;
        int sortOrder;
        QString summary;
    };
    const std::vector<Scene> expected = {
        {u"profile"_s, u"个人底色"_s, u"person"_s, 10, u"我的基本背景、长期关注点、沟通偏好与通用工作原则。"_s},
        {u"reading"_s, u"阅读"_s, u"menu_book"_s, 20, u"我阅读论文、书籍和文章时的关注重点、笔记框架与消化习惯。"_s},
        {u"writing"_s, u"写作"_s, u"edit_note"_s, 30, u"我的表达风格、受众视角、行文结构偏好与典型范文样本。"_s},
    };
    // An assertion that stops the test, because the loop indexes scenes by the expected count.
    ASSERT_EQ(scenes.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const SqlRow &row = scenes[qsizetype(i)];
        const Scene &scene = expected[i];
        // The uuid depends on the slug alone, so two libraries created separately hold the same
        // scene under the same id.
        EXPECT_EQ(row[u"uuid"_s].toString(), deterministicUuid(u"tessaline:memory_scene:"_s + scene.slug));
        EXPECT_EQ(row[u"slug"_s].toString(), scene.slug);
        EXPECT_EQ(row[u"name"_s].toString(), scene.name);
        EXPECT_EQ(row[u"icon"_s].toString(), scene.icon);
        EXPECT_EQ(row[u"sort_order"_s].toInt(), scene.sortOrder);
        EXPECT_EQ(row[u"summary"_s].toString(), scene.summary);
        EXPECT_EQ(row[u"category"_s].toString(), u"general"_s);
        // The times and the clock are fixed at 1 instead of the current time, so these rows do not
        // differ from one new file to another, and a stamp taken at a later time ranks above them.
        EXPECT_EQ(row[u"created_at"_s].toLongLong(), 1);
        EXPECT_EQ(row[u"updated_at"_s].toLongLong(), 1);
        EXPECT_EQ(row[u"hlc"_s].toString(), u"1-0000-seed"_s);
        EXPECT_EQ(row[u"rev"_s].toInt(), 1);
        EXPECT_TRUE(row[u"mbti"_s].isNull());
        EXPECT_TRUE(row[u"deleted_at"_s].isNull());
        EXPECT_TRUE(row[u"sync_hlc"_s].isNull());
    }
    // The check in the loop calls the same function that could have changed. This literal ties the
    // result to a known value: a different derivation would fail here even if both sides of the
    // loop agreed.
    EXPECT_EQ(scenes[0][u"uuid"_s].toString(), u"cfa7a66a-5eb4-560e-90dc-a7e2872d8d4a"_s);
}

TEST_F(NotesDbTest, TheDeviceIdIsMadeOnceAndKeptAcrossStarts)
{
    const QString first = openDb().deviceId();
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{16}$"_s).match(first).hasMatch()) << first.toStdString();
    EXPECT_EQ(reopenDb().deviceId(), first);
    NotesDb::resetInstanceForTesting();
    // The clean close just before wrote clock_mark into the same table, so it is excluded. What
    // remains has to be exactly one value, which also shows that the second start added no other
    // id.
    EXPECT_EQ(column(DbTest::readFile(dbPath(), u"SELECT key, value FROM meta WHERE key <> 'clock_mark'"_s), u"value"_s),
              QStringList{first});
}

TEST_F(NotesDbTest, OpenUsesTheApplicationSupportFolderAndRecordsIt)
{
    NotesDb &db = NotesDb::instance();
    // The root is an optional that stays empty until open is called, so a store that was not
    // opened can be told from one with a folder.
    EXPECT_FALSE(db.recordedRoot());
    DbTest::wait(db.open());
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    EXPECT_TRUE(expected.endsWith(u"/Tessaline"_s)) << expected.toStdString();
    EXPECT_EQ(db.recordedRoot(), expected);
    EXPECT_EQ(db.root(), expected);
    EXPECT_EQ(db.imagesDir(), expected + u"/images"_s);
    EXPECT_EQ(db.audioPath(u"a.m4a"_s), expected + u"/audio/a.m4a"_s);
    EXPECT_TRUE(QFileInfo::exists(expected + u"/tessaline.db"_s));
    // The store goes first so that its connection is closed before the folder under it is deleted.
    // This folder is not root(), so the test removes it itself.
    NotesDb::resetInstanceForTesting();
    QDir(expected).removeRecursively();
}

TEST_F(NotesDbTest, ASecondOpenReturnsAtOnce)
{
    NotesDb &db = openDb();
    // The missing folder is the probe. The first open made it, and an open that repeated its work
    // would make it again. rmdir succeeds only on an empty folder, which it still is here.
    ASSERT_TRUE(QDir(root()).rmdir(u"audio"_s));
    QCoro::Task<> again = db.open(root());
    // Ready straight after the call, before any event loop has run, means the coroutine finished
    // without suspending. The call with no folder must behave the same, although it names no root.
    EXPECT_TRUE(again.isReady());
    EXPECT_TRUE(db.open().isReady());
    EXPECT_FALSE(QFileInfo::exists(QDir(root()).filePath(u"audio"_s)));
}

// After a failed open the store must not look open or offer a device id, yet it still tells which
// folder it tried.
TEST_F(NotesDbTest, AFileThatCannotBeOpenedFailsWithTheRootRecorded)
{
    struct Case {
        const char *name;
        // Receives the full path where the database would be and puts something unusable there
        // before the store sees it.
        std::function<void(const QString &path)> prepare;
    };
    // The first case is a readable file without SQLite's header, the second a folder bearing the
    // database's name, so the failures come from the content and from the path.
    const std::vector<Case> cases = {
        {"not a database",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray(4096, 'x'));
         }},
        {"a folder in its place", [](const QString &path) { ASSERT_TRUE(QDir().mkpath(path)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        c.prepare(dir.filePath(u"tessaline.db"_s));
        // Each case needs a new instance, since the one before it holds the root recorded by its
        // failed open.
        NotesDb::resetInstanceForTesting();
        NotesDb &db = NotesDb::instance();
        EXPECT_THROW(DbTest::wait(db.open(dir.path())), AppError);
        EXPECT_FALSE(db.isOpen());
        EXPECT_EQ(db.recordedRoot(), dir.path());
        EXPECT_TRUE(db.deviceId().isEmpty());
    }
}

TEST_F(NotesDbTest, OnlyALegacyFileWithItsLogIsMovedIntoPlace)
{
    // A legacy file whose last notes still live in its write-ahead log: the
    // notes are only found when the log moves along with the file.
    LegacyLibrary::makeWithRowsInItsLog(root());

    openDb();
    // The empty suffix stands for the database file itself, so the old names of all three files
    // must be gone, not only the main one.
    for (const QString &suffix : {QString(), u"-wal"_s, u"-shm"_s})
        EXPECT_FALSE(QFileInfo::exists(QDir(root()).filePath(u"pembry.db"_s + suffix))) << suffix.toStdString();
    const SqlRows notes = DbTest::wait(NotesDb::instance().run(
        [](SqliteConnection &db) { return db.rawQuery(u"SELECT text FROM notes ORDER BY text"_s); }));
    EXPECT_EQ(column(notes, u"text"_s), LegacyLibrary::loggedTexts());
}

TEST_F(NotesDbTest, ALegacyFileBesideTheCurrentOneIsLeftAlone)
{
    // The current file has to exist before the old one appears, otherwise the next open would move
    // the old file into place.
    openDb();
    NotesDb::resetInstanceForTesting();
    const QString legacy = QDir(root()).filePath(u"pembry.db"_s);
    for (const QString &path : {legacy, legacy + u"-wal"_s}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // These bytes are no database, so the open below could not succeed if the store took this
        // file for its own.
        file.write("old bytes");
    }

    EXPECT_TRUE(openDb().isOpen());
    for (const QString &path : {legacy, legacy + u"-wal"_s}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "old bytes");
    }
}

// A file marked with a higher version keeps its shape and its rows, while the stored number goes
// back to 15. The extra column, the deleted scenes and version 16 are put in after a normal open
// has built everything else.
TEST_F(NotesDbTest, AFileFromANewerVersionOpensUnchangedAndIsStoredAs15)
{
    openDb();
    NotesDb::resetInstanceForTesting();
    onFile(
        {u"ALTER TABLE notes ADD COLUMN later TEXT"_s, u"DELETE FROM memory_scenes"_s, u"PRAGMA user_version = 16"_s});
    // Taken after the edit, because adding a column rewrites the table's stored statement. Losing
    // the extra column would therefore show up as a different dump.
    const QStringList before = schemaDump(dbPath());

    reopenDb();
    NotesDb::resetInstanceForTesting();
    EXPECT_EQ(schemaDump(dbPath()), before);
    EXPECT_EQ(DbTest::storedVersion(dbPath()), 15);
    // The default scenes were deleted on purpose: opening such a file must not seed them again.
    EXPECT_TRUE(DbTest::readFile(dbPath(), u"SELECT * FROM memory_scenes"_s).isEmpty());
}

TEST_F(NotesDbTest, TheFirstStampOfAFreshFileStartsFromTheSeeds)
{
    NotesDb &db = openDb();
    ASSERT_TRUE(db.clock());
    // The clock starts from the seeded scenes, which hold time 1 and counter 0, but carries this
    // device's id in place of the word seed.
    EXPECT_EQ(*db.clock(), Hlc(1, 0, db.deviceId()));

    // The current time is above the restored 1, so the first stamp takes it with counter 0. The
    // second falls in the same millisecond and raises the counter to 1, which keeps the two in
    // order.
    const NotesDb::Stamp first = db.stamp();
    EXPECT_EQ(first.hlc, Hlc(nowMs, 0, db.deviceId()).encode());
    EXPECT_EQ(first.nowMs, nowMs);
    EXPECT_EQ(db.stamp().hlc, Hlc(nowMs, 1, db.deviceId()).encode());
}

TEST_F(NotesDbTest, TheClockRestartsAboveEveryStoredValue)
{
    // The statements in rows run on the closed file. The other two fields are the time and counter
    // the next start must restore from them.
    struct Case {
        const char *name;
        QStringList rows;
        qint64 millis;
        qint64 counter;
    };
    const QString note = u"INSERT INTO notes(uuid, text, created_at, updated_at, hlc) VALUES "_s;
    // The restored clock is the greatest of the readable clock texts and the updated_at values,
    // the latter with counter 0. As text, 9000-0001-b sorts above 10000-0002-a; as numbers the
    // second wins and gives 10000 and 2. Hlc::maxPart is 9007199254740991, so an updated_at of
    // 9007199254740992 is one too high and is ignored, which leaves 1200 in that case.
    const std::vector<Case> cases = {
        {"updated_at only", {note + u"('a', 'x', 1, 1500, '')"_s}, 1500, 0},
        {"clock ahead of updated_at, compared as numbers not text",
         {note + u"('a', 'x', 1, 1000, '9000-0001-b')"_s, note + u"('b', 'x', 1, 1200, '10000-0002-a')"_s},
         10000,
         2},
        {"a row read late, with an older updated_at, can still hold the largest clock",
         {note + u"('a', 'x', 1, 1000, '50000-0001-a')"_s, note + u"('b', 'x', 1, 2000, '3000-0000-b')"_s},
         50000,
         1},
        {"a later updated_at in another table wins",
         {note + u"('a', 'x', 1, 1000, '10000-0002-a')"_s,
          u"INSERT INTO memory_items(uuid, scene_uuid, title, created_at, updated_at) VALUES ('i', 's', 't', 1, 20000)"_s},
         20000,
         0},
        {"unreadable clock texts are skipped", {note + u"('a', 'x', 1, 1000, '99999-1-de-v')"_s}, 1000, 0},
        {"an unreadable text ranked first does not hide a readable one",
         {note + u"('a', 'x', 1, 1000, '99999-1-de-v')"_s, note + u"('b', 'x', 1, 1000, '5000-0003-b')"_s},
         5000,
         3},
        {"counters compare as numbers",
         {note + u"('a', 'x', 1, 1000, '7000-0002-a')"_s, note + u"('b', 'x', 1, 1000, '7000-10000-b')"_s},
         7000,
         10000},
        {"a clock text beyond the 64-bit limit is skipped",
         {note + u"('a', 'x', 1, 1000, '9223372036854775807-9223372036854775807-x')"_s,
          note + u"('b', 'x', 1, 1000, '1-99999999999999999999-x')"_s},
         1000,
         0},
        {"a clock at its limit is restored and the next stamp still reads",
         {note + u"('a', 'x', 1, 1000, '9007199254740991-9007199254740991-x')"_s},
         Hlc::maxPart,
         Hlc::maxPart},
        {"an updated_at beyond any clock is left out",
         {note + u"('a', 'x', 1, 9223372036854775807, '')"_s,
          u"INSERT INTO memory_items(uuid, scene_uuid, title, created_at, updated_at, hlc) "
          "VALUES ('i', 's', 't', 1, 9007199254740992, '12-0000-agent')"_s,
          note + u"('b', 'x', 1, 1200, '')"_s},
         1200,
         0},
        {"a text written another way still counts when it reads as a clock",
         {note + u"('a', 'x', 1, 1000, '10000-0002-a')"_s, note + u"('b', 'x', 1, 1000, '+12000-0001-b')"_s},
         12000,
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous round ended by dropping its instance, so nothing holds the file open.
        // Without the removal, its rows would still be there and could outrank the ones under
        // test.
        QFile::remove(dbPath());
        // This first open only builds the tables that the inserted rows need; the store is closed
        // again before the rows go in.
        openDb();
        NotesDb::resetInstanceForTesting();
        onFile(c.rows);

        NotesDb &db = openDb();
        // The time and counter come from the stored row, but the device part is always this
        // store's own id, not the a or b of the row.
        EXPECT_EQ(db.clock(), Hlc(c.millis, c.counter, db.deviceId()));
        // Parsed back on purpose: with both parts at their limit, a careless increment would
        // produce a text that no longer reads as a clock.
        const std::optional<Hlc> next = Hlc::parse(db.stamp().hlc);
        ASSERT_TRUE(next);
        // A stored time ahead of the current one is kept, so stamps do not fall behind rows
        // already in the file; otherwise the current time takes over.
        EXPECT_EQ(next->millis(), std::max(c.millis, nowMs));
        NotesDb::resetInstanceForTesting();
    }
}

// A clean close leaves a mark, and the next start reads only the rows at or
// above it; a crash leaves none, so a peer's row with an old time and a new
// clock is never missed.
TEST_F(NotesDbTest, TheRestartedClockNeverGoesBackAfterACleanCloseOrACrash)
{
    openDb();
    NotesDb::resetInstanceForTesting();
    // Shows that dropping the instance counts as a clean close; the rest of the test relies on
    // this mark being there.
    EXPECT_EQ(DbTest::readFile(dbPath(), u"SELECT key FROM meta WHERE key = 'clock_mark'"_s).size(), 1);
    // Written while the store is closed, as the agents' script writes: at the
    // wall time, with a clock of its own.
    onFile({u"INSERT INTO notes(uuid, text, created_at, updated_at, hlc) VALUES "
            "('a', 'x', 1, 2500, '90000-0007-script')"_s});
    // The row's updated_at is only 2500, so 90000 and 7 can have come from its clock text alone.
    NotesDb &db = openDb();
    EXPECT_EQ(db.clock(), Hlc(90000, 7, db.deviceId()));

    // A peer's row with an old time and a newer clock, applied as the sync
    // engine applies one.
    DbTest::wait(db.run([](SqliteConnection &connection) {
        connection.execute(u"INSERT INTO notes(uuid, text, created_at, updated_at, hlc) VALUES "
                           "('b', 'y', 1, 10, '95000-0002-peer')"_s);
    }));
    // The row went in as plain SQL, so the running store is told of its clock separately.
    db.observeHlc(u"95000-0002-peer"_s);
    // The crash: the files as the running store leaves them.
    QTemporaryDir crashed;
    // The copy is made while the store is still running. Once the instance is dropped, the clean
    // close would have written its mark and the copy would no longer look like a crash.
    ASSERT_TRUE(crashed.isValid());
    for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s}) {
        // The log and the shared memory belong to the crashed state, as recent rows may be in the
        // log alone. Either may be absent, so only files that exist are copied.
        if (QFile::exists(dbPath() + suffix))
            ASSERT_TRUE(QFile::copy(dbPath() + suffix, crashed.filePath(u"tessaline.db"_s) + suffix));
    }
    // Copied out while this instance is still in use; both later opens must find the same id,
    // since the copied file carries the same meta table.
    const QString device = db.deviceId();

    const Hlc peer(95000, 2, device);
    // After the clean close it is enough that the clock is not below the peer's.
    EXPECT_GE(reopenDb().clock()->compareTo(peer), 0);
    NotesDb::resetInstanceForTesting();
    DbTest::wait(NotesDb::instance().open(crashed.path()));
    // After the crash the clock must equal the peer's 95000 and 2, found in a row whose updated_at
    // is just 10.
    EXPECT_EQ(NotesDb::instance().clock(), peer);
}

TEST_F(NotesDbTest, EveryStampRaisesRevisionAndCallsTheWriteHook)
{
    NotesDb &db = openDb();
    // The sync service's side: one timer, restarted by every call.
    std::unique_ptr<OneShotTimer> autoSync = m_clock.createTimer();
    std::vector<int> delays;
    int syncs = 0;
    // The hook keeps references to the locals above, so it has to be cleared before they go out of
    // scope, as happens at the end of the test.
    db.setOnChange([&](int delayMs) {
        delays.push_back(delayMs);
        autoSync->start(delayMs, [&] { ++syncs; });
    });
    // Counts the notifications apart from the value, so a revision that rose without telling its
    // listeners would be noticed.
    QSignalSpy revisions(&db.revision(), &ValueNotifierBase::changed);

    QString previous;
    for (int i = 0; i < 3; ++i) {
        const NotesDb::Stamp stamp = db.stamp();
        // In the first round previous is empty and does not parse, so the zero clock serves as the
        // floor.
        EXPECT_GT(Hlc::parse(stamp.hlc)->compareTo(Hlc::parse(previous).value_or(Hlc::zero({}))), 0);
        previous = stamp.hlc;
        DbTest::wait(db.run([stamp](SqliteConnection &c) {
            // The write raises the row's own rev, a separate count from the store's revision,
            // which rises with the stamp and not with the statement.
            c.execute(u"UPDATE memory_scenes SET hlc = ?, updated_at = ?, rev = rev + 1 WHERE slug = ?"_s,
                      {stamp.hlc, stamp.nowMs, u"profile"_s});
        }));
        // One second is shorter than the 2500 ms delay, so each new stamp restarts the timer
        // before it can fire.
        m_clock.advance(1000);
    }
    EXPECT_EQ(db.revision().value(), 3);
    EXPECT_EQ(revisions.count(), 3);
    EXPECT_EQ(delays, (std::vector<int>{2500, 2500, 2500}));
    EXPECT_EQ(syncs, 0);
    // The loop already advanced 1000 ms after the last stamp. Another 1499 makes 2499, one short
    // of the delay; the next millisecond reaches 2500 and the single sync runs.
    m_clock.advance(1499);
    EXPECT_EQ(syncs, 0);
    m_clock.advance(1);
    EXPECT_EQ(syncs, 1);
    // A long wait brings no second run: three writes close together lead to one sync.
    m_clock.advance(10000);
    EXPECT_EQ(syncs, 1);

    const SqlRows row = DbTest::wait(db.run([](SqliteConnection &c) {
        return c.rawQuery(u"SELECT hlc, rev FROM memory_scenes WHERE slug = 'profile'"_s);
    }));
    EXPECT_EQ(row.first()[u"hlc"_s].toString(), previous);
    // The seeded row starts at rev 1, and three updates make it 4.
    EXPECT_EQ(row.first()[u"rev"_s].toInt(), 4);

    // An empty function removes the hook. The stamp that follows still raises the revision to 4,
    // while the list of delays stays at three.
    db.setOnChange({});
    db.stamp();
    EXPECT_EQ(delays.size(), 3u);
    EXPECT_EQ(db.revision().value(), 4);
}

} // namespace
