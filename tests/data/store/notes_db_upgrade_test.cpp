/*
 * Builds SQLite files in the shape of earlier schema versions, opens them through the store and
 * checks what the upgrade made of them. A file is put together by replaying plain SQL: the first
 * version's tables, then the additions of each step up to the wanted version, then the rows of the
 * test. Opening the store runs the upgrade. The results are read through the open store or, once
 * its instance has been reset, straight from the file. The finished shape is compared with that of
 * a file created new at version 15.
 */
#include "app/common/app_error.h"
#include "app/data/store/ids.h"
#include "app/data/notes/note_lineage.h"
#include "app/data/workspace/linked_doc_marks.h"
#include "app/data/store/notes_schema.h"
#include "app/data/sync/row_fingerprints.h"
#include "app/data/store/search_index.h"
#include "tests/data/notes_db_fixture.h"

#include <QSet>
#include <gtest/gtest.h>
#include <map>

using namespace Qt::StringLiterals;

namespace {

// Files as older versions of the app left them: the first version's notes
// and tags, then what each upgrade step up to the file's version added.
const QStringList firstVersion = {
    u"CREATE TABLE notes(id INTEGER PRIMARY KEY AUTOINCREMENT, text TEXT NOT NULL, "
    "created_at INTEGER NOT NULL, updated_at INTEGER, pinned INTEGER NOT NULL DEFAULT 0, "
    "audio TEXT, duration_ms INTEGER NOT NULL DEFAULT 0)"_s,
    u"CREATE INDEX idx_notes_created ON notes(created_at DESC)"_s,
    u"CREATE TABLE note_tags(note_id INTEGER NOT NULL, name TEXT NOT NULL, PRIMARY KEY(note_id, name))"_s,
    u"CREATE INDEX idx_tags_name ON note_tags(name)"_s,
};

// Keyed by the version a step leads to; version 1 has no entry because firstVersion covers it. The
// keys end at 14, so the step to 15 is done by the app alone. The statements are written out here
// instead of being taken from NotesSchema, so a change there does not alter the old files the
// tests build.
const std::map<int, QStringList> &addedByStep()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. std::map walks its keys in ascending order, which the replay depends on: step 6
    // indexes deleted_at, a column that step 3 added.
    static const std::map<int, QStringList> steps = {
        {2, {u"ALTER TABLE notes ADD COLUMN doc TEXT"_s}},
        {3,
         {u"ALTER TABLE notes ADD COLUMN uuid TEXT"_s,
          u"ALTER TABLE notes ADD COLUMN kind TEXT NOT NULL DEFAULT 'memo'"_s,
          u"ALTER TABLE notes ADD COLUMN title TEXT NOT NULL DEFAULT ''"_s,
          u"ALTER TABLE notes ADD COLUMN excerpt TEXT NOT NULL DEFAULT ''"_s,
          u"ALTER TABLE notes ADD COLUMN content TEXT"_s, u"ALTER TABLE notes ADD COLUMN content_hash TEXT"_s,
          u"ALTER TABLE notes ADD COLUMN hlc TEXT NOT NULL DEFAULT ''"_s,
          u"ALTER TABLE notes ADD COLUMN rev INTEGER NOT NULL DEFAULT 0"_s,
          u"ALTER TABLE notes ADD COLUMN deleted_at INTEGER"_s,
          u"CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)"_s,
          u"INSERT INTO meta VALUES ('device_id', 'a1b2c3d4e5f60718')"_s,
          u"CREATE UNIQUE INDEX idx_notes_uuid ON notes(uuid)"_s,
          u"CREATE INDEX idx_notes_live ON notes(deleted_at, created_at DESC)"_s}},
        {4, {u"ALTER TABLE notes ADD COLUMN sync_hlc TEXT"_s}},
        {5,
         {u"CREATE TABLE peers(peer_id TEXT PRIMARY KEY, name TEXT NOT NULL DEFAULT '', "
          "secret TEXT NOT NULL, trusted_at INTEGER NOT NULL, last_sync_at INTEGER, last_host TEXT)"_s}},
        {6,
         {u"ALTER TABLE notes ADD COLUMN project_uuid TEXT"_s,
          u"CREATE INDEX idx_notes_project ON notes(project_uuid, deleted_at, created_at DESC)"_s,
          u"CREATE TABLE projects(id INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT NOT NULL, "
          "name TEXT NOT NULL, brief TEXT NOT NULL DEFAULT '', status TEXT NOT NULL DEFAULT 'active', "
          "main_doc_uuid TEXT, workspace_path TEXT, created_at INTEGER NOT NULL, "
          "updated_at INTEGER NOT NULL, hlc TEXT NOT NULL DEFAULT '', rev INTEGER NOT NULL DEFAULT 0, "
          "deleted_at INTEGER, sync_hlc TEXT)"_s,
          u"CREATE UNIQUE INDEX idx_projects_uuid ON projects(uuid)"_s,
          u"CREATE INDEX idx_projects_live ON projects(deleted_at, status, updated_at DESC)"_s}},
        {7, {u"ALTER TABLE notes ADD COLUMN source_path TEXT"_s}},
        {8,
         {u"CREATE TABLE annotations(uuid TEXT PRIMARY KEY, note_uuid TEXT NOT NULL, "
          "quote TEXT NOT NULL, prefix TEXT NOT NULL DEFAULT '', suffix TEXT NOT NULL DEFAULT '', "
          "color TEXT NOT NULL DEFAULT 'amber', comment TEXT NOT NULL DEFAULT '', "
          "created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, deleted_at INTEGER)"_s,
          u"CREATE INDEX idx_annotations_note ON annotations(note_uuid, deleted_at, created_at ASC)"_s}},
        {9,
         {u"CREATE TABLE proposals(uuid TEXT PRIMARY KEY, project_uuid TEXT, target_note_uuid TEXT, "
          "kind TEXT NOT NULL DEFAULT 'doc', title TEXT NOT NULL DEFAULT '', "
          "summary TEXT NOT NULL DEFAULT '', proposed_content TEXT NOT NULL, "
          "source_agent TEXT NOT NULL DEFAULT '', set_as_main INTEGER NOT NULL DEFAULT 0, "
          "status TEXT NOT NULL DEFAULT 'pending', created_at INTEGER NOT NULL, resolved_at INTEGER)"_s,
          u"CREATE INDEX idx_proposals_pending ON proposals(status, project_uuid, created_at DESC)"_s,
          u"CREATE TABLE note_snapshots(id INTEGER PRIMARY KEY AUTOINCREMENT, note_uuid TEXT NOT NULL, "
          "kind TEXT NOT NULL, title TEXT NOT NULL, content TEXT NOT NULL, "
          "reason TEXT NOT NULL DEFAULT '', created_at INTEGER NOT NULL)"_s,
          u"CREATE INDEX idx_snapshots_note ON note_snapshots(note_uuid, created_at DESC)"_s}},
        {10,
         {u"CREATE TABLE memory_scenes(id INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT NOT NULL, "
          "name TEXT NOT NULL, slug TEXT NOT NULL, category TEXT NOT NULL DEFAULT 'custom', "
          "icon TEXT NOT NULL DEFAULT 'auto_awesome', summary TEXT NOT NULL DEFAULT '', "
          "sort_order INTEGER NOT NULL DEFAULT 100, created_at INTEGER NOT NULL, "
          "updated_at INTEGER NOT NULL, hlc TEXT NOT NULL DEFAULT '', rev INTEGER NOT NULL DEFAULT 0, "
          "deleted_at INTEGER, sync_hlc TEXT)"_s,
          u"CREATE UNIQUE INDEX idx_memory_scenes_uuid ON memory_scenes(uuid)"_s,
          u"CREATE INDEX idx_memory_scenes_live ON memory_scenes(deleted_at, sort_order ASC, updated_at DESC)"_s,
          u"CREATE TABLE memory_items(id INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT NOT NULL, "
          "scene_uuid TEXT NOT NULL, kind TEXT NOT NULL DEFAULT 'knowledge', title TEXT NOT NULL, "
          "content TEXT NOT NULL DEFAULT '', rationale TEXT NOT NULL DEFAULT '', "
          "source TEXT NOT NULL DEFAULT 'user', source_note_uuid TEXT, "
          "status TEXT NOT NULL DEFAULT 'active', superseded_by TEXT, pinned INTEGER NOT NULL DEFAULT 0, "
          "created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL, hlc TEXT NOT NULL DEFAULT '', "
          "rev INTEGER NOT NULL DEFAULT 0, deleted_at INTEGER, sync_hlc TEXT)"_s,
          u"CREATE UNIQUE INDEX idx_memory_items_uuid ON memory_items(uuid)"_s,
          u"CREATE INDEX idx_memory_items_scene ON memory_items(scene_uuid, deleted_at, status, pinned DESC, updated_at DESC)"_s}},
        {11, {u"ALTER TABLE memory_scenes ADD COLUMN mbti TEXT"_s}},
        {12,
         {u"ALTER TABLE projects ADD COLUMN parent_uuid TEXT"_s,
          u"CREATE INDEX idx_projects_parent ON projects(parent_uuid)"_s}},
        {13, {u"ALTER TABLE notes ADD COLUMN doc_format TEXT NOT NULL DEFAULT 'markdown'"_s}},
        {14, {u"ALTER TABLE notes ADD COLUMN memo_status TEXT NOT NULL DEFAULT 'active'"_s}},
    };
    return steps;
}

