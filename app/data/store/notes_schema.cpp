/*
 * Builds the tables and indexes of the notes database, either all at once for an empty file or
 * step by step for an older one. createSchema writes the current column lists directly, while
 * migrate runs, in ascending order, the steps above the file's old version. Both draw on the same
 * column and index constants, so a change to one of these can reach both paths. Within a step the
 * order matters: a column comes before its index, the meta table before the device id, and the
 * notes' uuids before the unique index on them.
 */
#include "app/data/store/notes_schema.h"

#include "app/data/store/hlc.h"
#include "app/data/store/ids.h"
#include "app/data/notes/note.h"
#include "app/data/notes/note_doc.h"
#include "app/data/store/sqlite_connection.h"

using namespace Qt::StringLiterals;

namespace {

// Column lists of the tables. The agents' MCP script writes the same file,
// so these are a contract: change them only through a new version and step.

const QString notesColumns = u"id INTEGER PRIMARY KEY AUTOINCREMENT, "
                             "uuid TEXT NOT NULL, "
                             "kind TEXT NOT NULL DEFAULT 'memo', "
                             "doc_format TEXT NOT NULL DEFAULT 'markdown', "
                             "memo_status TEXT NOT NULL DEFAULT 'active', "
                             "title TEXT NOT NULL DEFAULT '', "
                             "excerpt TEXT NOT NULL DEFAULT '', "
                             "text TEXT NOT NULL, "
                             "doc TEXT, "
                             "content TEXT, "
                             "content_hash TEXT, "
                             "created_at INTEGER NOT NULL, "
                             "updated_at INTEGER NOT NULL, "
                             "hlc TEXT NOT NULL DEFAULT '', "
                             "rev INTEGER NOT NULL DEFAULT 0, "
                             "pinned INTEGER NOT NULL DEFAULT 0, "
                             "audio TEXT, "
                             "duration_ms INTEGER NOT NULL DEFAULT 0, "
                             "deleted_at INTEGER, "
                             "sync_hlc TEXT, "
                             "project_uuid TEXT, "
                             "source_path TEXT"_s;

// A new file gets parent_uuid at once. Step 6 makes the table without it and step 12 adds it,
// which puts the column last instead of after name, so rows must be read by column name and not by
// position.
QString projectsColumns(bool withParentUuid)
{
    return u"id INTEGER PRIMARY KEY AUTOINCREMENT, "
           "uuid TEXT NOT NULL, "
           "name TEXT NOT NULL, "_s +
           (withParentUuid ? u"parent_uuid TEXT, "_s : QString()) +
           u"brief TEXT NOT NULL DEFAULT '', "
           "status TEXT NOT NULL DEFAULT 'active', "
           "main_doc_uuid TEXT, "
           "workspace_path TEXT, "
           "created_at INTEGER NOT NULL, "
           "updated_at INTEGER NOT NULL, "
           "hlc TEXT NOT NULL DEFAULT '', "
           "rev INTEGER NOT NULL DEFAULT 0, "
           "deleted_at INTEGER, "
           "sync_hlc TEXT"_s;
}

// The key allows a tag name once per note and also serves lookups by note; the other direction,
// from a name to its notes, needs idx_tags_name. note_id is the local integer id and not the uuid.
const QString noteTagsColumns = u"note_id INTEGER NOT NULL, name TEXT NOT NULL, "
                                "PRIMARY KEY(note_id, name)"_s;

// Step 5 leaves removed_at out and step 15 adds it. The comma belongs to the optional piece, so
// the list is valid SQL either way.
QString peersColumns(bool withRemovedAt)
{
    return u"peer_id TEXT PRIMARY KEY, "
           "name TEXT NOT NULL DEFAULT '', "
           "secret TEXT NOT NULL, "
           "trusted_at INTEGER NOT NULL, "
           "last_sync_at INTEGER, "
           "last_host TEXT"_s +
           (withRemovedAt ? u", removed_at INTEGER"_s : QString());
}

// This list has no hlc, rev or sync_hlc, unlike notes and projects. It also serves step 8, so a
// column added here reaches files upgraded from below 8 at once, and a later step for the same
// column must allow for its being there.
const QString annotationsColumns = u"uuid TEXT PRIMARY KEY, "
                                   "note_uuid TEXT NOT NULL, "
                                   "quote TEXT NOT NULL, "
                                   "prefix TEXT NOT NULL DEFAULT '', "
                                   "suffix TEXT NOT NULL DEFAULT '', "
                                   "color TEXT NOT NULL DEFAULT 'amber', "
                                   "comment TEXT NOT NULL DEFAULT '', "
                                   "created_at INTEGER NOT NULL, "
                                   "updated_at INTEGER NOT NULL, "
                                   "deleted_at INTEGER"_s;

const QString proposalsColumns = u"uuid TEXT PRIMARY KEY, "
                                 "project_uuid TEXT, "
                                 "target_note_uuid TEXT, "
                                 "kind TEXT NOT NULL DEFAULT 'doc', "
                                 "title TEXT NOT NULL DEFAULT '', "
                                 "summary TEXT NOT NULL DEFAULT '', "
                                 "proposed_content TEXT NOT NULL, "
                                 "source_agent TEXT NOT NULL DEFAULT '', "
                                 "set_as_main INTEGER NOT NULL DEFAULT 0, "
                                 "status TEXT NOT NULL DEFAULT 'pending', "
                                 "created_at INTEGER NOT NULL, "
                                 "resolved_at INTEGER"_s;

const QString noteSnapshotsColumns = u"id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                     "note_uuid TEXT NOT NULL, "
                                     "kind TEXT NOT NULL, "
                                     "title TEXT NOT NULL, "
                                     "content TEXT NOT NULL, "
                                     "reason TEXT NOT NULL DEFAULT '', "
                                     "created_at INTEGER NOT NULL"_s;

// Nothing here makes slug unique; only uuid is, through its index. The sort_order default of 100
// places a scene after the seeded ones at 10, 20 and 30.
const QString memoryScenesColumns = u"id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                    "uuid TEXT NOT NULL, "
                                    "name TEXT NOT NULL, "
                                    "slug TEXT NOT NULL, "
                                    "category TEXT NOT NULL DEFAULT 'custom', "
                                    "icon TEXT NOT NULL DEFAULT 'auto_awesome', "
                                    "summary TEXT NOT NULL DEFAULT '', "
                                    "mbti TEXT, "
                                    "sort_order INTEGER NOT NULL DEFAULT 100, "
                                    "created_at INTEGER NOT NULL, "
                                    "updated_at INTEGER NOT NULL, "
                                    "hlc TEXT NOT NULL DEFAULT '', "
                                    "rev INTEGER NOT NULL DEFAULT 0, "
                                    "deleted_at INTEGER, "
                                    "sync_hlc TEXT"_s;

// scene_uuid is plain text without a foreign key, so the table itself does not check that the
// scene exists.
const QString memoryItemsColumns = u"id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                   "uuid TEXT NOT NULL, "
                                   "scene_uuid TEXT NOT NULL, "
                                   "kind TEXT NOT NULL DEFAULT 'knowledge', "
                                   "title TEXT NOT NULL, "
                                   "content TEXT NOT NULL DEFAULT '', "
                                   "rationale TEXT NOT NULL DEFAULT '', "
                                   "source TEXT NOT NULL DEFAULT 'user', "
                                   "source_note_uuid TEXT, "
                                   "status TEXT NOT NULL DEFAULT 'active', "
                                   "superseded_by TEXT, "
                                   "pinned INTEGER NOT NULL DEFAULT 0, "
                                   "created_at INTEGER NOT NULL, "
                                   "updated_at INTEGER NOT NULL, "
                                   "hlc TEXT NOT NULL DEFAULT '', "
                                   "rev INTEGER NOT NULL DEFAULT 0, "
                                   "deleted_at INTEGER, "
                                   "sync_hlc TEXT"_s;

// For a file that must not have the table yet: the statement fails if it does. Both values go into
// one arg call, which fills them in a single pass, so a percent sign in columns could not be taken
// for a placeholder.
QString createTable(const QString &name, const QString &columns)
{
    return u"CREATE TABLE %1(%2)"_s.arg(name, columns);
}

// A table that exists is left as it is, even when its columns differ from the list, which is why
// later steps check for single columns.
QString createTableIfMissing(const QString &name, const QString &columns)
{
    return u"CREATE TABLE IF NOT EXISTS %1(%2)"_s.arg(name, columns);
}

const QString metaTable = u"CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)"_s;

const QString indexNotesUuid = u"CREATE UNIQUE INDEX idx_notes_uuid ON notes(uuid)"_s;
const QString indexNotesCreated = u"CREATE INDEX idx_notes_created ON notes(created_at DESC)"_s;
// With deleted_at in front, the live notes lie together and already newest first, so a list of
// them needs no sort.
const QString indexNotesLive = u"CREATE INDEX idx_notes_live ON notes(deleted_at, created_at DESC)"_s;
const QString indexNotesProject =
    u"CREATE INDEX idx_notes_project ON notes(project_uuid, deleted_at, created_at DESC)"_s;
const QString indexProjectsUuid = u"CREATE UNIQUE INDEX idx_projects_uuid ON projects(uuid)"_s;
const QString indexProjectsLive = u"CREATE INDEX idx_projects_live ON projects(deleted_at, status, updated_at DESC)"_s;
// Serves the search for a Space's children when it is deleted.
const QString indexProjectsParent = u"CREATE INDEX idx_projects_parent ON projects(parent_uuid)"_s;
const QString indexTagsName = u"CREATE INDEX idx_tags_name ON note_tags(name)"_s;
const QString indexAnnotationsNote =
    u"CREATE INDEX idx_annotations_note ON annotations(note_uuid, deleted_at, created_at ASC)"_s;
const QString indexProposalsPending =
    u"CREATE INDEX idx_proposals_pending ON proposals(status, project_uuid, created_at DESC)"_s;
const QString indexSnapshotsNote = u"CREATE INDEX idx_snapshots_note ON note_snapshots(note_uuid, created_at DESC)"_s;
// The four memory indexes carry IF NOT EXISTS themselves, because createMemoryTables runs for new
// and upgraded files alike. They must not go through ifMissing, which would insert the words a
// second time and break the SQL.
const QString indexMemoryScenesUuid =
    u"CREATE UNIQUE INDEX IF NOT EXISTS idx_memory_scenes_uuid ON memory_scenes(uuid)"_s;
const QString indexMemoryScenesLive =
    u"CREATE INDEX IF NOT EXISTS idx_memory_scenes_live ON memory_scenes(deleted_at, sort_order ASC, updated_at DESC)"_s;
const QString indexMemoryItemsUuid = u"CREATE UNIQUE INDEX IF NOT EXISTS idx_memory_items_uuid ON memory_items(uuid)"_s;
const QString indexMemoryItemsScene =
    u"CREATE INDEX IF NOT EXISTS idx_memory_items_scene ON memory_items(scene_uuid, deleted_at, status, pinned DESC, updated_at DESC)"_s;

// The same index for upgrade steps, where an outside writer or an earlier
// attempt may have made it already.
QString ifMissing(const QString &createIndex)
{
    QString sql = createIndex;
    // Matches the upper-case word between spaces, so CREATE UNIQUE INDEX idx_notes_uuid becomes
    // CREATE UNIQUE INDEX IF NOT EXISTS idx_notes_uuid, and the lower-case idx_ names are not
    // touched.
    return sql.replace(u" INDEX "_s, u" INDEX IF NOT EXISTS "_s);
}

void executeAll(SqliteConnection &db, const QStringList &statements)
{
    for (const QString &sql : statements)
        db.execute(sql);
}

// The comparison is exact, though SQLite ignores case in column names, so pass the spelling of the
// column lists. A table that does not exist gives no rows and so reads as false.
bool hasColumn(SqliteConnection &db, const QString &table, const QString &column)
{
    // PRAGMA takes no parameters; table is one of our own names.
    const SqlRows rows = db.rawQuery(u"PRAGMA table_info(%1)"_s.arg(table));
    return std::any_of(rows.cbegin(), rows.cend(),
                       [&](const SqlRow &row) { return row.value(u"name"_s).toString() == column; });
}

// SQLite has no IF NOT EXISTS for ADD COLUMN, so the check comes first and makes the call
// repeatable. A NOT NULL definition needs a default other than NULL, since the rows already there
// must get a value.
void addColumnIfMissing(SqliteConnection &db, const QString &table, const QString &column, const QString &definition)
{
    if (!hasColumn(db, table, column))
        db.execute(u"ALTER TABLE %1 ADD COLUMN %2 %3"_s.arg(table, column, definition));
}

// A value as the uuid of an old note spells it: SQL NULL reads "null".
QString plainOrNull(const QVariant &value)
{
    return value.isNull() ? u"null"_s : value.toString();
}

// Gives every note written before notes synchronised its identity and first
// clock value. The uuid derives from the row's content, so copies of one old
// file upgraded on two devices agree.
void backfillNotes(SqliteConnection &db, const QString &deviceId, qint64 nowMs)
{
    // Every row is read, as the uuid column is new when step3 calls this. The doc column comes
    // from step 2, so that step has to be done.
    const SqlRows rows = db.query(u"notes"_s, {u"id"_s, u"text"_s, u"doc"_s, u"created_at"_s, u"updated_at"_s});
    for (const SqlRow &row : rows) {
        const QVariant text = row.value(u"text"_s);
        const QVariant createdAt = row.value(u"created_at"_s);
        const QVariant updatedAt = row.value(u"updated_at"_s);
        // When the doc column does not decode, the document is built from the plain text, so title
        // and excerpt can be derived either way.
        std::optional<NoteDoc> doc = NoteDoc::decode(row.value(u"doc"_s).toString());
        if (!doc)
            doc = NoteDoc::fromLegacy(text.toString());
        // A note without a change time takes the time of the upgrade for its clock. The uuid below
        // uses the raw column instead, so it does not depend on when the upgrade ran.
        const qint64 changedAt = updatedAt.isNull() ? nowMs : updatedAt.toLongLong();
        // A note created at 5, with no updated_at and the text hi, gives 5|null|hi. This spelling
        // must not change, or two devices upgrading copies of one file would give the same note
        // different uuids.
        const QString identity = plainOrNull(createdAt) + u'|' + plainOrNull(updatedAt) + u'|' + plainOrNull(text);

        QVariantMap values;
        values.insert(u"uuid"_s, deterministicUuid(identity));
        values.insert(u"kind"_s, u"memo"_s);
        values.insert(u"title"_s, Note::titleOf(doc->join(true)));
        values.insert(u"excerpt"_s, Note::excerptOf(doc->join(false)));
        values.insert(u"hlc"_s, Hlc(changedAt, 0, deviceId).encode());
        values.insert(u"rev"_s, 1);
        values.insert(u"deleted_at"_s, QVariant());
        db.update(u"notes"_s, values, u"id = ?"_s, {row.value(u"id"_s)});
    }
}

// uuid is added without NOT NULL because SQLite refuses such a column without a default, so an
// upgraded file allows NULL where a new one does not. The backfill fills each row before the
// unique index is made.
void step3(SqliteConnection &db, qint64 nowMs)
{
    executeAll(db, {
                       u"ALTER TABLE notes ADD COLUMN uuid TEXT"_s,
                       u"ALTER TABLE notes ADD COLUMN kind TEXT NOT NULL DEFAULT 'memo'"_s,
                       u"ALTER TABLE notes ADD COLUMN title TEXT NOT NULL DEFAULT ''"_s,
                       u"ALTER TABLE notes ADD COLUMN excerpt TEXT NOT NULL DEFAULT ''"_s,
                       u"ALTER TABLE notes ADD COLUMN content TEXT"_s,
                       u"ALTER TABLE notes ADD COLUMN content_hash TEXT"_s,
                       u"ALTER TABLE notes ADD COLUMN hlc TEXT NOT NULL DEFAULT ''"_s,
                       u"ALTER TABLE notes ADD COLUMN rev INTEGER NOT NULL DEFAULT 0"_s,
                       u"ALTER TABLE notes ADD COLUMN deleted_at INTEGER"_s,
                       u"CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)"_s,
                   });
    const QString deviceId = NotesSchema::ensureDeviceId(db);
    backfillNotes(db, deviceId, nowMs);
    executeAll(db, {ifMissing(indexNotesUuid), ifMissing(indexNotesLive)});
}

struct DefaultScene {
    // The scene's uuid derives from this text, so a changed slug would make it a different scene.
    QString slug;
    QString name;
    QString icon;
    int sortOrder;
    QString summary;
};

const QList<DefaultScene> &defaultScenes()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const QList<DefaultScene> scenes = {
        {u"profile"_s, u"个人底色"_s, u"person"_s, 10, u"我的基本背景、长期关注点、沟通偏好与通用工作原则。"_s},
        {u"reading"_s, u"阅读"_s, u"menu_book"_s, 20, u"我阅读论文、书籍和文章时的关注重点、笔记框架与消化习惯。"_s},
        {u"writing"_s, u"写作"_s, u"edit_note"_s, 30, u"我的表达风格、受众视角、行文结构偏好与典型范文样本。"_s},
    };
    return scenes;
}

} // namespace

