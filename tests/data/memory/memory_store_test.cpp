/*
 * Runs MemoryStore against a real notes database and checks each operation twice: through the
 * records the store returns and through raw rows read from the file. The fixture opens the
 * database with its three seeded scenes, and small helpers create scenes and cards either through
 * the store or, for agent proposals, straight into the file. Tests take a revision or row
 * snapshot, usually advance the test clock, perform one store call, then compare revision, hlc,
 * rev and timestamps with what that call should have stamped. Deletion is soft throughout, so
 * deleted rows stay readable in the file though the lists omit them. The last tests need no
 * database: they check how rows and names turn into records and how texts follow the shown
 * language.
 */
#include "app/common/app_error.h"
#include "app/data/store/ids.h"
#include "app/data/memory/memory_store.h"
#include "tests/data/notes_db_fixture.h"
#include "tests/data/shown_language.h"
#include "tests/support/qt_printers.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using DbTest::wait;

// Seeded scenes have uuids computed from this prefix and their slug, so tests can name such a
// scene without listing first. The prefix has to match the one used for seeding, or all tests that
// file cards under a seeded scene would point at an unknown uuid.
QString seedUuid(const QString &slug)
{
    return deterministicUuid(u"tessaline:memory_scene:"_s + slug);
}

// Works on a copy because remove() edits the string in place. The slug test takes the first
// characters of the result as the expected suffix.
QString compact(const QString &uuid)
{
    return QString(uuid).remove(u'-');
}

// A text column, or none for SQL NULL.
std::optional<QString> nullableText(const QVariant &value)
{
    // A column absent from the row gives an invalid variant and counts as NULL too. An empty
    // stored text is still a value, so the two can be told apart.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// Lists records in their given order, so comparing the result checks both membership and sorting.
template <typename T>
QStringList titlesOf(const QList<T> &records)
{
    QStringList titles;
    for (const T &record : records) {
        // The choice has to be made at compile time: the branch not taken is discarded, so
        // MemoryItem needs no name member and MemoryScene no title member.
        if constexpr (std::is_same_v<T, MemoryItem>)
            titles.append(record.title);
        else
            titles.append(record.name);
    }
    return titles;
}

// Each test gets its own fixture object and starts with the three seeded scenes and no cards; the
// row counts below rely on that. Time stands still until a test calls m_clock.advance(), which is
// why stamps can be compared exactly with nowMs or m_clock.nowMs().
class MemoryStoreTest : public NotesDbFixture {
protected:
    void SetUp() override
    {
        NotesDbFixture::SetUp();
        openDb();
    }

    NotesDb &db() { return NotesDb::instance(); }
    // Tests compare differences, not absolute values: one stamped change adds 1, so an operation
    // that stamps twice, such as superseding, adds 2.
    qint64 revision() { return db().revision().value(); }
    // The database's current logical clock as text. It equals a row's hlc only while that row
    // carries the latest stamp, so read it before making another write.
    QString clockText() { return db().clock()->encode(); }

    // The stored row, read through a connection of the test's own.
    SqlRow row(const QString &table, const QString &uuid)
    {
        // The table name is put in with arg() because SQL can bind values but not identifiers; the
        // uuid is bound. No filter on deleted_at, so deleted rows are found as well. An unknown
        // uuid gives an empty row, whose columns read as 0, empty or null.
        const SqlRows rows = DbTest::readFile(dbPath(), u"SELECT * FROM %1 WHERE uuid = ?"_s.arg(table), {uuid});
        return rows.isEmpty() ? SqlRow() : rows.first();
    }
    SqlRow sceneRow(const QString &uuid) { return row(u"memory_scenes"_s, uuid); }
    SqlRow itemRow(const QString &uuid) { return row(u"memory_items"_s, uuid); }

    int count(const QString &table)
    {
        // Counts deleted rows too. After one deleted and one live card the result is 2, which lets
        // tests prove that a refused call inserted no row at all.
        return DbTest::readFile(dbPath(), u"SELECT COUNT(*) AS c FROM %1"_s.arg(table)).first()[u"c"_s].toInt();
    }

    // A row written by the outside MCP script, straight into the file.
    void writeAsAgent(const QString &table, const QVariantMap &values)
    {
        // Goes around MemoryStore, so nothing is trimmed, checked or stamped: the row keeps the
        // values, times and rev that the test passes in.
        SqliteConnection file;
        file.openFile(dbPath());
        file.insert(table, values);
    }

    // Creates a pending proposal and returns its uuid. On a pending card superseded_by names the
    // card it would replace; on a superseded card the same column names the replacement. An empty
    // argument is stored as NULL, meaning a plain proposal. The row starts at rev 1, so one later
    // change makes it 2.
    QString agentCard(const QString &sceneUuid, const QString &title, const QString &supersededBy = {})
    {
        const QString uuid = newUuidV4();
        writeAsAgent(u"memory_items"_s, {{u"uuid"_s, uuid},
                                         {u"scene_uuid"_s, sceneUuid},
                                         {u"kind"_s, u"principle"_s},
                                         {u"title"_s, title},
                                         {u"content"_s, u"agent content"_s},
                                         {u"source"_s, u"claude"_s},
                                         {u"status"_s, u"pending"_s},
                                         {u"superseded_by"_s, supersededBy.isEmpty() ? QVariant() : supersededBy},
                                         {u"created_at"_s, 1500},
                                         {u"updated_at"_s, 1500},
                                         {u"hlc"_s, u"1500-0000-agent"_s},
                                         {u"rev"_s, 1}});
        return uuid;
    }

    // Sets the name alone, leaving summary and icon at the draft's defaults. The store answers
    // asynchronously, and wait() turns that into a plain result.
    MemoryScene scene(const QString &name)
    {
        NewMemoryScene draft;
        draft.name = name;
        return wait(MemoryStore::createMemoryScene(db(), draft));
    }

    // Creates the card through the store, so it is active at once with source "user", unlike
    // agentCard(), whose cards await approval.
    MemoryItem card(const QString &sceneUuid, const QString &title, bool pinned = false,
                    MemoryItemKind kind = MemoryItemKind::Knowledge)
    {
        NewMemoryItem draft;
        draft.sceneUuid = sceneUuid;
        draft.title = title;
        draft.kind = kind;
        draft.pinned = pinned;
        return wait(MemoryStore::createMemoryItem(db(), draft));
    }

    // Fields left unset in the change keep their stored values, but the row is stamped and its rev
    // raised all the same.
    void update(const QString &uuid, const MemoryItemUpdate &change)
    {
        wait(MemoryStore::updateMemoryItem(db(), uuid, change));
    }

    // Without includeInactive the list holds pending and active cards; with it, superseded and
    // archived ones follow. Deleted cards appear in neither.
    QList<MemoryItem> items(const QString &sceneUuid, bool includeInactive = false)
    {
        return wait(MemoryStore::listMemoryItems(db(), sceneUuid, includeInactive));
    }

    QList<MemoryScene> scenes() { return wait(MemoryStore::listMemoryScenes(db())); }
};

// The message of the exception that fn throws, or "(nothing thrown)".
template <typename E, typename F>
QString thrownMessage(F fn)
{
    // Catches E and types derived from it. Any other exception passes through and fails the test,
    // so the expected type is checked along with the message.
    try {
        fn();
    } catch (const E &error) {
        return error.message();
    }
    return u"(nothing thrown)"_s;
}

// The seeds must be the same in each database: fixed uuids, slugs, icons and order.
TEST_F(MemoryStoreTest, TheThreeSeededScenesAreListedInOrderWithEnglishDisplayTexts)
{
    const QList<MemoryScene> seeded = scenes();
    // An assertion that stops the test, since the loop below indexes three elements and must not
    // run on a shorter list.
    ASSERT_EQ(titlesOf(seeded), (QStringList{u"个人底色"_s, u"阅读"_s, u"写作"_s}));
    const QStringList slugs = {u"profile"_s, u"reading"_s, u"writing"_s};
    const QStringList icons = {u"person"_s, u"menu_book"_s, u"edit_note"_s};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(seeded[i].uuid, seedUuid(slugs[i]));
        EXPECT_EQ(seeded[i].slug, slugs[i]);
        EXPECT_EQ(seeded[i].icon, icons[i]);
        EXPECT_EQ(seeded[i].category, MemorySceneCategory::General);
        // Seeds carry the fixed time 1 instead of the test clock's time.
        EXPECT_EQ(seeded[i].updatedAt, 1);
        EXPECT_EQ(seeded[i].activeCount + seeded[i].pendingCount, 0);
        EXPECT_TRUE(seeded[i].mbti.isEmpty());
    }

    // The records were read before the language changed and still show English, so the translation
    // is made when displayName() is called, not when the row is read.
    ShownLanguage en(true);
    QStringList names;
    for (const MemoryScene &s : seeded)
        names.append(s.displayName());
    EXPECT_EQ(names, (QStringList{u"Personal Profile"_s, u"Reading"_s, u"Writing"_s}));
    EXPECT_EQ(seeded[1].displaySummary(),
              u"My focus areas, note-taking framework, and reading habits for papers, books, and articles."_s);
}