// Column and index names of every table, to compare an upgraded file with a
// new one.
QStringList shapeOf(const QString &path)
{
    // One entry per object, for example "index idx_tags_name" or, for the tag table, "note_tags:
    // name, note_id". Column types, defaults and constraints are not part of an entry, so a
    // difference in those does not show in a comparison.
    QStringList shape;
    // The filter drops SQLite's own objects, such as sqlite_sequence and the automatic indexes
    // behind primary keys. Sorting by name makes two files comparable whatever order their objects
    // were created in.
    const SqlRows objects =
        DbTest::readFile(path, u"SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name"_s);
    for (const SqlRow &object : objects) {
        const QString name = object[u"name"_s].toString();
        // An index is recorded by name alone; the columns it covers are not compared.
        if (object[u"type"_s] == u"index"_s) {
            shape << u"index "_s + name;
            continue;
        }
        QStringList columns;
        for (const SqlRow &column : DbTest::readFile(path, u"PRAGMA table_info(%1)"_s.arg(name)))
            columns << column[u"name"_s].toString();
        // ALTER TABLE ADD COLUMN appends at the end, so an upgraded table can hold the same
        // columns in another order than a new one. Sorting takes that difference out.
        columns.sort();
        shape << name + u": "_s + columns.join(u", "_s);
    }
    return shape;
}

