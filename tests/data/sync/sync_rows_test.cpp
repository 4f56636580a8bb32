/*
 * Exercises the single-row side of synchronisation: peer rows are upserted, read back by uuid and
 * compared as text, for notes, projects, memory scenes, memory items and annotations. Peer values
 * are either normalised or refused before they are stored, and storing them must not look like a
 * local edit, so revision, clock and change hook are watched. The exception is the conflict copy,
 * which is a stamped local note. Further tests cover the clock that follows peers, the group
 * secret kept outside the meta table, and the lookups that find media in use and on disk.
 */
#include "app/common/app_error.h"
#include "app/data/notes/annotation_store.h"
#include "app/data/store/hlc.h"
#include "app/data/notes/image_store.h"
#include "app/data/memory/memory_store.h"
#include "app/data/store/notes_schema.h"
#include "app/data/sync/sync_rows.h"
#include "app/data/sync/sync_secrets.h"
#include "tests/data/open_store_fixture.h"
#include "tests/data/shown_language.h"
#include "tests/data/synced_table_cases.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>
#include <limits>

using namespace Qt::StringLiterals;
using DbTest::wait;

namespace {

using namespace SyncedTableCases;

class SyncRowsTest : public OpenStoreFixture {
protected:
    void SetUp() override
    {
        // ImageStore is reset on both sides of a test, before the base class sets up and after it
        // tears down, so that nothing it holds passes from one test to the next.
        ImageStore::resetForTesting();
        OpenStoreFixture::SetUp();
        db().setOnChange([this](int) { ++m_hookCalls; });
    }

    void TearDown() override
    {
        db().setOnChange({});
        OpenStoreFixture::TearDown();
        ImageStore::resetForTesting();
    }

    // Two equal readings show that the clock did not move in between, neither by a stamp nor by a
    // peer's time.
    QString clockText() const { return NotesDb::instance().clock()->encode(); }