// Needs no database, because display texts depend on the record's stored text and the shown
// language alone. A name that is no seed text is shown as stored, even in English.
TEST(MemorySceneTest, DisplayNamesTranslateOnlyTheSeedNamesAndOnlyInEnglish)
{
    struct Case {
        QString stored, zh, en;
    };
    const std::vector<Case> cases = {
        {u"阅读"_s, u"阅读"_s, u"Reading"_s},
        {u"通用 · 写作"_s, u"通用 · 写作"_s, u"General · Writing"_s},
        {u"Reading"_s, u"Reading"_s, u"Reading"_s},
        {u"阅读 "_s, u"阅读 "_s, u"阅读 "_s}, // compared exactly
    };
    for (const Case &c : cases) {
        MemoryScene scene;
        scene.name = c.stored;
        // Ends with a space, so it must come back unchanged in English too, just like the name
        // with a trailing space.
        scene.summary = u"我的表达风格、受众视角、行文结构偏好与典型范文样本。 "_s;
        {
            // The inner scope ends this language guard before the English one starts, so the two
            // never overlap.
            ShownLanguage zh(false);
            EXPECT_EQ(scene.displayName(), c.zh);
        }
        ShownLanguage en(true);
        EXPECT_EQ(scene.displayName(), c.en);
        EXPECT_EQ(scene.displaySummary(), scene.summary);
    }
}

// A slug is the name in lower case with each run of other characters than a-z and 0-9 turned into
// one dash, and no dash at either end. "--C++ & Rust 2024--" gives "c-rust-2024", and "Über Café"
// gives "ber-caf" because accented letters count as separators. A slug already in use gets 4 uuid
// characters added; a name with nothing usable becomes "scene-" plus 6.
TEST_F(MemoryStoreTest, NewScenesGetSlugsFromTheirNamesAndComeAfterTheOthers)
{
    struct Case {
        QString name;
        QString slugBeforeUuid; // the slug, or its part before the uuid characters
        int uuidChars;          // how many uuid characters end the slug
        int sortOrder;
    };
    const std::vector<Case> cases = {
        {u"Deep Work!"_s, u"deep-work"_s, 0, 40}, {u"  Deep Work!  "_s, u"deep-work-"_s, 4, 50},
        {u"深度工作"_s, u"scene-"_s, 6, 60},      {u"--C++ & Rust 2024--"_s, u"c-rust-2024"_s, 0, 70},
        {u"Über Café"_s, u"ber-caf"_s, 0, 80},
    };
    // The cases share one database and depend on their order: the second name collides only
    // because the first has taken "deep-work", and each new scene's sort order is 10 above the one
    // before, from 40 to 80.
    for (const Case &c : cases) {
        const qint64 before = revision();
        const MemoryScene created = scene(c.name);
        // With uuidChars 0, left() returns an empty string and the slug must match in full. The
        // uuid is random, so the suffix has to be taken from the created record.
        const QString expectedSlug = c.slugBeforeUuid + compact(created.uuid).left(c.uuidChars);
        EXPECT_EQ(created.slug, expectedSlug) << c.name.toStdString();
        EXPECT_EQ(revision(), before + 1);

        // Checks the file as well as the returned record. Creating the scene was the latest write,
        // so its hlc must equal the database clock; an unset mbti must be NULL, not empty text.
        const SqlRow stored = sceneRow(created.uuid);
        EXPECT_EQ(stored[u"name"_s].toString(), c.name.trimmed());
        EXPECT_EQ(stored[u"sort_order"_s].toInt(), c.sortOrder);
        EXPECT_EQ(stored[u"category"_s].toString(), u"custom"_s);
        EXPECT_EQ(stored[u"icon"_s].toString(), u"auto_awesome"_s);
        EXPECT_EQ(stored[u"hlc"_s].toString(), clockText());
        EXPECT_EQ(stored[u"created_at"_s].toLongLong(), nowMs);
        EXPECT_EQ(stored[u"updated_at"_s].toLongLong(), nowMs);
        EXPECT_EQ(stored[u"rev"_s].toInt(), 1);
        EXPECT_TRUE(stored[u"mbti"_s].isNull());
    }

    // Only live scenes hold a slug.
    const QList<MemoryScene> live = scenes();
    // Indexes 0 to 2 are the seeds, so 3 and 4 are the two "Deep Work" scenes. With both deleted,
    // the same name gets the plain slug again, without a suffix.
    wait(MemoryStore::deleteMemoryScene(db(), live[3].uuid));
    wait(MemoryStore::deleteMemoryScene(db(), live[4].uuid));
    EXPECT_EQ(scene(u"Deep Work"_s).slug, u"deep-work"_s);
}