// The tests build an old file first and open the store afterwards, since it is the opening that
// upgrades. Both steps use dbPath(), so a file must be complete and its connection closed before
// the store gets to it.
class NotesDbUpgradeTest : public NotesDbFixture {
protected:
    // Writes tessaline.db as version `version` left it, plus rows.
    void buildFileAt(int version, const QStringList &rows = {})
    {
        SqliteConnection db;
        // Passes the old version as the one to store and the replay as the way to create the
        // schema. The empty last argument means no upgrade work happens on this connection, so the
        // file stays at the old version.
        db.open(dbPath(), version,
                [version](SqliteConnection &c) {
                    for (const QString &sql : firstVersion)
                        c.execute(sql);
                    // Stops at the first step above the wanted version. For version 6 the steps 2
                    // to 6 run and the loop ends at 7; for version 2 only the doc column is added.
                    for (const auto &[step, statements] : addedByStep()) {
                        if (step > version)
                            break;
                        for (const QString &sql : statements)
                            c.execute(sql);
                    }
                },
                {});
        // Runs once the schema exists. The entries may be any SQL, not just inserts: the failing
        // upgrade test alters a table here.
        for (const QString &sql : rows)
            db.execute(sql);
    }

    // Runs the query through the store and waits for its rows, so the store must be open. The
    // lambda holds its own copy of the text and does not depend on the caller's string.
    SqlRows read(const QString &sql)
    {
        return DbTest::wait(NotesDb::instance().run([sql](SqliteConnection &db) { return db.rawQuery(sql); }));
    }