    int m_hookCalls = 0;
};

TEST_F(SyncRowsTest, EveryTableRoundTripsEveryColumnWithoutStamping)
{
    const qint64 revision = db().revision().value();
    const QString clock = clockText();
    for (const Table &table : tables()) {
        SCOPED_TRACE(table.name);
        const QString uuid = table.row.value(u"uuid"_s).toString();

        // What a peer sends back comes back unchanged.
        wait(table.upsert(db(), table.row));
        EXPECT_EQ(rowText(wait(table.byUuid(db(), uuid))), rowText(table.row));
        // The second upsert meets a stored uuid, so this time the row is overwritten instead of
        // inserted.
        const QVariantMap second = with(table.row, table.changed);
        wait(table.upsert(db(), second));
        EXPECT_EQ(rowText(wait(table.byUuid(db(), uuid))), rowText(second));

        const QList<QVariantMap> all = wait(table.all(db()));
        const auto found = std::find_if(all.cbegin(), all.cend(),
                                        [&uuid](const QVariantMap &row) { return row.value(u"uuid"_s) == uuid; });
        ASSERT_NE(found, all.cend());
        EXPECT_EQ(rowText(*found), rowText(second));

        // Marking sets sync_hlc and leaves the other columns as they were. The mark for a uuid
        // that is not stored is passed over without an error.
        if (table.mark) {
            QHash<QString, QString> marks;
            marks.insert(uuid, u"99-0000-x"_s);
            marks.insert(u"no-such-row"_s, u"99-0000-x"_s);
            wait(table.mark(db(), marks));
            EXPECT_EQ(rowText(wait(table.byUuid(db(), uuid))),
                      rowText(with(second, {{u"sync_hlc"_s, u"99-0000-x"_s}})));
        }
        EXPECT_EQ(rowText(wait(table.byUuid(db(), u"unknown"_s))), "none");
    }
    // Writing and marking peer rows are no local edits: the revision would otherwise rise and the
    // hook would announce a change.
    EXPECT_EQ(db().revision().value(), revision);
    EXPECT_EQ(clockText(), clock);
    EXPECT_EQ(m_hookCalls, 0);
}

TEST_F(SyncRowsTest, AbsentValuesTakeTheColumnDefaults)
{
    const qint64 now = nowMs;
    struct Case {
        const char *table;
        UpsertOf upsert;
        RowOf byUuid;
        QVariantMap sent;
        QVariantMap stored;
    };
    // An explicit null counts as absent: the null title is stored as empty text. Absent times
    // become the current time, rev becomes 1, and sync_hlc takes over the row's hlc, so 5-0000-x
    // appears twice in the project, while a row without an hlc gets empty text in both.
    const std::vector<Case> cases = {
        {"notes",
         upsertNote,
         SyncRows::rowByUuid,
         {{u"uuid"_s, u"n"_s}, {u"title"_s, QVariant()}, {u"tags"_s, QVariantList()}},
         {{u"uuid"_s, u"n"_s},
          {u"kind"_s, u"memo"_s},
          {u"doc_format"_s, u"markdown"_s},
          {u"memo_status"_s, u"active"_s},
          {u"title"_s, u""_s},
          {u"excerpt"_s, u""_s},
          {u"text"_s, u""_s},
          {u"doc"_s, QVariant()},
          {u"content"_s, QVariant()},
          {u"content_hash"_s, QVariant()},
          {u"created_at"_s, n(now)},
          {u"updated_at"_s, n(now)},
          {u"hlc"_s, u""_s},
          {u"rev"_s, n(1)},
          {u"pinned"_s, n(0)},
          {u"audio"_s, QVariant()},
          {u"duration_ms"_s, n(0)},
          {u"deleted_at"_s, QVariant()},
          {u"sync_hlc"_s, u""_s},
          {u"project_uuid"_s, QVariant()},
          {u"tags"_s, QStringList()}}},
        {"projects",
         SyncRows::upsertRemoteProject,
         SyncRows::projectRowByUuid,
         {{u"uuid"_s, u"p"_s}, {u"hlc"_s, u"5-0000-x"_s}},
         {{u"uuid"_s, u"p"_s},
          {u"name"_s, u""_s},
          {u"parent_uuid"_s, QVariant()},
          {u"brief"_s, u""_s},
          {u"status"_s, u"active"_s},
          {u"main_doc_uuid"_s, QVariant()},
          {u"workspace_path"_s, QVariant()},
          {u"created_at"_s, n(now)},
          {u"updated_at"_s, n(now)},
          {u"hlc"_s, u"5-0000-x"_s},
          {u"rev"_s, n(1)},
          {u"deleted_at"_s, QVariant()},
          {u"sync_hlc"_s, u"5-0000-x"_s}}},
        {"memory_scenes",
         SyncRows::upsertRemoteMemoryScene,
         SyncRows::memorySceneRowByUuid,
         {{u"uuid"_s, u"s"_s}},
         {{u"uuid"_s, u"s"_s},
          {u"name"_s, u""_s},
          {u"slug"_s, u""_s},
          {u"category"_s, u"custom"_s},
          {u"icon"_s, u"auto_awesome"_s},
          {u"summary"_s, u""_s},
          {u"mbti"_s, QVariant()},
          {u"sort_order"_s, n(100)},
          {u"created_at"_s, n(now)},
          {u"updated_at"_s, n(now)},
          {u"hlc"_s, u""_s},
          {u"rev"_s, n(1)},
          {u"deleted_at"_s, QVariant()},
          {u"sync_hlc"_s, u""_s}}},
        {"memory_items",
         SyncRows::upsertRemoteMemoryItem,
         SyncRows::memoryItemRowByUuid,
         {{u"uuid"_s, u"i"_s}},
         {{u"uuid"_s, u"i"_s},
          {u"scene_uuid"_s, u""_s},
          {u"kind"_s, u"knowledge"_s},
          {u"title"_s, u""_s},
          {u"content"_s, u""_s},
          {u"rationale"_s, u""_s},
          {u"source"_s, u"user"_s},
          {u"source_note_uuid"_s, QVariant()},
          {u"status"_s, u"active"_s},
          {u"superseded_by"_s, QVariant()},
          {u"pinned"_s, n(0)},
          {u"created_at"_s, n(now)},
          {u"updated_at"_s, n(now)},
          {u"hlc"_s, u""_s},
          {u"rev"_s, n(1)},
          {u"deleted_at"_s, QVariant()},
          {u"sync_hlc"_s, u""_s}}},
        {"annotations",
         SyncRows::upsertRemoteAnnotation,
         SyncRows::annotationRowByUuid,
         {{u"uuid"_s, u"a"_s}},
         {{u"uuid"_s, u"a"_s},
          {u"note_uuid"_s, u""_s},
          {u"quote"_s, u""_s},
          {u"prefix"_s, u""_s},
          {u"suffix"_s, u""_s},
          {u"color"_s, u"amber"_s},
          {u"comment"_s, u""_s},
          {u"created_at"_s, n(now)},
          {u"updated_at"_s, n(now)},
          {u"deleted_at"_s, QVariant()}}},
    };
    for (const Case &c : cases) {
        wait(c.upsert(db(), c.sent));
        const QString uuid = c.sent.value(u"uuid"_s).toString();
        EXPECT_EQ(rowText(wait(c.byUuid(db(), uuid))), rowText(c.stored)) << c.table;
    }
}

TEST_F(SyncRowsTest, APeersNoteValuesAreReadAsTheStoreKeepsThem)
{
    // A case sends one value and looks at one column, which need not be the same: the hlc sent
    // shows up in sync_hlc.
    struct Case {
        QVariantMap sent;
        QString column;
        QVariant stored;
    };
    // An unknown doc_format or memo_status falls back to the default, so pdf is kept as markdown
    // and later as active, while paper and done pass. Tags lose duplicates and come back sorted,
    // b, a, b becoming a, b. A time sent as 1234.0 is accepted because it is whole; 1.5 is refused
    // in the malformed cases below.
    const std::vector<Case> cases = {
        {{{u"doc_format"_s, u"pdf"_s}}, u"doc_format"_s, u"markdown"_s},
        {{{u"doc_format"_s, u"paper"_s}}, u"doc_format"_s, u"paper"_s},
        {{{u"memo_status"_s, u"later"_s}}, u"memo_status"_s, u"active"_s},
        {{{u"memo_status"_s, u"done"_s}}, u"memo_status"_s, u"done"_s},
        {{{u"tags"_s, QVariantList{u"b"_s, u"a"_s, u"b"_s}}}, u"tags"_s, QStringList{u"a"_s, u"b"_s}},
        {{{u"created_at"_s, 1234.0}}, u"created_at"_s, n(1234)},
        {{{u"hlc"_s, u"7-0000-p"_s}}, u"sync_hlc"_s, u"7-0000-p"_s},
    };
    int i = 0;
    for (const Case &c : cases) {
        const QString uuid = u"note-%1"_s.arg(i++);
        wait(SyncRows::upsertRemote(db(), with(c.sent, {{u"uuid"_s, uuid}})));
        const std::optional<QVariantMap> row = wait(SyncRows::rowByUuid(db(), uuid));
        ASSERT_TRUE(row);
        EXPECT_EQ(rowText(QVariantMap{{c.column, row->value(c.column)}}), rowText(QVariantMap{{c.column, c.stored}}));
    }
}

TEST_F(SyncRowsTest, WithoutMarkSyncedTheExchangedClockStaysAsItWas)
{
    // With the last argument false a new row gets a null sync_hlc, not the empty text it has when
    // the hlc is absent and the argument is left out.
    wait(SyncRows::upsertRemote(db(), {{u"uuid"_s, u"n"_s}, {u"hlc"_s, u"5-0000-p"_s}}, false));
    EXPECT_TRUE(wait(SyncRows::rowByUuid(db(), u"n"_s))->value(u"sync_hlc"_s).isNull());

    wait(SyncRows::markSynced(db(), {{u"n"_s, u"5-0000-p"_s}}));
    // The note now counts as exchanged at 5. The update to 6 moves hlc only, so the difference
    // between the two columns still shows a version that was not marked.
    wait(SyncRows::upsertRemote(db(), {{u"uuid"_s, u"n"_s}, {u"hlc"_s, u"6-0000-p"_s}}, false));
    const QVariantMap row = *wait(SyncRows::rowByUuid(db(), u"n"_s));
    EXPECT_EQ(row.value(u"hlc"_s).toString(), u"6-0000-p"_s);
    EXPECT_EQ(row.value(u"sync_hlc"_s).toString(), u"5-0000-p"_s);
}

TEST_F(SyncRowsTest, ALinkedFileAndTheLocalIdNeverTravel)
{
    CreateDocOptions options;
    // sourcePath ties the note to a file on this device; neither it nor the numeric id may appear
    // in the exported row.
    options.sourcePath = u"/home/me/notes/a.md"_s;
    const Note local = wait(db().createDoc(u"# Local"_s, options));

    QVariantMap row = *wait(SyncRows::rowByUuid(db(), local.uuid));
    EXPECT_FALSE(row.contains(u"id"_s));
    EXPECT_FALSE(row.contains(u"source_path"_s));

    // The peer sends both anyway. The new content shows that the row was applied, so id and path
    // are unchanged because they were ignored, not because the upsert did nothing. The offset of
    // 100 makes the id sent differ from the stored one.
    row.insert(u"content"_s, u"# From the peer"_s);
    row.insert(u"id"_s, n(local.id + 100));
    row.insert(u"source_path"_s, u"/etc/passwd"_s);
    wait(SyncRows::upsertRemote(db(), row));

    const SqlRows stored = rows(u"SELECT id, source_path, content FROM notes WHERE uuid = ?"_s, {local.uuid});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first()[u"id"_s].toLongLong(), local.id);
    EXPECT_EQ(stored.first()[u"source_path"_s].toString(), u"/home/me/notes/a.md"_s);
    EXPECT_EQ(stored.first()[u"content"_s].toString(), u"# From the peer"_s);
}