// The name has to be checked before the clock ticks or a revision is taken, so a refused call
// leaves no trace in either.
TEST_F(MemoryStoreTest, ABlankSceneNameIsRefusedBeforeAnythingIsWritten)
{
    const qint64 before = revision();
    const QString clock = clockText();
    NewMemoryScene draft;
    // Includes the ideographic space U+3000 and the mark U+FEFF. QString::trimmed() would keep
    // U+FEFF, so blankness has to be judged by a wider rule than that.
    draft.name = u" \t\u3000\uFEFF"_s;
    EXPECT_EQ(thrownMessage<InvalidArgumentError>([&] { wait(MemoryStore::createMemoryScene(db(), draft)); }),
              u"Invalid argument(s): 记忆场景名称不能为空"_s);
    // The same draft is refused again to show that the message language is picked at the time of
    // the failure.
    ShownLanguage en(true);
    EXPECT_EQ(thrownMessage<InvalidArgumentError>([&] { wait(MemoryStore::createMemoryScene(db(), draft)); }),
              u"Invalid argument(s): Memory scene name cannot be empty"_s);
    EXPECT_EQ(count(u"memory_scenes"_s), 3);
    EXPECT_EQ(revision(), before);
    EXPECT_EQ(clockText(), clock);
}

TEST_F(MemoryStoreTest, TheFirstSceneOfAnEmptyListGetsSortOrder100)
{
    // scenes() is evaluated once and the loop walks that list, so deleting inside the loop does
    // not disturb it.
    for (const MemoryScene &s : scenes())
        wait(MemoryStore::deleteMemoryScene(db(), s.uuid));
    NewMemoryScene draft;
    draft.name = u"Solo"_s;
    draft.summary = u"  one scene \n"_s;
    draft.icon = u"science"_s;
    const MemoryScene created = wait(MemoryStore::createMemoryScene(db(), draft));
    // The deleted seeds are still in the table with their sort orders but are not counted: with no
    // live scene to follow, the new one starts at 100 instead of 10 above the highest.
    EXPECT_EQ(sceneRow(created.uuid)[u"sort_order"_s].toInt(), 100);
    EXPECT_EQ(created.summary, u"one scene"_s);
    EXPECT_EQ(created.icon, u"science"_s);
    EXPECT_EQ(titlesOf(scenes()), QStringList{u"Solo"_s});
}

// Empty input means different things per field: a blank name or icon is ignored, a blank summary
// is stored as empty text, and a blank mbti becomes NULL.
TEST_F(MemoryStoreTest, UpdatingASceneChangesOnlyWhatIsGiven)
{
    // Holds the update and the complete expected row, so each case also shows that the fields it
    // does not mention stay as they were.
    struct Case {
        const char *what;
        MemorySceneUpdate update;
        QString name, summary, icon;
        std::optional<QString> mbti; // none: NULL
    };
    const QString name = u"Focus"_s, summary = u"old summary"_s, icon = u"auto_awesome"_s;
    // Starts from an update with nothing set and lets the case fill in its own fields, so the
    // others remain "not given" rather than empty.
    auto make = [](auto fill) {
        MemorySceneUpdate update;
        fill(update);
        return update;
    };
    const std::vector<Case> cases = {
        {"empty name keeps the name", make([](auto &x) { x.name = u""_s; }), name, summary, icon, u"ISTJ"_s},
        {"name is trimmed", make([](auto &x) { x.name = u"  Flow \n"_s; }), u"Flow"_s, summary, icon, u"ISTJ"_s},
        {"empty summary empties it", make([](auto &x) { x.summary = u"  "_s; }), name, u""_s, icon, u"ISTJ"_s},
        {"blank icon keeps the icon", make([](auto &x) { x.icon = u" "_s; }), name, summary, icon, u"ISTJ"_s},
        {"icon is trimmed", make([](auto &x) { x.icon = u" code "_s; }), name, summary, u"code"_s, u"ISTJ"_s},
        {"mbti trimmed and upper-cased", make([](auto &x) { x.mbti = u" intj "_s; }), name, summary, icon, u"INTJ"_s},
        {"blank mbti empties it", make([](auto &x) { x.mbti = u" "_s; }), name, summary, icon, std::nullopt},
        {"clearMbti wins over mbti", make([](auto &x) {
             // Both are set on purpose: the clear flag must win, leaving NULL and not "ENTP".
             x.mbti = u"entp"_s;
             x.clearMbti = true;
         }),
         name, summary, icon, std::nullopt},
        {"nothing given still stamps", MemorySceneUpdate(), name, summary, icon, u"ISTJ"_s},
    };
    // Each case gets a new scene, so no update builds on the one before.
    for (const Case &c : cases) {
        NewMemoryScene draft;
        draft.name = name;
        draft.summary = summary;
        const MemoryScene created = wait(MemoryStore::createMemoryScene(db(), draft));
        // Gives the scene an mbti to start from, so the cases can show it kept, replaced or
        // cleared. This is also the second write to the row: created at rev 1, now 2, and 3 after
        // the update under test.
        MemorySceneUpdate persona;
        persona.mbti = u"istj"_s;
        wait(MemoryStore::updateMemoryScene(db(), created.uuid, persona));

        // Moves time on, so updated_at can match only if this update wrote it; creation and the
        // mbti update happened 5 ms earlier.
        m_clock.advance(5);
        const qint64 before = revision();
        wait(MemoryStore::updateMemoryScene(db(), created.uuid, c.update));
        const SqlRow stored = sceneRow(created.uuid);
        EXPECT_EQ(stored[u"name"_s].toString(), c.name) << c.what;
        EXPECT_EQ(stored[u"summary"_s].toString(), c.summary) << c.what;
        EXPECT_EQ(stored[u"icon"_s].toString(), c.icon) << c.what;
        EXPECT_EQ(nullableText(stored[u"mbti"_s]), c.mbti) << c.what;
        // The slug is fixed at creation. Renaming "Focus" to "Flow" does not change it.
        EXPECT_EQ(stored[u"slug"_s].toString(), created.slug) << c.what;
        EXPECT_EQ(stored[u"category"_s].toString(), u"custom"_s) << c.what;
        EXPECT_EQ(stored[u"rev"_s].toInt(), 3) << c.what;
        EXPECT_EQ(stored[u"updated_at"_s].toLongLong(), m_clock.nowMs()) << c.what;
        EXPECT_EQ(stored[u"hlc"_s].toString(), clockText()) << c.what;
        EXPECT_EQ(revision(), before + 1) << c.what;
        wait(MemoryStore::deleteMemoryScene(db(), created.uuid));
    }
}