    // The shape of a file this app creates new, as the store opens it.
    QStringList newFileShape()
    {
        // Declared before the connection, so the folder is destroyed after it. It also outlives
        // the call to shapeOf in the return statement, which reads the file by path.
        QTemporaryDir fresh;
        SqliteConnection db;
        // createSchema alone does not give the full shape: the calls below add what the store
        // ensures on top of it. If opening a file starts to ensure another table or index, it has
        // to be added here too, or the shapes stop matching.
        db.open(fresh.filePath(u"new.db"_s), 15, NotesSchema::createSchema, {});
        NoteLineage::ensureTable(db);
        LinkedDocMarks::ensureTable(db);
        RowFingerprints::ensureTable(db);
        NotesSchema::ensureReadIndexes(db);
        SearchIndex::ensure(db);
        db.close();
        return shapeOf(fresh.filePath(u"new.db"_s));
    }
};

TEST_F(NotesDbUpgradeTest, EveryOlderVersionEndsWithTheCurrentShapeAndItsRows)
{
    const QStringList expectedShape = newFileShape();
    // The chosen versions lie on both sides of the larger changes: 2 has no uuid or meta table, 6
    // has no memory tables, 10 has them, 12 still lacks doc_format, and 14 is one step short of
    // the current version.
    for (const int version : {2, 6, 10, 12, 14}) {
        SCOPED_TRACE(version);
        // Each round builds at the same path, and the CREATE statements fail if the previous
        // round's tables are still there.
        QFile::remove(dbPath());
        // The columns uuid, kind, hlc and rev arrive with step 3, so an insert naming them would
        // fail on a version 2 file.
        const QString note =
            version < 3
                ? u"INSERT INTO notes(text, created_at, updated_at, pinned, audio, duration_ms) "
                  "VALUES ('kept', 10, 20, 1, 'a.m4a', 1234)"_s
                : u"INSERT INTO notes(uuid, kind, text, created_at, updated_at, pinned, audio, duration_ms, hlc, rev) "
                  "VALUES ('u-kept', 'doc', 'kept', 10, 20, 1, 'a.m4a', 1234, '20-0000-x', 3)"_s;
        // The note is the first row of a fresh table and so gets id 1, which is what the tag row
        // refers to.
        buildFileAt(version, {note, u"INSERT INTO note_tags VALUES (1, 'keep')"_s});

        openDb();
        const SqlRows notes = read(u"SELECT * FROM notes"_s);
        ASSERT_EQ(notes.size(), 1);
        EXPECT_EQ(notes[0][u"text"_s], u"kept"_s);
        EXPECT_EQ(notes[0][u"created_at"_s].toLongLong(), 10);
        EXPECT_EQ(notes[0][u"updated_at"_s].toLongLong(), 20);
        EXPECT_EQ(notes[0][u"pinned"_s].toInt(), 1);
        EXPECT_EQ(notes[0][u"audio"_s], u"a.m4a"_s);
        EXPECT_EQ(notes[0][u"duration_ms"_s].toInt(), 1234);
        EXPECT_EQ(notes[0][u"doc_format"_s], u"markdown"_s);
        EXPECT_EQ(notes[0][u"memo_status"_s], u"active"_s);
        // From version 3 on, the note and the file already have an identity, and the upgrade has
        // to leave it alone. The device id is the one step 3 above writes into meta.
        if (version >= 3) {
            EXPECT_EQ(notes[0][u"uuid"_s], u"u-kept"_s);
            EXPECT_EQ(notes[0][u"hlc"_s], u"20-0000-x"_s);
            EXPECT_EQ(notes[0][u"rev"_s].toInt(), 3);
            EXPECT_EQ(NotesDb::instance().deviceId(), u"a1b2c3d4e5f60718"_s);
        }
        EXPECT_EQ(read(u"SELECT name FROM note_tags"_s).size(), 1);
        // Files from before the memory tables get the default scenes.
        EXPECT_EQ(read(u"SELECT * FROM memory_scenes"_s).size(), version < 10 ? 3 : 0);

        // Drops the store before the file is read directly, and lets the next round open a new
        // file with a new instance.
        NotesDb::resetInstanceForTesting();
        EXPECT_EQ(DbTest::storedVersion(dbPath()), 15);
        EXPECT_EQ(shapeOf(dbPath()), expectedShape);
    }
}