TEST_F(SyncRowsTest, AMalformedPeerRowIsRefusedAndLaterListsStillWork)
{
    // A valid base row; with() breaks one value at a time, so a refusal has a single cause.
    const QVariantMap note = {{u"uuid"_s, u"bad"_s}, {u"text"_s, u"x"_s}};
    struct Case {
        const char *table;
        UpsertOf upsert;
        RowOf byUuid;
        QVariantMap sent;
    };
    // Types are strict for notes: a text that looks like a number, a boolean for pinned and a
    // fraction for a time are refused rather than converted. An hlc needs two numbers and a device
    // without hyphens, so 12-0001-pe-er fails, and both numbers have a limit: 9223372036854775807,
    // the largest qint64, is already too high, and 18446744073709551616 does not even fit 64 bits.
    // Tags must be a list of texts, and a uuid must be a text that is present and not empty.
    const std::vector<Case> cases = {
        {"notes", upsertNote, SyncRows::rowByUuid, {{u"uuid"_s, n(5)}}},
        {"notes", upsertNote, SyncRows::rowByUuid, {{u"text"_s, u"no uuid"_s}}},
        {"notes", upsertNote, SyncRows::rowByUuid, {{u"uuid"_s, u""_s}}},
        {"notes", upsertNote, SyncRows::rowByUuid, with(note, {{u"text"_s, n(3)}})},
        {"notes", upsertNote, SyncRows::rowByUuid, with(note, {{u"created_at"_s, u"yesterday"_s}})},
        {"notes", upsertNote, SyncRows::rowByUuid, with(note, {{u"updated_at"_s, 1.5}})},
        {"notes", upsertNote, SyncRows::rowByUuid, with(note, {{u"deleted_at"_s, u"0"_s}})},
        {"notes", upsertNote, SyncRows::rowByUuid, with(note, {{u"pinned"_s, true}})},
        {"notes", upsertNote, SyncRows::rowByUuid, with(note, {{u"content"_s, n(4)}})},
        {"notes", upsertNote, SyncRows::rowByUuid, with(note, {{u"hlc"_s, n(9)}})},
        {"notes", upsertNote, SyncRows::rowByUuid, with(note, {{u"hlc"_s, u"soon"_s}})},
        {"notes", upsertNote, SyncRows::rowByUuid, with(note, {{u"hlc"_s, u"12-0001-pe-er"_s}})},
        {"notes", upsertNote, SyncRows::rowByUuid, with(note, {{u"hlc"_s, u"12-9223372036854775807-peer"_s}})},
        {"notes", upsertNote, SyncRows::rowByUuid, with(note, {{u"hlc"_s, u"9223372036854775807-0000-peer"_s}})},
        {"notes", upsertNote, SyncRows::rowByUuid,
         with(note, {{u"updated_at"_s, n(std::numeric_limits<qint64>::max())}})},
        {"notes", upsertNote, SyncRows::rowByUuid, with(note, {{u"tags"_s, u"a"_s}})},
        {"notes", upsertNote, SyncRows::rowByUuid, with(note, {{u"tags"_s, QVariantList{n(1)}}})},
        {"projects",
         SyncRows::upsertRemoteProject,
         SyncRows::projectRowByUuid,
         {{u"uuid"_s, u"bad"_s}, {u"name"_s, n(1)}}},
        {"projects",
         SyncRows::upsertRemoteProject,
         SyncRows::projectRowByUuid,
         {{u"uuid"_s, u"bad"_s}, {u"created_at"_s, u"x"_s}}},
        {"memory_scenes",
         SyncRows::upsertRemoteMemoryScene,
         SyncRows::memorySceneRowByUuid,
         {{u"uuid"_s, u"bad"_s}, {u"sort_order"_s, u"first"_s}}},
        {"memory_scenes",
         SyncRows::upsertRemoteMemoryScene,
         SyncRows::memorySceneRowByUuid,
         {{u"uuid"_s, u"bad"_s}, {u"updated_at"_s, u"x"_s}}},
        {"memory_scenes",
         SyncRows::upsertRemoteMemoryScene,
         SyncRows::memorySceneRowByUuid,
         {{u"uuid"_s, u"bad"_s}, {u"hlc"_s, u"1-18446744073709551616-x"_s}}},
        {"projects",
         SyncRows::upsertRemoteProject,
         SyncRows::projectRowByUuid,
         {{u"uuid"_s, u"bad"_s}, {u"updated_at"_s, n(Hlc::maxPart + 1)}}},
        {"memory_items",
         SyncRows::upsertRemoteMemoryItem,
         SyncRows::memoryItemRowByUuid,
         {{u"uuid"_s, u"bad"_s}, {u"hlc"_s, u"x-0000-y"_s}}},
        {"memory_items",
         SyncRows::upsertRemoteMemoryItem,
         SyncRows::memoryItemRowByUuid,
         {{u"uuid"_s, u"bad"_s}, {u"scene_uuid"_s, n(2)}}},
        {"memory_items",
         SyncRows::upsertRemoteMemoryItem,
         SyncRows::memoryItemRowByUuid,
         {{u"uuid"_s, u"bad"_s}, {u"created_at"_s, u"x"_s}}},
        {"annotations",
         SyncRows::upsertRemoteAnnotation,
         SyncRows::annotationRowByUuid,
         {{u"uuid"_s, u"bad"_s}, {u"created_at"_s, u"x"_s}}},
        {"annotations",
         SyncRows::upsertRemoteAnnotation,
         SyncRows::annotationRowByUuid,
         {{u"uuid"_s, u"bad"_s}, {u"note_uuid"_s, n(1)}}},
    };
    const qint64 revision = db().revision().value();
    for (const Case &c : cases) {
        const std::string shown = std::string(c.table) + "\n" + rowText(c.sent);
        EXPECT_THROW(wait(c.upsert(db(), c.sent)), InvalidArgumentError) << shown;
        EXPECT_FALSE(wait(c.byUuid(db(), u"bad"_s))) << shown;
    }
    // The local conflict copy checks its row the same way and throws before it changes the store,
    // or the revision below would have moved.
    EXPECT_THROW(wait(SyncRows::cloneAsConflict(db(), with(note, {{u"title"_s, n(1)}}))), InvalidArgumentError);
    EXPECT_EQ(db().revision().value(), revision);

    // The stores' own lists read every row.
    EXPECT_NO_THROW(wait(db().list()));
    EXPECT_NO_THROW(wait(db().listProjects(true)));
    const QList<MemoryScene> scenes = wait(MemoryStore::listMemoryScenes(db()));
    // Three scenes are listed although no case stored one, so none of the refused scenes slipped
    // in.
    EXPECT_EQ(scenes.size(), 3);
    EXPECT_NO_THROW(wait(MemoryStore::listMemoryItems(db(), scenes.first().uuid, true)));
    EXPECT_NO_THROW(wait(AnnotationStore::listAnnotations(db(), u"bad"_s)));
}