// Deletes the scene and its cards, active or pending, as one change: all rows share one hlc and
// one time, and the revision goes up by 1 and not once per row.
TEST_F(MemoryStoreTest, DeletingASceneTrashesItsLiveCardsWithOneStamp)
{
    const QString sceneUuid = scene(u"Doomed"_s).uuid;
    const QString active = card(sceneUuid, u"active"_s).uuid;
    const QString pending = agentCard(sceneUuid, u"pending"_s);
    const QString gone = card(sceneUuid, u"gone"_s).uuid;
    const QString elsewhere = card(seedUuid(u"profile"_s), u"elsewhere"_s).uuid;
    // This card is deleted before the scene. Its row must stay exactly as it is, keeping its
    // earlier deletion time, so it is saved here and compared at the end.
    wait(MemoryStore::deleteMemoryItem(db(), gone));
    const SqlRow goneBefore = itemRow(gone);

    // Separates the time of the scene's deletion from the creation times and from the earlier
    // deletion of the one card.
    m_clock.advance(100);
    const qint64 before = revision();
    wait(MemoryStore::deleteMemoryScene(db(), sceneUuid));
    EXPECT_EQ(revision(), before + 1);

    const qint64 now = m_clock.nowMs();
    for (const SqlRow &stored : {sceneRow(sceneUuid), itemRow(active), itemRow(pending)}) {
        EXPECT_EQ(stored[u"deleted_at"_s].toLongLong(), now);
        EXPECT_EQ(stored[u"updated_at"_s].toLongLong(), now);
        EXPECT_EQ(stored[u"hlc"_s].toString(), clockText());
        // Scene and cards each started at rev 1, and the shared stamp still raises each row's own
        // rev by one.
        EXPECT_EQ(stored[u"rev"_s].toInt(), 2);
    }
    EXPECT_EQ(itemRow(gone), goneBefore);
    EXPECT_TRUE(itemRow(elsewhere)[u"deleted_at"_s].isNull());
    EXPECT_EQ(titlesOf(scenes()), (QStringList{u"个人底色"_s, u"阅读"_s, u"写作"_s}));
    // Asks for inactive cards too, since deleted is not a status: the cards must be missing from
    // the full list as well.
    EXPECT_TRUE(items(sceneUuid, true).isEmpty());
}