// Checks the values the upgrade derives for notes that had none: a uuid, a kind, a title, an
// excerpt and a clock value.
TEST_F(NotesDbUpgradeTest, Version2NotesGetIdentityTitlesAndAFirstClockValue)
{
    // Holds no single quote, so it can stand inside the SQL literal below as it is.
    const QString doc = uR"({"v":1,"b":[{"k":"todo","x":"Buy milk #shop"},{"k":"bullet","x":"eggs"}]})"_s;
    buildFileAt(
        2,
        {
            u"INSERT INTO notes(text, doc, created_at, updated_at) VALUES ('text before blocks', '%1', 100, 200)"_s.arg(
                doc),
            u"INSERT INTO notes(text, created_at, updated_at) VALUES ('- [x] done\n* item\n12. step', 300, 400)"_s,
            u"INSERT INTO notes(text, created_at, updated_at) VALUES ('no time', 500, NULL)"_s,
        });

    NotesDb &db = openDb();
    const QString device = db.deviceId();
    // A version 2 file has no meta table, so this id was made during the upgrade. The expected
    // clock values below are built with it.
    ASSERT_EQ(device.size(), 16);
    const SqlRows notes = read(u"SELECT * FROM notes ORDER BY id"_s);
    struct Expected {
        QString identity;
        QString title;
        QString excerpt;
        qint64 clockMillis;
    };
    // The first note takes title and excerpt from its doc blocks, while its identity still uses
    // the text column. The title drops "#shop" and the excerpt keeps it. In the second, the list
    // markers go, so "- [x] done" becomes "done". The third has no update time: its identity says
    // "null" and its clock starts at nowMs, not at the creation time 500.
    const std::vector<Expected> expected = {
        {u"100|200|text before blocks"_s, u"Buy milk"_s, u"Buy milk #shop eggs"_s, 200},
        {u"300|400|- [x] done\n* item\n12. step"_s, u"done"_s, u"done item step"_s, 400},
        {u"500|null|no time"_s, u"no time"_s, u"no time"_s, nowMs},
    };
    // Stops the test here on a wrong count, because the loop indexes the rows by position.
    ASSERT_EQ(notes.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const SqlRow &row = notes[qsizetype(i)];
        SCOPED_TRACE(expected[i].identity.toStdString());
        EXPECT_EQ(row[u"uuid"_s].toString(), deterministicUuid(expected[i].identity));
        EXPECT_EQ(row[u"kind"_s], u"memo"_s);
        EXPECT_EQ(row[u"title"_s].toString(), expected[i].title);
        EXPECT_EQ(row[u"excerpt"_s].toString(), expected[i].excerpt);
        EXPECT_EQ(row[u"hlc"_s].toString(), Hlc(expected[i].clockMillis, 0, device).encode());
        EXPECT_EQ(row[u"rev"_s].toInt(), 1);
        EXPECT_TRUE(row[u"deleted_at"_s].isNull());
        EXPECT_TRUE(row[u"content"_s].isNull());
        EXPECT_TRUE(row[u"content_hash"_s].isNull());
    }
    EXPECT_EQ(read(u"SELECT value FROM meta WHERE key = 'device_id'"_s).first()[u"value"_s], device);
}