// A uuid reaches the store's keys and the Markdown mirror's front matter: one
// with a line break, a control or bidi character or anything else a uuid
// never holds refuses its row, as any malformed value does.
TEST_F(SyncRowsTest, APeerRowWhoseUuidIsMalformedIsRefusedAndStoresNothing)
{
    const ShownLanguage english(true);
    // The uuid is checked against a small set of characters, not against a general notion of
    // letters, so n followed by ü fails too. The last entry is 65 characters long, one over the
    // limit that the 64 of the well-formed list still meet.
    const QStringList malformed = {
        u"n-1\nevil: true"_s, u"n-1\r"_s,     u"n\t1"_s, u"n"_s + QChar(0) + u"1"_s,
        u"n-1\u202E"_s,       u"\u200Fn-1"_s, u"n 1"_s,  u"n:1"_s,
        u"../n-1"_s,          u"\"n-1\""_s,   u"nü"_s,   u"a"_s.repeated(65),
    };
    const QStringList wellFormed = {u"0f8fad5b-d9cb-469f-a165-70867728950e"_s, u"hl_1714000000000_k3j9x2"_s,
                                    u"a"_s.repeated(64)};
    for (const Table &table : tables()) {
        // Taken before the attempts, so that a row stored under an altered uuid would show in the
        // count even though the lookup by the uuid sent finds nothing.
        const qsizetype before = wait(table.all(db())).size();
        for (const QString &uuid : malformed) {
            const std::string shown = std::string(table.name) + " " + uuid.toStdString();
            // Caught by hand because the detail text is compared as well; ADD_FAILURE is reached
            // only when the upsert did not throw.
            try {
                wait(table.upsert(db(), with(table.row, {{u"uuid"_s, uuid}})));
                ADD_FAILURE() << "stored " << shown;
            } catch (const InvalidArgumentError &error) {
                EXPECT_EQ(error.detail(),
                          u"Invalid synchronised row (%1): the uuid is malformed (1 to 64 letters, digits, \"-\" or "
                          u"\"_\" expected)"_s.arg(QString::fromLatin1(table.name)))
                    << shown;
            }
            EXPECT_FALSE(wait(table.byUuid(db(), uuid))) << shown;
        }
        EXPECT_EQ(wait(table.all(db())).size(), before) << table.name;
        for (const QString &uuid : wellFormed) {
            wait(table.upsert(db(), with(table.row, {{u"uuid"_s, uuid}})));
            EXPECT_TRUE(wait(table.byUuid(db(), uuid))) << table.name << " " << uuid.toStdString();
        }
    }
}