// Title, content, rationale and source note are all trimmed before storing. A source note that is
// blank after trimming is stored as NULL, the same as one not given.
TEST_F(MemoryStoreTest, ANewCardIsActiveTrimmedAndStamped)
{
    struct Case {
        std::optional<QString> sourceNote;
        std::optional<QString> stored; // none: NULL
    };
    const std::vector<Case> cases = {
        {u"  note-1 "_s, u"note-1"_s},
        {u"  "_s, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        NewMemoryItem draft;
        draft.sceneUuid = seedUuid(u"writing"_s);
        draft.kind = MemoryItemKind::Example;
        draft.title = u"  Tone \n"_s;
        draft.content = u"\n  Short sentences.  "_s;
        draft.rationale = u" readers skim "_s;
        draft.pinned = true;
        draft.sourceNoteUuid = c.sourceNote;
        const qint64 before = revision();
        const MemoryItem created = wait(MemoryStore::createMemoryItem(db(), draft));
        EXPECT_EQ(revision(), before + 1);

        EXPECT_EQ(created.title, u"Tone"_s);
        EXPECT_EQ(created.content, u"Short sentences."_s);
        EXPECT_EQ(created.rationale, u"readers skim"_s);
        EXPECT_EQ(created.kind, MemoryItemKind::Example);
        // A card made through the store needs no approval and starts active, while agent cards
        // start pending.
        EXPECT_EQ(created.status, MemoryItemStatus::Active);
        EXPECT_EQ(created.source, u"user"_s);
        EXPECT_TRUE(created.pinned);
        EXPECT_EQ(created.updatedAt, nowMs);
        const SqlRow stored = itemRow(created.uuid);
        EXPECT_EQ(nullableText(stored[u"source_note_uuid"_s]), c.stored);
        EXPECT_EQ(stored[u"kind"_s].toString(), u"example"_s);
        EXPECT_EQ(stored[u"pinned"_s].toInt(), 1);
        EXPECT_TRUE(stored[u"superseded_by"_s].isNull());
        EXPECT_EQ(stored[u"rev"_s].toInt(), 1);
        EXPECT_EQ(stored[u"hlc"_s].toString(), clockText());
        EXPECT_EQ(stored[u"created_at"_s].toLongLong(), nowMs);
    }

    const qint64 before = revision();
    NewMemoryItem blank;
    blank.sceneUuid = seedUuid(u"writing"_s);
    blank.title = u"\u3000 "_s;
    EXPECT_EQ(thrownMessage<InvalidArgumentError>([&] { wait(MemoryStore::createMemoryItem(db(), blank)); }),
              u"Invalid argument(s): 记忆标题不能为空"_s);
    // These are the three cards from the loop above; the refused one added no row.
    EXPECT_EQ(count(u"memory_items"_s), 3);
    EXPECT_EQ(revision(), before);
}

// Order is by status group first: pending, active, then history. Among the active cards the pinned
// one leads and the newer comes before the older, so "pinned active" (made at +10) precedes "new
// active" (+40) and "old active" (+0).
TEST_F(MemoryStoreTest, CardsListPendingThenActiveThenHistoryAndScenesCountOnlyLiveOnes)
{
    const QString sceneUuid = seedUuid(u"reading"_s);
    card(sceneUuid, u"old active"_s);
    // Each step gives the next card a later time; with equal times the newest-first order would
    // not be tested.
    m_clock.advance(10);
    card(sceneUuid, u"pinned active"_s, true);
    m_clock.advance(10);
    const QString archived = card(sceneUuid, u"archived"_s).uuid;
    m_clock.advance(10);
    const QString superseded = card(sceneUuid, u"superseded pinned"_s, true).uuid;
    m_clock.advance(10);
    card(sceneUuid, u"new active"_s);
    m_clock.advance(10);
    const QString deleted = card(sceneUuid, u"deleted"_s, true).uuid;
    agentCard(sceneUuid, u"pending"_s);
    card(seedUuid(u"writing"_s), u"other scene"_s);

    // Changing status through a plain update keeps the card in the table. It drops out of the
    // default list and the scene's counts but stays in the full list.
    MemoryItemUpdate archive;
    archive.status = MemoryItemStatus::Archived;
    archive.pinned = false;
    update(archived, archive);
    // The pin is not mentioned, so this card keeps it, unlike one replaced through
    // supersedeMemoryItem(), which loses its pin.
    MemoryItemUpdate supersede;
    supersede.status = MemoryItemStatus::Superseded;
    update(superseded, supersede);
    wait(MemoryStore::deleteMemoryItem(db(), deleted));

    EXPECT_EQ(titlesOf(items(sceneUuid)),
              (QStringList{u"pending"_s, u"pinned active"_s, u"new active"_s, u"old active"_s}));
    EXPECT_EQ(titlesOf(items(sceneUuid, true)), (QStringList{u"pending"_s, u"pinned active"_s, u"new active"_s,
                                                             u"old active"_s, u"superseded pinned"_s, u"archived"_s}));

    const QList<MemoryScene> listed = scenes();
    ASSERT_EQ(listed.size(), 3);
    // Pinned, new and old active make 3. The superseded, archived and deleted cards are not
    // counted.
    EXPECT_EQ(listed[1].activeCount, 3);
    EXPECT_EQ(listed[1].pendingCount, 1);
    EXPECT_EQ(listed[2].activeCount, 1);
    EXPECT_EQ(listed[2].pendingCount, 0);
    EXPECT_EQ(listed[0].activeCount + listed[0].pendingCount, 0);

    // Lookup by uuid treats a deleted card as missing but still finds an archived one.
    EXPECT_FALSE(wait(MemoryStore::memoryItemByUuid(db(), deleted)));
    const std::optional<MemoryItem> found = wait(MemoryStore::memoryItemByUuid(db(), archived));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->status, MemoryItemStatus::Archived);
    EXPECT_FALSE(found->pinned);
}

// A blank title or scene is ignored because a card cannot be without them, while an empty
// rationale or supersededBy is taken as a request to clear the text.
TEST_F(MemoryStoreTest, UpdatingACardChangesOnlyWhatIsGivenAndReachesDeletedCardsToo)
{
    NewMemoryItem draft;
    draft.sceneUuid = seedUuid(u"profile"_s);
    draft.title = u"Title"_s;
    draft.content = u"content"_s;
    draft.rationale = u"why"_s;
    const QString uuid = wait(MemoryStore::createMemoryItem(db(), draft)).uuid;

    MemoryItemUpdate first;
    first.sceneUuid = u""_s; // ignored
    first.title = u"   "_s;  // ignored
    first.content = u"  new content  "_s;
    first.supersededBy = u"someone"_s;
    first.kind = MemoryItemKind::Principle;
    update(uuid, first);
    MemoryItemUpdate second;
    second.supersededBy = u""_s;
    second.rationale = u""_s;
    second.sceneUuid = seedUuid(u"writing"_s);
    update(uuid, second);

    SqlRow stored = itemRow(uuid);
    EXPECT_EQ(stored[u"title"_s].toString(), u"Title"_s);
    EXPECT_EQ(stored[u"content"_s].toString(), u"new content"_s);
    EXPECT_EQ(stored[u"rationale"_s].toString(), u""_s);
    EXPECT_EQ(stored[u"kind"_s].toString(), u"principle"_s);
    EXPECT_EQ(stored[u"scene_uuid"_s].toString(), seedUuid(u"writing"_s));
    EXPECT_EQ(stored[u"superseded_by"_s].toString(), u""_s);
    // Created at 1, then two updates. The deletion below makes it 4 and the last update 5, so
    // ignored fields do not keep an update from counting.
    EXPECT_EQ(stored[u"rev"_s].toInt(), 3);

    // Updates do not check for deletion: the title of a deleted card changes and its rev rises,
    // but deleted_at stays set, so this does not bring the card back.
    wait(MemoryStore::deleteMemoryItem(db(), uuid));
    MemoryItemUpdate third;
    third.title = u"After"_s;
    update(uuid, third);
    stored = itemRow(uuid);
    EXPECT_EQ(stored[u"title"_s].toString(), u"After"_s);
    EXPECT_EQ(stored[u"rev"_s].toInt(), 5);
    EXPECT_FALSE(stored[u"deleted_at"_s].isNull());
}