// A document becomes a paper only if it is of kind doc and tagged exactly "PDF". The other three
// notes each miss one condition: a memo with the tag, a document without it, and a document tagged
// "pdf" in lower case.
TEST_F(NotesDbUpgradeTest, Version12DocumentsTaggedPdfBecomePapers)
{
    const QString note = u"INSERT INTO notes(id, uuid, kind, text, created_at, updated_at) VALUES "_s;
    buildFileAt(12, {
                        note + u"(1, 'doc-pdf', 'doc', 'a', 1, 1)"_s,
                        note + u"(2, 'memo-pdf', 'memo', 'b', 1, 1)"_s,
                        note + u"(3, 'doc-plain', 'doc', 'c', 1, 1)"_s,
                        note + u"(4, 'doc-other-tag', 'doc', 'd', 1, 1)"_s,
                        u"INSERT INTO note_tags VALUES (1, 'PDF'), (2, 'PDF'), (4, 'pdf')"_s,
                    });

    openDb();
    const SqlRows notes = read(u"SELECT uuid, doc_format FROM notes ORDER BY id"_s);
    QStringList formats;
    for (const SqlRow &row : notes)
        formats << row[u"uuid"_s].toString() + u'=' + row[u"doc_format"_s].toString();
    EXPECT_EQ(formats, (QStringList{u"doc-pdf=paper"_s, u"memo-pdf=markdown"_s, u"doc-plain=markdown"_s,
                                    u"doc-other-tag=markdown"_s}));
}

TEST_F(NotesDbUpgradeTest, ScenesThatWereAllDeletedAreNotSeededAgain)
{
    // Another writer made the memory tables before this file reached
    // version 10; its only scene lies in the trash.
    buildFileAt(9);
    {
        // Adds the tables of step 10 while the stored version remains 9, so the upgrade runs that
        // step on tables that already exist. The inner block closes this connection before the
        // store opens the file.
        SqliteConnection db;
        db.openFile(dbPath());
        for (const QString &sql : addedByStep().at(10))
            db.execute(sql);
        db.execute(u"INSERT INTO memory_scenes(uuid, name, slug, created_at, updated_at, deleted_at) "
                   "VALUES ('gone', 'Gone', 'gone', 1, 1, 5)"_s);
    }

    openDb();
    const SqlRows scenes = read(u"SELECT uuid FROM memory_scenes"_s);
    // The trashed row still counts as a scene, so the three defaults expected in the first test
    // for files before version 10 are not added.
    ASSERT_EQ(scenes.size(), 1);
    EXPECT_EQ(scenes[0][u"uuid"_s], u"gone"_s);
}

TEST_F(NotesDbUpgradeTest, AFailingUpgradeLeavesTheFileAsItWas)
{
    // The stored version is lower than the real schema: step 3 adds several
    // columns, then fails on deleted_at, which already exists.
    buildFileAt(2, {u"ALTER TABLE notes ADD COLUMN deleted_at INTEGER"_s,
                    u"INSERT INTO notes(text, created_at, updated_at) VALUES ('kept', 1, 2)"_s});
    // Taken after the extra column was added, so it already lists deleted_at but none of the other
    // columns of step 3.
    const QStringList before = shapeOf(dbPath());

    // Opens the store directly because the failure itself is the expected result; waiting for the
    // open passes the error on as an exception.
    NotesDb &db = NotesDb::instance();
    EXPECT_THROW(DbTest::wait(db.open(root())), AppError);
    EXPECT_FALSE(db.isOpen());
    NotesDb::resetInstanceForTesting();

    // The version, the shape and the row are checked together: the columns that step 3 added
    // before it failed must be gone again, with the old data still in place.
    EXPECT_EQ(DbTest::storedVersion(dbPath()), 2);
    EXPECT_EQ(shapeOf(dbPath()), before);
    EXPECT_EQ(DbTest::readFile(dbPath(), u"SELECT text FROM notes"_s).size(), 1);
}

} // namespace