TEST_F(SyncRowsTest, AnAnnotationFromAPeerKeepsItsColourAndWholeTimes)
{
    // Annotations are read more loosely than notes: the colour is kept as sent, and fractional
    // times are cut towards zero, 12.9 to 12 and -3.7 to -3, where rounding down would give -4.
    wait(SyncRows::upsertRemoteAnnotation(db(), {{u"uuid"_s, u"a"_s},
                                                 {u"note_uuid"_s, u"n"_s},
                                                 {u"color"_s, u"red;background:url(x)"_s},
                                                 {u"created_at"_s, 12.9},
                                                 {u"updated_at"_s, -3.7},
                                                 {u"deleted_at"_s, 5.5}}));
    const QVariantMap row = *wait(SyncRows::annotationRowByUuid(db(), u"a"_s));
    EXPECT_EQ(row.value(u"color"_s).toString(), u"red;background:url(x)"_s);
    EXPECT_EQ(rowText(QVariantMap{{u"c"_s, row.value(u"created_at"_s)},
                                  {u"u"_s, row.value(u"updated_at"_s)},
                                  {u"d"_s, row.value(u"deleted_at"_s)}}),
              rowText(QVariantMap{{u"c"_s, n(12)}, {u"u"_s, n(-3)}, {u"d"_s, n(5)}}));
}