namespace NotesSchema {

// Meant for an empty file, as its plain CREATE TABLE statements fail on tables that are there. It
// leaves meta without a device id, which ensureDeviceId writes when first asked, and it does not
// make the indexes of ensureReadIndexes.
void createSchema(SqliteConnection &db)
{
    executeAll(db, {
                       createTable(u"notes"_s, notesColumns),
                       indexNotesUuid,
                       indexNotesCreated,
                       indexNotesLive,
                       indexNotesProject,
                       createTable(u"projects"_s, projectsColumns(true)),
                       indexProjectsUuid,
                       indexProjectsLive,
                       indexProjectsParent,
                       createTable(u"note_tags"_s, noteTagsColumns),
                       indexTagsName,
                       metaTable,
                       createTable(u"peers"_s, peersColumns(true)),
                       createTable(u"annotations"_s, annotationsColumns),
                       indexAnnotationsNote,
                       createTable(u"proposals"_s, proposalsColumns),
                       indexProposalsPending,
                       createTable(u"note_snapshots"_s, noteSnapshotsColumns),
                       indexSnapshotsNote,
                   });
    createMemoryTables(db);
    seedDefaultMemoryScenes(db);
}

// Each statement tolerates what already exists, so this can run again, and for both a new file and
// step 10.
void createMemoryTables(SqliteConnection &db)
{
    executeAll(db, {
                       createTableIfMissing(u"memory_scenes"_s, memoryScenesColumns),
                       indexMemoryScenesUuid,
                       indexMemoryScenesLive,
                       createTableIfMissing(u"memory_items"_s, memoryItemsColumns),
                       indexMemoryItemsUuid,
                       indexMemoryItemsScene,
                   });
}

void seedDefaultMemoryScenes(SqliteConnection &db)
{
    // Trashed scenes count too, as deleted_at is not tested: one row of any kind stops the
    // seeding, so default scenes that were marked as deleted do not come back.
    const SqlRows count = db.rawQuery(u"SELECT COUNT(*) AS c FROM memory_scenes"_s);
    if (!count.isEmpty() && count.first().value(u"c"_s).toLongLong() >= 1)
        return;
    // A fixed clock value and times of 1 make the seeded rows equal on every device, and an edit
    // made at a real time is later than them.
    const QString seedHlc = Hlc(1, 0, u"seed"_s).encode();
    for (const DefaultScene &scene : defaultScenes()) {
        QVariantMap values;
        values.insert(u"uuid"_s, deterministicUuid(u"tessaline:memory_scene:"_s + scene.slug));
        values.insert(u"name"_s, scene.name);
        values.insert(u"slug"_s, scene.slug);
        values.insert(u"category"_s, u"general"_s);
        values.insert(u"icon"_s, scene.icon);
        values.insert(u"summary"_s, scene.summary);
        values.insert(u"sort_order"_s, scene.sortOrder);
        values.insert(u"created_at"_s, 1);
        values.insert(u"updated_at"_s, 1);
        values.insert(u"hlc"_s, seedHlc);
        values.insert(u"rev"_s, 1);
        // A scene whose uuid is already there is kept as it stands, through the unique index.
        db.insert(u"memory_scenes"_s, values, OnConflict::Ignore);
    }
}

// Each test stands alone, so a file at version 11 runs steps 12 to 15 and one at 15 or above runs
// none. A new step goes at the end with the next number, and its columns also go into the lists at
// the top, or new files would lack them. nowMs is used by step 3 only.
void migrate(SqliteConnection &db, int oldVersion, qint64 nowMs)
{
    if (oldVersion < 2)
        db.execute(u"ALTER TABLE notes ADD COLUMN doc TEXT"_s);
    if (oldVersion < 3)
        step3(db, nowMs);
    if (oldVersion < 4)
        db.execute(u"ALTER TABLE notes ADD COLUMN sync_hlc TEXT"_s);
    if (oldVersion < 5)
        db.execute(createTableIfMissing(u"peers"_s, peersColumns(false)));
    // parent_uuid and its index are left to step 12: the index could not be made here, as a table
    // created by this step does not have the column yet.
    if (oldVersion < 6) {
        executeAll(db, {
                           u"ALTER TABLE notes ADD COLUMN project_uuid TEXT"_s,
                           ifMissing(indexNotesProject),
                           createTableIfMissing(u"projects"_s, projectsColumns(false)),
                           ifMissing(indexProjectsUuid),
                           ifMissing(indexProjectsLive),
                       });
    }
    if (oldVersion < 7)
        db.execute(u"ALTER TABLE notes ADD COLUMN source_path TEXT"_s);
    if (oldVersion < 8) {
        executeAll(db, {
                           createTableIfMissing(u"annotations"_s, annotationsColumns),
                           ifMissing(indexAnnotationsNote),
                       });
    }
    if (oldVersion < 9) {
        executeAll(db, {
                           createTableIfMissing(u"proposals"_s, proposalsColumns),
                           ifMissing(indexProposalsPending),
                           createTableIfMissing(u"note_snapshots"_s, noteSnapshotsColumns),
                           ifMissing(indexSnapshotsNote),
                       });
    }
    if (oldVersion < 10) {
        createMemoryTables(db);
        seedDefaultMemoryScenes(db);
    }
    // Step 10 creates memory_scenes from the current list, which has mbti already, so a file from
    // version 9 finds the column here and one at version 10 may lack it. A plain ALTER TABLE would
    // fail for the former.
    if (oldVersion < 11)
        addColumnIfMissing(db, u"memory_scenes"_s, u"mbti"_s, u"TEXT"_s);
    if (oldVersion < 12) {
        addColumnIfMissing(db, u"projects"_s, u"parent_uuid"_s, u"TEXT"_s);
        db.execute(ifMissing(indexProjectsParent));
    }
    if (oldVersion < 13) {
        // Rows that exist take markdown from the default, then the update turns the tagged
        // documents into papers. The tag is compared with its exact case, so a document tagged pdf
        // stays markdown.
        addColumnIfMissing(db, u"notes"_s, u"doc_format"_s, u"TEXT NOT NULL DEFAULT 'markdown'"_s);
        // Papers imported before the format column existed were marked by
        // their "PDF" tag; only documents count, a memo tagged PDF stays.
        db.execute(u"UPDATE notes SET doc_format = ? WHERE kind = ? AND id IN "
                   "(SELECT note_id FROM note_tags WHERE name = ?)"_s,
                   {u"paper"_s, u"doc"_s, u"PDF"_s});
    }
    if (oldVersion < 14)
        addColumnIfMissing(db, u"notes"_s, u"memo_status"_s, u"TEXT NOT NULL DEFAULT 'active'"_s);
    if (oldVersion < 15)
        addColumnIfMissing(db, u"peers"_s, u"removed_at"_s, u"INTEGER"_s);
}

// Tied to no version, since it adds no column: IF NOT EXISTS lets it run any number of times. It
// needs the current notes columns, so it belongs after createSchema or migrate.
void ensureReadIndexes(SqliteConnection &db)
{
    // idx_notes_kinds suits _documentCounts: deleted_at and kind are fixed there, which leaves the
    // Spaces in order for the grouping. idx_notes_media holds just the rows that satisfy
    // mayNameMedia, and SQLite uses it only for a query whose own condition implies that one. A
    // changed condition needs a new index name, because IF NOT EXISTS looks at the name alone and
    // would keep the old index.
    executeAll(db,
               {
                   u"CREATE INDEX IF NOT EXISTS idx_notes_clock ON notes(updated_at, hlc)"_s,
                   u"CREATE INDEX IF NOT EXISTS idx_notes_kinds ON notes(deleted_at, kind, project_uuid)"_s,
                   u"CREATE INDEX IF NOT EXISTS idx_notes_pinned ON notes(deleted_at, pinned DESC, created_at DESC)"_s,
                   u"CREATE INDEX IF NOT EXISTS idx_notes_media ON notes(deleted_at) WHERE %1"_s.arg(mayNameMedia),
               });
}

// Returns the stored id, or makes and stores one when there is none. It has to stay the same over
// time, because step3 builds the notes' clock values with it. The meta table must exist.
QString ensureDeviceId(SqliteConnection &db)
{
    const SqlRows rows = db.query(u"meta"_s, {u"value"_s}, u"key = ?"_s, {u"device_id"_s}, {}, 1);
    if (!rows.isEmpty())
        return rows.first().value(u"value"_s).toString();
    const QString id = newDeviceId();
    QVariantMap values;
    values.insert(u"key"_s, u"device_id"_s);
    values.insert(u"value"_s, id);
    db.insert(u"meta"_s, values, OnConflict::Ignore);
    return id;
}

} // namespace NotesSchema