// Restoring is an ordinary update of the status. It changes nothing else, so an active card may
// still carry a superseded_by link from its past.
TEST_F(MemoryStoreTest, ArchivedAndSupersededCardsAreRestoredWithTheirLinksKept)
{
    const QString sceneUuid = seedUuid(u"profile"_s);
    const QString old = card(sceneUuid, u"old"_s, true).uuid;
    MemoryItemReplacement replacement;
    replacement.title = u"better"_s;
    const QString better = wait(MemoryStore::supersedeMemoryItem(db(), old, replacement)).uuid;
    MemoryItemUpdate archive;
    archive.status = MemoryItemStatus::Archived;
    archive.pinned = false;
    update(better, archive);
    // One card is superseded and the other archived, so the default list is empty before the
    // restore.
    EXPECT_TRUE(items(sceneUuid).isEmpty());

    MemoryItemUpdate restore;
    restore.status = MemoryItemStatus::Active;
    update(old, restore);
    update(better, restore);
    const QList<MemoryItem> restored = items(sceneUuid);
    ASSERT_EQ(restored.size(), 2);
    for (const MemoryItem &item : restored) {
        EXPECT_EQ(item.status, MemoryItemStatus::Active);
        // The old card was pinned at first, but superseding removed the pin and restoring does not
        // give it back.
        EXPECT_FALSE(item.pinned);
    }
    EXPECT_EQ(wait(MemoryStore::memoryItemByUuid(db(), old))->supersededBy, better);
}

// The replacement takes its scene and source note from the old card, while kind and texts come
// from the request. The pin is not inherited.
TEST_F(MemoryStoreTest, SupersedingReplacesALiveCardInItsOwnScene)
{
    NewMemoryItem draft;
    draft.sceneUuid = seedUuid(u"reading"_s);
    draft.title = u"Skim first"_s;
    draft.pinned = true;
    draft.sourceNoteUuid = u"note-7"_s;
    const MemoryItem old = wait(MemoryStore::createMemoryItem(db(), draft));

    m_clock.advance(50);
    const qint64 before = revision();
    MemoryItemReplacement replacement;
    replacement.kind = MemoryItemKind::Principle;
    replacement.title = u"  Read the abstract, then the figures "_s;
    replacement.content = u" then the method "_s;
    replacement.rationale = u"faster"_s;
    const MemoryItem created = wait(MemoryStore::supersedeMemoryItem(db(), old.uuid, replacement));
    // Two stamps: one for inserting the new card and one for marking the old one.
    EXPECT_EQ(revision(), before + 2);

    EXPECT_EQ(created.sceneUuid, seedUuid(u"reading"_s));
    EXPECT_EQ(created.sourceNoteUuid, u"note-7"_s);
    EXPECT_EQ(created.title, u"Read the abstract, then the figures"_s);
    EXPECT_EQ(created.content, u"then the method"_s);
    EXPECT_EQ(created.kind, MemoryItemKind::Principle);
    EXPECT_EQ(created.status, MemoryItemStatus::Active);
    EXPECT_FALSE(created.pinned);

    const SqlRow stored = itemRow(old.uuid);
    EXPECT_EQ(stored[u"status"_s].toString(), u"superseded"_s);
    EXPECT_EQ(stored[u"superseded_by"_s].toString(), created.uuid);
    EXPECT_EQ(stored[u"pinned"_s].toInt(), 0);
    EXPECT_EQ(stored[u"rev"_s].toInt(), 2);
    // The old row carries the latest clock value, so it is stamped after the new card is inserted.
    EXPECT_EQ(stored[u"hlc"_s].toString(), clockText());
    EXPECT_EQ(titlesOf(items(seedUuid(u"reading"_s))), QStringList{created.title});
}

// In both failures the old card's row has to stay unchanged and no replacement may be left behind,
// so nothing may be half done.
TEST_F(MemoryStoreTest, SupersedingFailsForAMissingCardOrABlankTitleAndKeepsTheOldCard)
{
    const QString sceneUuid = seedUuid(u"reading"_s);
    const QString deleted = card(sceneUuid, u"deleted"_s).uuid;
    wait(MemoryStore::deleteMemoryItem(db(), deleted));
    MemoryItemReplacement replacement;
    // A valid title, so the deleted card is the one reason for the first failure.
    replacement.title = u"new"_s;
    // Kept in a variable so the same call can be made in both languages. A deleted card is
    // reported as not existing, with its uuid in the message.
    auto supersedeDeleted = [&] { wait(MemoryStore::supersedeMemoryItem(db(), deleted, replacement)); };
    EXPECT_EQ(thrownMessage<AppError>(supersedeDeleted), u"原记忆不存在："_s + deleted);
    {
        ShownLanguage en(true);
        EXPECT_EQ(thrownMessage<AppError>(supersedeDeleted), u"Original memory item not found: "_s + deleted);
    }

    const QString kept = card(sceneUuid, u"kept"_s).uuid;
    const SqlRow before = itemRow(kept);
    replacement.title = u" \n"_s;
    EXPECT_EQ(
        thrownMessage<InvalidArgumentError>([&] { wait(MemoryStore::supersedeMemoryItem(db(), kept, replacement)); }),
        u"Invalid argument(s): 记忆标题不能为空"_s);
    EXPECT_EQ(itemRow(kept), before);
    // The deleted card and the kept one; a replacement inserted before the title check would make
    // it 3 unless rolled back.
    EXPECT_EQ(count(u"memory_items"_s), 2);
}