TEST_F(SyncRowsTest, TheConflictCopyIsAStampedLocalNoteWithALabelledTitle)
{
    // Local time, as the label shows hour and minute in this device's zone. The store's clock is
    // moved to that instant because the copy takes its times and its label from it.
    const qint64 march7 = QDateTime(QDate(2024, 3, 7), QTime(9, 5)).toMSecsSinceEpoch();
    m_clock.advance(march7 - m_clock.nowMs());
    struct Case {
        bool english;
        QString title;
        QString copyTitle;
    };
    // Titles are cut at 60 characters, so a title that already fills them leaves no room for the
    // label.
    const QString long60 = QString(60, u'x');
    const std::vector<Case> cases = {
        {true, u"Plan"_s, u"Plan (Conflict 03-07 09:05)"_s},
        {false, u"Plan"_s, u"Plan（冲突副本 03-07 09:05）"_s},
        {true, long60, long60},
    };
    const Project space = wait(db().createProject(u"Space"_s, QString()));
    for (const Case &c : cases) {
        const ShownLanguage language(c.english);
        CreateDocOptions options;
        // The note gets a project, a linked file, a tag, a pin and a sync mark, so that the
        // comparison below shows what the copy keeps (project, tag) and what it drops (file, pin,
        // mark).
        options.projectUuid = space.uuid;
        options.sourcePath = u"/home/me/plan.md"_s;
        const Note local = wait(db().createDoc(u"# "_s + c.title + u"\n\n#idea"_s, options));
        wait(db().setPinned(local.id, true));
        wait(SyncRows::markSynced(db(), {{local.uuid, u"1-0000-p"_s}}));
        const QVariantMap mine = *wait(SyncRows::rowByUuid(db(), local.uuid));
        const qint64 revision = db().revision().value();
        const int hooks = m_hookCalls;

        wait(SyncRows::cloneAsConflict(db(), mine));
        EXPECT_EQ(db().revision().value(), revision + 1);
        EXPECT_EQ(m_hookCalls, hooks + 1);

        const SqlRows copies = rows(u"SELECT uuid, source_path FROM notes WHERE id = "
                                    u"(SELECT MAX(id) FROM notes)"_s);
        ASSERT_EQ(copies.size(), 1);
        EXPECT_TRUE(copies.first()[u"source_path"_s].isNull());
        const QString copyUuid = copies.first()[u"uuid"_s].toString();
        ASSERT_NE(copyUuid, local.uuid);
        const QVariantMap copy = *wait(SyncRows::rowByUuid(db(), copyUuid));
        // The expected row starts from the local one, so columns not named here must be copied
        // unchanged. The clock stands still at march7, which gives both times, and the hlc is the
        // last stamp issued, which is the clock's present text.
        const QVariantMap expected = with(mine, {{u"uuid"_s, copyUuid},
                                                 {u"title"_s, c.copyTitle},
                                                 {u"created_at"_s, n(march7)},
                                                 {u"updated_at"_s, n(march7)},
                                                 {u"hlc"_s, clockText()},
                                                 {u"rev"_s, n(1)},
                                                 {u"pinned"_s, n(0)},
                                                 {u"deleted_at"_s, QVariant()},
                                                 {u"sync_hlc"_s, QVariant()}});
        EXPECT_EQ(rowText(copy), rowText(expected));

        // The peer's version then replaces the local one.
        const QVariantMap theirs = with(mine, {{u"content"_s, u"# Theirs"_s}, {u"hlc"_s, u"9-0000-p"_s}});
        // 9-0000-p is far below the local stamp and still wins: upsertRemote compares no versions,
        // so the caller has to decide beforehand which side prevails.
        wait(SyncRows::upsertRemote(db(), theirs));
        const QVariantMap replaced = *wait(SyncRows::rowByUuid(db(), local.uuid));
        EXPECT_EQ(replaced.value(u"content"_s).toString(), u"# Theirs"_s);
        EXPECT_EQ(replaced.value(u"sync_hlc"_s).toString(), u"9-0000-p"_s);
    }
    // A title ending in a tag keeps the whole label (a Markdown title line
    // may still hold its tags).
    const ShownLanguage chinese(false);
    EXPECT_EQ(SyncRows::conflictTitle(u"Mine #t"_s, march7), u"Mine（冲突副本 03-07 09:05）"_s);
}

TEST(SyncRowsLabelTest, AnEditedTitleKeepsTheConflictLabelOfTheStoredOne)
{
    struct Case {
        const char *name;
        QString stored;
        QString title;
        QString kept;
    };
    // The label is recognised by its full form at the end of the stored title, in either language
    // whatever language is shown, and is then carried over to the new title. A label elsewhere in
    // the title, or one without a date and time, is ordinary text. In the last case 58 characters
    // plus the label are cut at 60, which leaves two characters of it.
    const std::vector<Case> cases{
        {"Chinese label", u"Plan（冲突副本 03-07 09:05）"_s, u"Plan B"_s, u"Plan B（冲突副本 03-07 09:05）"_s},
        {"English label", u"Plan (Conflict 03-07 09:05)"_s, u"Plan B"_s, u"Plan B (Conflict 03-07 09:05)"_s},
        {"label already there", u"Plan（冲突副本 03-07 09:05）"_s, u"Plan（冲突副本 03-07 09:05）"_s,
         u"Plan（冲突副本 03-07 09:05）"_s},
        {"no label", u"Plan"_s, u"Plan B"_s, u"Plan B"_s},
        {"a label not at the end", u"（冲突副本 03-07 09:05） Plan"_s, u"Plan B"_s, u"Plan B"_s},
        {"a label-like text", u"Plan (Conflict soon)"_s, u"Plan B"_s, u"Plan B"_s},
        {"a long title loses the label to the cut", u"x（冲突副本 03-07 09:05）"_s, QString(58, u'y'),
         QString(58, u'y') + u"（冲"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SyncRows::keepConflictLabel(c.stored, c.title), c.kept);
    }
    // A copy of a copy carries one label, its own.
    const ShownLanguage chinese(false);
    const qint64 march7 = QDateTime(QDate(2026, 3, 7), QTime(9, 5)).toMSecsSinceEpoch();
    EXPECT_EQ(SyncRows::conflictTitle(u"Plan（冲突副本 01-02 03:04）"_s, march7), u"Plan（冲突副本 03-07 09:05）"_s);
}

TEST_F(SyncRowsTest, APeersClockMovesOursOnlyForward)
{
    const QString device = db().deviceId();
    const qint64 revision = db().revision().value();
    struct Case {
        QString observed;
        QString clock;
    };
    // The cases build on one another, each starting from the clock the one before it left. A later
    // stamp is taken over with its time and a counter one higher, under this device's id:
    // 5000-0003-zz gives 5000-0004. With time and counter equal the device id decides, so zzzz,
    // sorting after ours, still moves the counter to 0005. Earlier, equal and unreadable stamps
    // change nothing.
    const std::vector<Case> cases = {
        {u"5000-0003-zz"_s, u"5000-0004-"_s + device},
        {u"4000-0009-zz"_s, u"5000-0004-"_s + device},        // earlier
        {u"5000-0004-"_s + device, u"5000-0004-"_s + device}, // equal
        {u"garbage"_s, u"5000-0004-"_s + device},
        {u"12-3"_s, u"5000-0004-"_s + device},
        {QString(), u"5000-0004-"_s + device},
        {u"5000-0004-zzzz"_s, u"5000-0005-"_s + device}, // same time, later device
        {u"7000-0000-a"_s, u"7000-0001-"_s + device},
        {u"9223372036854775807-0000-zz"_s, u"7000-0001-"_s + device}, // beyond any clock
        {u"7000-9223372036854775807-zz"_s, u"7000-0001-"_s + device},
    };
    for (const Case &c : cases) {
        db().observeHlc(c.observed);
        EXPECT_EQ(clockText(), c.clock) << c.observed.toStdString();
    }

    // The store's time is not yet past 7000, so the stamp keeps 7000 and counts up from 0001. Ten
    // seconds later the time is ahead, and the stamp takes it with the counter back at 0000.
    EXPECT_EQ(db().issueSyncHlc(), u"7000-0002-"_s + device);
    m_clock.advance(10'000);
    const qint64 now = m_clock.nowMs();
    EXPECT_EQ(db().issueSyncHlc(), u"%1-0000-%2"_s.arg(now).arg(device));
    EXPECT_EQ(db().issueSyncHlc(), u"%1-0001-%2"_s.arg(now).arg(device));
    EXPECT_EQ(db().revision().value(), revision);
    EXPECT_EQ(m_hookCalls, 0);
}

TEST_F(SyncRowsTest, APeerRowAtTheClocksLimitIsKeptAndLaterStampsStillRead)
{
    // Both parts of the hlc and the time sit exactly on the largest value accepted; one more is
    // refused for updated_at in the malformed cases above.
    const QString max = QString::number(Hlc::maxPart);
    const QString hlc = max + u"-"_s + max + u"-peer"_s;
    wait(SyncRows::upsertRemote(db(), {{u"uuid"_s, u"edge"_s}, {u"hlc"_s, hlc}, {u"updated_at"_s, n(Hlc::maxPart)}}));
    const std::optional<QVariantMap> stored = wait(SyncRows::rowByUuid(db(), u"edge"_s));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value(u"hlc"_s).toString(), hlc);

    db().observeHlc(hlc);
    // After this stamp was observed the counter cannot go higher. Stamps stay at the limit, so
    // three in a row are equal, and they can still be parsed.
    for (int i = 0; i < 3; ++i) {
        const std::optional<Hlc> stamped = Hlc::parse(db().stamp().hlc);
        ASSERT_TRUE(stamped);
        EXPECT_EQ(*stamped, Hlc(Hlc::maxPart, Hlc::maxPart, db().deviceId()));
    }
    EXPECT_TRUE(Hlc::parse(db().issueSyncHlc()));
}

TEST_F(SyncRowsTest, MetaValuesAndTheGroupSecretInTheCredentialStore)
{
    EXPECT_EQ(wait(SyncRows::metaGet(db(), u"mesh_hlc"_s)), std::nullopt);
    wait(SyncRows::metaSet(db(), u"mesh_hlc"_s, u"1-0000-a"_s));
    wait(SyncRows::metaSet(db(), u"mesh_hlc"_s, u"2-0000-a"_s));
    EXPECT_EQ(wait(SyncRows::metaGet(db(), u"mesh_hlc"_s)), u"2-0000-a"_s);

    // mesh_secret is treated differently from mesh_hlc: metaSet sends it to the credential store
    // and leaves no row in meta, while metaGet returns it like an ordinary value.
    const QString item = SyncSecrets::groupSecretItem();
    wait(SyncRows::metaSet(db(), u"mesh_secret"_s, u"secret-1"_s));
    EXPECT_EQ(m_secrets.items().value(item), u"secret-1"_s);
    EXPECT_TRUE(rows(u"SELECT * FROM meta WHERE key = 'mesh_secret'"_s).isEmpty());
    EXPECT_EQ(wait(SyncRows::metaGet(db(), u"mesh_secret"_s)), u"secret-1"_s);

    // A null value removes the item, and the key then reads as never set.
    wait(SyncRows::metaSet(db(), u"mesh_secret"_s, QString()));
    EXPECT_FALSE(m_secrets.items().contains(item));
    EXPECT_EQ(wait(SyncRows::metaGet(db(), u"mesh_secret"_s)), std::nullopt);
}