// Approval makes the pending card active and turns the link around: its own superseded_by becomes
// NULL, and the card it named now points to it.
TEST_F(MemoryStoreTest, ApprovingAPendingCardSupersedesTheLiveCardItNames)
{
    const QString sceneUuid = seedUuid(u"writing"_s);
    const QString target = card(sceneUuid, u"old rule"_s, true).uuid;
    const QString pending = agentCard(sceneUuid, u"  better rule "_s, target);

    m_clock.advance(20);
    const qint64 before = revision();
    // The edits replace the agent's values before the card goes live and are trimmed like user
    // input. The agent's source "claude" is kept, so the card's origin stays visible.
    MemoryItemApproval edits;
    edits.title = u"  Better rule  "_s;
    edits.content = u"  edited content\n"_s;
    edits.kind = MemoryItemKind::Example;
    edits.pinned = true;
    wait(MemoryStore::approveMemoryItem(db(), pending, edits));
    // One revision for the approved card and one for the card it replaces.
    EXPECT_EQ(revision(), before + 2);

    const SqlRow approved = itemRow(pending);
    EXPECT_EQ(approved[u"status"_s].toString(), u"active"_s);
    EXPECT_TRUE(approved[u"superseded_by"_s].isNull());
    EXPECT_EQ(approved[u"title"_s].toString(), u"Better rule"_s);
    EXPECT_EQ(approved[u"content"_s].toString(), u"edited content"_s);
    EXPECT_EQ(approved[u"rationale"_s].toString(), u""_s);
    EXPECT_EQ(approved[u"kind"_s].toString(), u"example"_s);
    EXPECT_EQ(approved[u"pinned"_s].toInt(), 1);
    EXPECT_EQ(approved[u"source"_s].toString(), u"claude"_s);
    EXPECT_EQ(approved[u"rev"_s].toInt(), 2);
    EXPECT_EQ(approved[u"updated_at"_s].toLongLong(), m_clock.nowMs());

    const SqlRow replaced = itemRow(target);
    EXPECT_EQ(replaced[u"status"_s].toString(), u"superseded"_s);
    EXPECT_EQ(replaced[u"superseded_by"_s].toString(), pending);
    // Approval leaves the replaced card's pin alone, whereas supersedeMemoryItem() clears it.
    EXPECT_EQ(replaced[u"pinned"_s].toInt(), 1);
    EXPECT_EQ(replaced[u"rev"_s].toInt(), 2);
    EXPECT_EQ(replaced[u"hlc"_s].toString(), clockText());
    // Shows the order of the two stamps: the approved card is written first and has the smaller
    // hlc, the replaced card second with the current clock.
    EXPECT_LT(Hlc::parse(approved[u"hlc"_s].toString())->compareTo(*db().clock()), 0);

    // Without edits the agent's values stay.
    const QString plain = agentCard(sceneUuid, u"as proposed"_s);
    // Left without edits, approval changes the status and keeps title and content as the agent
    // wrote them.
    wait(MemoryStore::approveMemoryItem(db(), plain));
    EXPECT_EQ(itemRow(plain)[u"title"_s].toString(), u"as proposed"_s);
    EXPECT_EQ(itemRow(plain)[u"content"_s].toString(), u"agent content"_s);
    EXPECT_EQ(itemRow(plain)[u"status"_s].toString(), u"active"_s);
}

// When the named card cannot be replaced, approval still succeeds: the card becomes active, its
// link is cleared, and no other card is touched.
TEST_F(MemoryStoreTest, ApprovalSupersedesNothingButALiveCardOfTheSameScene)
{
    const QString sceneUuid = seedUuid(u"writing"_s);
    const QString otherScene = card(seedUuid(u"profile"_s), u"other scene"_s).uuid;
    const QString deleted = card(sceneUuid, u"deleted"_s).uuid;
    wait(MemoryStore::deleteMemoryItem(db(), deleted));

    struct Case {
        const char *what;
        QString named; // empty: the pending card's own uuid
    };
    // The last text contains SQL syntax. It must be compared as a plain value and match no card;
    // as part of a query its "OR 1=1" would match others.
    const std::vector<Case> cases = {
        {"a card of another scene", otherScene}, {"a deleted card", deleted},
        {"an unknown uuid", u"no-such-card"_s},  {"the card itself", QString()},
        {"a hostile text", u"' OR 1=1 --"_s},
    };
    for (const Case &c : cases) {
        QString pending = agentCard(sceneUuid, u"proposal"_s, c.named);
        // agentCard() picks the uuid itself, so a link to the card's own uuid can be set only
        // after it exists. The status is kept at pending so that approval still applies.
        if (c.named.isEmpty()) {
            MemoryItemUpdate self;
            self.supersededBy = pending;
            self.status = MemoryItemStatus::Pending;
            update(pending, self);
        }
        // Snapshots are taken anew in each round, after the pending card is set up, so a
        // difference can come only from the approval.
        const SqlRow otherBefore = itemRow(otherScene);
        const SqlRow deletedBefore = itemRow(deleted);
        const qint64 before = revision();
        wait(MemoryStore::approveMemoryItem(db(), pending));

        // One stamp, for the approved card. A second would mean that another card had been
        // superseded.
        EXPECT_EQ(revision(), before + 1) << c.what;
        const SqlRow approved = itemRow(pending);
        EXPECT_EQ(approved[u"status"_s].toString(), u"active"_s) << c.what;
        EXPECT_TRUE(approved[u"superseded_by"_s].isNull()) << c.what;
        EXPECT_EQ(itemRow(otherScene), otherBefore) << c.what;
        EXPECT_EQ(itemRow(deleted), deletedBefore) << c.what;
    }
}

// A proposal that was deleted must not come alive again or replace its target. The call returns
// without an exception, unlike superseding a deleted card, which throws.
TEST_F(MemoryStoreTest, ApprovingADeletedCardDoesNothing)
{
    const QString sceneUuid = seedUuid(u"writing"_s);
    const QString target = card(sceneUuid, u"target"_s).uuid;
    const QString pending = agentCard(sceneUuid, u"dismissed"_s, target);
    wait(MemoryStore::deleteMemoryItem(db(), pending));
    const SqlRow pendingBefore = itemRow(pending);
    const SqlRow targetBefore = itemRow(target);
    const qint64 before = revision();

    wait(MemoryStore::approveMemoryItem(db(), pending));
    EXPECT_EQ(revision(), before);
    EXPECT_EQ(itemRow(pending), pendingBefore);
    EXPECT_EQ(itemRow(target), targetBefore);
}

// One unreadable row must not hide the others: lists skip it, while a direct lookup fails and says
// which card and column are at fault.
TEST_F(MemoryStoreTest, RowsThatCannotBeReadAreLeftOutOfTheLists)
{
    // SQLite keeps a text that is no number as text even in an integer column, so "soon" reaches
    // the reader as a string where a time is needed.
    writeAsAgent(u"memory_scenes"_s, {{u"uuid"_s, u"bad-scene"_s},
                                      {u"name"_s, u"Bad"_s},
                                      {u"slug"_s, u"bad"_s},
                                      {u"created_at"_s, 1},
                                      {u"updated_at"_s, u"soon"_s}});
    writeAsAgent(u"memory_items"_s, {{u"uuid"_s, u"bad-item"_s},
                                     {u"scene_uuid"_s, seedUuid(u"profile"_s)},
                                     {u"title"_s, u"Bad"_s},
                                     {u"created_at"_s, u"yesterday"_s},
                                     {u"updated_at"_s, 1}});
    // A readable card in the same scene as the bad one, to show that the list goes on past the bad
    // row.
    card(seedUuid(u"profile"_s), u"good"_s);

    EXPECT_EQ(titlesOf(scenes()), (QStringList{u"个人底色"_s, u"阅读"_s, u"写作"_s}));
    EXPECT_EQ(titlesOf(items(seedUuid(u"profile"_s))), QStringList{u"good"_s});
    EXPECT_EQ(thrownMessage<AppError>([&] { wait(MemoryStore::memoryItemByUuid(db(), u"bad-item"_s)); }),
              u"无法读取记忆条目 bad-item：created_at 缺失或类型不对"_s);
}