TEST_F(SyncRowsTest, AGroupSecretLeftInTheTableMovesOnlyOnceTheStoreHasIt)
{
    // The row is inserted with plain SQL because metaSet would send the value to the credential
    // store.
    execute(u"INSERT INTO meta(key, value) VALUES ('mesh_secret', 'legacy')"_s);
    // Reading tries to move the secret first. While the credential store fails, metaGet throws and
    // the row stays, as deleting it would lose the only copy.
    m_secrets.setFailure(Error{u"credential-store"_s, u"locked"_s});
    EXPECT_THROW(wait(SyncRows::metaGet(db(), u"mesh_secret"_s)), AppError);
    EXPECT_EQ(rows(u"SELECT * FROM meta WHERE key = 'mesh_secret'"_s).size(), 1);

    m_secrets.setFailure(std::nullopt);
    EXPECT_EQ(wait(SyncRows::metaGet(db(), u"mesh_secret"_s)), u"legacy"_s);
    EXPECT_EQ(m_secrets.items().value(SyncSecrets::groupSecretItem()), u"legacy"_s);
    EXPECT_TRUE(rows(u"SELECT * FROM meta WHERE key = 'mesh_secret'"_s).isEmpty());

    // A newer value set while an old row lingers is not overwritten by it.
    execute(u"INSERT INTO meta(key, value) VALUES ('mesh_secret', 'stale')"_s);
    wait(SyncRows::metaSet(db(), u"mesh_secret"_s, u"new"_s));
    EXPECT_EQ(wait(SyncRows::metaGet(db(), u"mesh_secret"_s)), u"new"_s);
}

TEST_F(SyncRowsTest, TheLiveNotesThatMayNameMediaAreReadThroughTheirIndex)
{
    // The read flag tells whether the row is expected among the sources. A nullptr becomes SQL
    // NULL, while u"" becomes an empty text.
    struct Case {
        const char16_t *audio;
        const char16_t *doc;
        const char16_t *content;
        bool deleted;
        bool read;
    };
    // A recording, an image or audio block in doc, or a Markdown image in content makes a note a
    // source. A block of plain text, an ordinary link and empty texts do not, and a deleted note
    // is left out even though it names both a recording and an image.
    const QList<Case> cases = {
        {u"rec.wav", nullptr, nullptr, false, true},
        {nullptr, uR"({"b":[{"k":"image","x":"","i":"p.png","w":1,"a":1}]})", nullptr, false, true},
        {nullptr, uR"({"b":[{"k":"audio","x":"","r":"v.wav","d":5}]})", nullptr, false, true},
        {nullptr, uR"({"b":[{"k":"p","x":"only words"}]})", nullptr, false, false},
        {nullptr, nullptr, u"# T\n\n![x](images/q.png)", false, true},
        {nullptr, nullptr, u"# T\n\nno pictures [link](a.md)", false, false},
        {u"", u"", u"", false, false},
        {u"gone.wav", nullptr, u"![x](images/gone.png)", true, false},
    };
    const auto text = [](const char16_t *value) { return value ? QVariant(QString::fromUtf16(value)) : QVariant(); };
    QList<QVariantMap> expected;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        // Inserted directly so that the columns hold exactly these texts. Both times are 1 in all
        // rows, so they say nothing about the order; the expected list follows the order of
        // insertion.
        execute(u"INSERT INTO notes(uuid, text, audio, doc, content, deleted_at, created_at, updated_at) "
                "VALUES (?, '', ?, ?, ?, ?, 1, 1)"_s,
                {u"media-%1"_s.arg(i), text(c.audio), text(c.doc), text(c.content),
                 c.deleted ? QVariant(qint64(5)) : QVariant()});
        if (c.read)
            expected.append({{u"audio"_s, text(c.audio)}, {u"doc"_s, text(c.doc)}, {u"content"_s, text(c.content)}});
    }
    EXPECT_EQ(wait(SyncRows::liveMediaSources(db())), expected);

    // A library of many notes without media is not read whole for them.
    const SqlRows plan =
        rows(u"EXPLAIN QUERY PLAN SELECT audio, doc, content FROM notes WHERE deleted_at IS NULL AND %1"_s.arg(
            NotesSchema::mayNameMedia));
    ASSERT_FALSE(plan.isEmpty());
    EXPECT_TRUE(plan.last()[u"detail"_s].toString().contains(u"idx_notes_media"_s));
}

TEST_F(SyncRowsTest, LocalMediaNamesAreTheFilesOfTheAudioAndImagesFolders)
{
    const QDir folder(root());
    // Creates an empty file along with its folders. ASSERT_TRUE needs a function returning void,
    // and on failure it leaves only this lambda.
    auto touch = [](const QString &path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    // The audio folder is taken away first: a missing folder counts as empty. Files in a subfolder
    // of images and in videos are not listed either.
    ASSERT_TRUE(QDir(folder.filePath(u"audio"_s)).removeRecursively());
    touch(folder.filePath(u"images/a.png"_s));
    touch(folder.filePath(u"images/sub/b.png"_s));
    touch(folder.filePath(u"videos/c.mp4"_s));
    EXPECT_EQ(wait(SyncRows::localMediaNames(db())), QSet<QString>{u"a.png"_s});

    // A link is left out, whatever it points at: the file would not be ours.
    touch(folder.filePath(u"audio/r.m4a"_s));
    // touch() has just created the audio folder again, which the second link needs. One link
    // points at a file that is listed anyway, the other at one outside both folders.
    ASSERT_TRUE(QFile::link(folder.filePath(u"images/a.png"_s), folder.filePath(u"images/link.png"_s)));
    ASSERT_TRUE(QFile::link(folder.filePath(u"videos/c.mp4"_s), folder.filePath(u"audio/outside.wav"_s)));
    EXPECT_EQ(wait(SyncRows::localMediaNames(db())), (QSet<QString>{u"a.png"_s, u"r.m4a"_s}));
}

} // namespace