// Descriptive columns fall back to defaults, but times and ids are strict: a wrong type there
// fails the whole row.
TEST(MemoryRecordsTest, RowsReadWithDefaultsAndFailOnBadTimesOrIds)
{
    // Each odd value tests one fallback: a NULL scene becomes empty text, the unknown kind
    // "recipe" becomes Knowledge, an empty status becomes Active, a NULL source becomes "user",
    // and pinned 2 counts as true.
    const QVariantMap itemRow = {{u"id"_s, qint64(7)},        {u"uuid"_s, u"i-1"_s},    {u"scene_uuid"_s, QVariant()},
                                 {u"kind"_s, u"recipe"_s},    {u"title"_s, u"T"_s},     {u"source"_s, QVariant()},
                                 {u"status"_s, u""_s},        {u"pinned"_s, qint64(2)}, {u"created_at"_s, qint64(1)},
                                 {u"updated_at"_s, qint64(9)}};
    const Result<MemoryItem> item = MemoryItem::fromRow(itemRow);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->sceneUuid, u""_s);
    EXPECT_EQ(item->kind, MemoryItemKind::Knowledge);
    EXPECT_EQ(item->status, MemoryItemStatus::Active);
    EXPECT_EQ(item->source, u"user"_s);
    EXPECT_TRUE(item->pinned);
    EXPECT_EQ(item->updatedAt, 9);

    // The 4 and 1 are the active and pending counts, passed beside the row because they are not
    // among its columns. The row has no id, which is accepted, though an id of the wrong type is
    // not.
    const Result<MemoryScene> scene = MemoryScene::fromRow({{u"uuid"_s, u"s-1"_s},
                                                            {u"category"_s, u"special"_s},
                                                            {u"created_at"_s, qint64(1)},
                                                            {u"updated_at"_s, qint64(2)}},
                                                           4, 1);
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->category, MemorySceneCategory::Custom);
    EXPECT_EQ(scene->icon, u"auto_awesome"_s);
    EXPECT_EQ(scene->activeCount, 4);
    EXPECT_EQ(scene->pendingCount, 1);

    struct Case {
        const char *column;
        QVariant value;
    };
    // Values are not converted: the text "9" is refused though it looks like a number, and so is
    // 9.5, which would lose its fraction.
    const std::vector<Case> bad = {
        {"created_at", QVariant()},
        {"updated_at", u"9"_s},
        {"updated_at", 9.5},
        {"id", u"seven"_s},
    };
    for (const Case &c : bad) {
        // Copies the good row and spoils one column, so that column alone explains the failure.
        // The scene reader gets the same row, as it reads these columns too.
        QVariantMap broken = itemRow;
        broken.insert(QString::fromLatin1(c.column), c.value);
        EXPECT_FALSE(MemoryItem::fromRow(broken)) << c.column;
        EXPECT_FALSE(MemoryScene::fromRow(broken)) << c.column;
    }
}

// Converting to a name and back must give the same value, since rows store names. Matching is
// case-sensitive: "General" is unknown and becomes Custom, where "general" is General.
TEST(MemoryRecordsTest, EnumerationsRoundTripByNameAndFallBackToTheirDefaults)
{
    for (MemoryItemKind kind : {MemoryItemKind::Knowledge, MemoryItemKind::Principle, MemoryItemKind::Example})
        EXPECT_EQ(memoryItemKindFromName(memoryItemKindName(kind)), kind);
    for (MemoryItemStatus status : {MemoryItemStatus::Active, MemoryItemStatus::Pending, MemoryItemStatus::Superseded,
                                    MemoryItemStatus::Archived})
        EXPECT_EQ(memoryItemStatusFromName(memoryItemStatusName(status)), status);
    EXPECT_EQ(memorySceneCategoryFromName(u"general"_s), MemorySceneCategory::General);
    for (const QString &unknown : {u""_s, u"General"_s, u"other"_s}) {
        EXPECT_EQ(memorySceneCategoryFromName(unknown), MemorySceneCategory::Custom);
        EXPECT_EQ(memoryItemKindFromName(unknown), MemoryItemKind::Knowledge);
        EXPECT_EQ(memoryItemStatusFromName(unknown), MemoryItemStatus::Active);
    }
}

// Each kind shows its own label, section title and hint in both languages;
// the title names the label, so a row of one kind never carries another's.
TEST(MemoryRecordsTest, EachKindHasItsOwnTextsInBothLanguages)
{
    // Three kinds with three texts each must give 9 different strings per language. The set drops
    // duplicates, so a text shared by two kinds would leave fewer than 9.
    for (const bool english : {false, true}) {
        ShownLanguage shown(english);
        QSet<QString> texts;
        for (MemoryItemKind kind : {MemoryItemKind::Knowledge, MemoryItemKind::Principle, MemoryItemKind::Example}) {
            const QString label = memoryItemKindLabel(kind);
            EXPECT_FALSE(label.isEmpty());
            EXPECT_TRUE(memoryItemKindSectionTitle(kind).contains(label))
                << memoryItemKindSectionTitle(kind).toStdString();
            texts << label << memoryItemKindSectionTitle(kind) << memoryItemKindHint(kind);
        }
        EXPECT_EQ(texts.size(), 9);
        // A null and an empty QString compare equal, so this finds any empty title or hint as
        // well.
        EXPECT_FALSE(texts.contains(QString()));
    }
    // Distinct texts alone do not prove that the language switched, so one English label is
    // checked by its wording.
    ShownLanguage english(true);
    EXPECT_EQ(memoryItemKindLabel(MemoryItemKind::Principle), u"Principle"_s);
}

} // namespace
