/*
 * Runs the home screen's state against a real store and checks what it lists, selects and counts.
 * Setters such as setActiveProject and setKindFilter record a choice, and the list follows once
 * reload() has read the store, so most tests change the store or a choice, wait for a reload and
 * then look at lists(). A reload either keeps the open note, with a fresh record, or picks the
 * first visible one. The fixtures add a small mixed library and one too long to be read at once.
 */
#include "app/data/memory/memory_store.h"
#include "app/data/store/trash_store.h"
#include "app/ui/home/desktop_home_state.h"
#include "tests/ui/home_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QStringList titles(const QList<Note> &notes)
{
    QStringList out;
    for (const Note &note : notes)
        out << note.title;
    return out;
}

class HomeStateTest : public HomeFixture {
protected:
    // Made once the fixture's store is open: the state keeps the store it was
    // given.
    void SetUp() override
    {
        HomeFixture::SetUp();
        state = std::make_unique<DesktopHomeState>();
    }
    void TearDown() override
    {
        // The state holds on to the store, so it must go before the fixture takes the store down.
        state.reset();
        HomeFixture::TearDown();
    }

    // Waits until the whole read is done. With keepSelection the open note stays chosen; without
    // it the first note of the list is taken.
    void reload(bool keepSelection = true) { TestCoro::wait(state->reload(keepSelection)); }

    std::unique_ptr<DesktopHomeState> state;
};

// One library of every kind, in and out of a Space.
class HomeStateLibraryTest : public HomeStateTest {
protected:
    void SetUp() override
    {
        HomeStateTest::SetUp();
        // The order of creation matters: lists show the newest first, so the tests expect Map,
        // Inside, Loose, Memo.
        research = space(QStringLiteral("Research"));
        memo(QStringLiteral("Memo"));
        doc(QStringLiteral("# Loose"));
        doc(QStringLiteral("# Inside"), research.uuid);
        doc(QStringLiteral("# Map"), research.uuid, NoteKind::Mindmap);
    }

    Project research;
};

TEST_F(HomeStateLibraryTest, CountsCoverAllLiveNotesWhateverTheFilter)
{
    // A Space is chosen to show that the counts ignore it: its own list would hold just one
    // document, while all four notes are counted.
    state->setActiveProject(research.uuid);
    reload();
    EXPECT_EQ(state->lists().allCount(), 4);
    EXPECT_EQ(state->lists().memoCount(), 1);
    EXPECT_EQ(state->lists().articleCount(), 1); // the document inside the Space is not an article
    EXPECT_EQ(state->lists().mindMapCount(), 1);
    EXPECT_FALSE(state->lists().loading());
}

TEST_F(HomeStateLibraryTest, KindFilterNarrowsTheVisibleNotes)
{
    struct Case {
        const char *name;
        std::optional<NoteKind> kind;
        bool inSpace;
        QStringList visible;
    };
    const std::vector<Case> cases = {
        {"all kinds", std::nullopt, false, {"Map", "Inside", "Loose", "Memo"}},
        {"memos", NoteKind::Memo, false, {"Memo"}},
        {"articles: documents of a Space are left out", NoteKind::Doc, false, {"Loose"}},
        {"mind maps anywhere", NoteKind::Mindmap, false, {"Map"}},
        {"a Space lists its documents, not its mind maps", std::nullopt, true, {"Inside"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        state->setKindFilter(c.kind);
        // The Space is chosen after the kind, since choosing a Space clears the kind filter.
        if (c.inSpace)
            state->setActiveProject(research.uuid);
        reload(false);
        EXPECT_EQ(titles(state->lists().visibleNotes()), c.visible);
        // The selection is dereferenced below, so the test stops here if there is none.
        ASSERT_TRUE(state->lists().selectedNote());
        EXPECT_EQ(state->lists().selectedNote()->title, c.visible.first());
    }
}

TEST_F(HomeStateLibraryTest, FilterByKindKeepsAVisibleSelectionAndMovesAWrongOne)
{
    reload(false);
    // The memo is the oldest note and so the last one listed. It is chosen because it passes the
    // first filter below and fails the second.
    const Note memoNote = state->lists().visibleNotes().last();
    state->selectNote(memoNote);

    TestCoro::wait(state->filterByKind(NoteKind::Memo));
    EXPECT_EQ(state->lists().selectedNote()->uuid, memoNote.uuid); // still visible: kept

    // The selected memo is not a document, so the selection moves to the first note that is.
    TestCoro::wait(state->filterByKind(NoteKind::Doc));
    EXPECT_EQ(titles(state->lists().visibleNotes()), QStringList{"Loose"});
    EXPECT_EQ(state->lists().selectedNote()->title, QStringLiteral("Loose"));

    // From a Space the list is read again without it.
    state->setActiveProject(research.uuid);
    reload();
    TestCoro::wait(state->filterByKind(NoteKind::Doc));
    EXPECT_FALSE(state->lists().activeProjectUuid());
    EXPECT_EQ(titles(state->lists().visibleNotes()), QStringList{"Loose"});
}

TEST_F(HomeStateLibraryTest, AnOpenNoteStaysOpenAcrossReloadsWhateverTheListShowsUntilItIsGone)
{
    struct Case {
        const char *name;
        // These lambdas refer to the test's own objects and run later, inside the loop, while
        // those objects are still alive.
        std::function<void()> choose; // the list shown
        QString open;                 // title of the note opened, not in that list
    };
    const std::vector<Case> cases = {
        {"a mind map under its Space", [&] { state->setActiveProject(research.uuid); }, u"Map"_s},
        {"a memo the search does not find", [&] { state->setQuery(u"Loose"_s); }, u"Memo"_s},
        {"a document of a Space among the articles", [&] { state->setKindFilter(NoteKind::Doc); }, u"Inside"_s},
    };
    // Read once, before any note is pinned, so the records handed to selectNote() are out of date
    // by the time of the reload.
    const QList<Note> all = TestCoro::wait(db().list());
    const auto byTitle = [&](const QString &title) {
        // The result is dereferenced at once, so title must be one of the titles in the library.
        return *std::find_if(all.begin(), all.end(), [&](const Note &n) { return n.title == title; });
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Query and kind are reset so that the choice made by one case does not narrow the list of
        // the next.
        state->setQuery(QString());
        state->setKindFilter(std::nullopt);
        c.choose();
        reload(false);
        const Note open = byTitle(c.open);
        ASSERT_FALSE(state->lists().visibleNote(open.uuid)) << "not in the list shown";
        state->selectNote(open);
        // The pin is set in the store, past the state, so it can show up in the selection only if
        // the reload reads the record again.
        TestCoro::wait(db().setPinned(open.id, true));
        reload();
        ASSERT_TRUE(state->lists().selectedNote());
        EXPECT_EQ(state->lists().selectedNote()->uuid, open.uuid);
        EXPECT_TRUE(state->lists().selectedNote()->pinned) << "with its fresh record";
    }

    // Gone to the trash: closed.
    const Note open = *state->lists().selectedNote();
    // A note that is merely not listed stays open; one that is in the trash must not. The reload
    // closes it and picks no other, although the list still has notes.
    TestCoro::wait(TrashStore::deleteNote(db(), open));
    reload();
    EXPECT_FALSE(state->lists().selectedNote());
}

TEST_F(HomeStateLibraryTest, ANoteChosenWhileAReloadReadsIsNotTakenBack)
{
    reload(false);
    const Note first = state->lists().visibleNotes().first();
    const Note other = state->lists().visibleNotes().last();
    state->selectNote(first);
    // The task starts at the call and is not waited for yet, so the next choice falls between the
    // start of the read and its end. The read began with first selected and must not put it back.
    QCoro::Task<> reading = state->reload(true);
    state->selectNote(other); // the user opens another note meanwhile
    // A task can be moved but not copied, so it is handed over to the wait.
    TestCoro::wait(std::move(reading));
    ASSERT_TRUE(state->lists().selectedNote());
    EXPECT_EQ(state->lists().selectedNote()->uuid, other.uuid);
}

// A library longer than the rows a reload reads: the rest of the list is
// counted, not read.
class HomeStateLongLibraryTest : public HomeStateTest {
protected:
    // The memos are written first, so the 10 documents are the newest of the 150 notes.
    static constexpr int memos = 140;
    static constexpr int docs = 10;

    void SetUp() override
    {
        HomeStateTest::SetUp();
        auto job = [](SqliteConnection &c) {
            // One transaction around the 150 inserts spares a commit for each of them.
            c.execute(u"BEGIN"_s);
            for (int i = 0; i < memos + docs; ++i) {
                // The times grow with i: n-0 is the oldest and n-149 the newest. n-0 is also the
                // one pinned note, so it leads the list in spite of its age.
                c.execute(u"INSERT INTO notes(uuid, kind, title, text, created_at, updated_at, pinned) "
                          "VALUES (?, ?, ?, 'x', ?, ?, ?)"_s,
                          {u"n-%1"_s.arg(i), i < memos ? u"memo"_s : u"doc"_s, u"Note %1"_s.arg(i), 1000 + i, 1000 + i,
                           i == 0 ? 1 : 0});
            }
            c.execute(u"COMMIT"_s);
        };
        TestCoro::wait(db().run(std::move(job)));
    }

    struct Shown {
        qsizetype rows;
        int count;
        bool countKnown;
        QString selected;
    };

    // Records in m_shown what the list shows at each change of the state.
    void watch()
    {
        // The state is also the context of the connection, which therefore ends with it. The
        // lambda keeps this, so the list it fills must live as long as the state does.
        QObject::connect(state.get(), &DesktopHomeState::changed, state.get(), [this] {
            const HomeLists &lists = state->lists();
            m_shown.append({lists.visibleNotes().size(), lists.visibleCount(), lists.countKnown(),
                            lists.selectedNote() ? lists.selectedNote()->uuid : QString()});
        });
    }

    QList<Shown> m_shown;
};

TEST_F(HomeStateLongLibraryTest, AReloadShowsTheFirstRowsThenTheCount)
{
    watch();
    reload(false);
    // One change comes with the first rows and a second with the count. The exact number matters,
    // because first() and last() below stand for these two steps.
    ASSERT_EQ(m_shown.size(), 2);
    EXPECT_EQ(m_shown.first().rows, HomeLists::firstRowsRead);
    EXPECT_EQ(m_shown.first().count, HomeLists::firstRowsRead) << "the rows read, until the count is in";
    EXPECT_FALSE(m_shown.first().countKnown);
    EXPECT_EQ(m_shown.first().selected, u"n-0"_s) << "the pinned note leads";
    EXPECT_EQ(m_shown.last().rows, HomeLists::firstRowsRead);
    EXPECT_EQ(m_shown.last().count, memos + docs);
    EXPECT_TRUE(m_shown.last().countKnown);
    EXPECT_EQ(m_shown.last().selected, u"n-0"_s);
    EXPECT_EQ(state->lists().visibleNotes().at(1).uuid, u"n-149"_s) << "then the newest";

    // Cleared so that the next two entries belong to the second reload alone.
    m_shown.clear();
    reload(true);
    ASSERT_EQ(m_shown.size(), 2);
    EXPECT_EQ(m_shown.first().count, memos + docs) << "the same list keeps its count until the new one is in";
    EXPECT_TRUE(m_shown.first().countKnown);

    // 140 memos are counted, though no more than the first rows are read. The pinned n-0 is a memo
    // and stays selected.
    TestCoro::wait(state->filterByKind(NoteKind::Memo));
    EXPECT_EQ(state->lists().visibleCount(), memos);
    EXPECT_EQ(state->lists().visibleNotes().size(), HomeLists::firstRowsRead);
    EXPECT_EQ(state->lists().selectedNote()->uuid, u"n-0"_s);
    TestCoro::wait(state->filterByKind(NoteKind::Doc));
    EXPECT_EQ(state->lists().visibleCount(), docs);
    // Ten documents fit into the first read, so rows and count agree here.
    EXPECT_EQ(state->lists().visibleNotes().size(), docs);
    EXPECT_EQ(state->lists().selectedNote()->uuid, u"n-149"_s) << "the pinned memo left the list";
}

TEST_F(HomeStateLongLibraryTest, ASelectionBeyondTheFirstRowsIsKeptWhileListedAndDroppedOnceGone)
{
    reload(false);
    // n-5 is the fifth oldest: far below the first rows.
    const Note deep = *TestCoro::wait(db().findByUuid(u"n-5"_s));
    state->selectNote(deep);
    // The note was not pinned before, so the value stays the same, yet its time of change must
    // move on. That is how the fresh record is told from the old one below.
    TestCoro::wait(db().setPinned(deep.id, false)); // a change: the next read carries a fresh record
    reload();
    ASSERT_TRUE(state->lists().selectedNote());
    EXPECT_EQ(state->lists().selectedNote()->uuid, deep.uuid);
    EXPECT_GT(state->lists().selectedNote()->updatedAt, deep.updatedAt);
    // The lookup by uuid finds the open note although it lies below the rows that were read.
    EXPECT_EQ(state->lists().visibleNote(deep.uuid)->uuid, deep.uuid);

    TestCoro::wait(state->filterByKind(NoteKind::Memo));
    EXPECT_EQ(state->lists().selectedNote()->uuid, deep.uuid) << "still listed among the memos";

    // Deleting the open note leaves nothing selected, and the count falls from 140 to 139 with the
    // memo filter still set.
    TestCoro::wait(TrashStore::deleteNote(db(), *state->lists().selectedNote()));
    reload();
    EXPECT_FALSE(state->lists().selectedNote());
    EXPECT_EQ(state->lists().visibleCount(), memos - 1);
}

TEST_F(HomeStateTest, ALinkedFileChangedOnDiskIsShownAfterSyncLocalAndReload)
{
    const QString folder = m_dir.filePath(u"ws"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    const Project project = TestCoro::wait(db().createProject(u"Linked"_s, QString(), QString(), folder));
    const QString path = folder + u"/a.md"_s;
    CreateDocOptions options;
    options.projectUuid = project.uuid;
    options.sourcePath = path;
    // The record starts out with "# Before", while the file at its source path gets "# After", so
    // the two differ until the sync.
    TestCoro::wait(db().createDoc(u"# Before"_s, options));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# After\n");
    file.close();
    // Setting a file time needs an open file. The text was written and closed before this, so no
    // late write can replace the time again, and ReadWrite keeps the content.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // A minute past nowMs makes the file clearly newer than the record, however fast the test
    // runs.
    ASSERT_TRUE(file.setFileTime(QDateTime::fromMSecsSinceEpoch(nowMs + 60000), QFileDevice::FileModificationTime));
    file.close();

    state->setActiveProject(project.uuid);
    TestCoro::wait(state->syncLocalAndReload(false));
    ASSERT_TRUE(state->lists().selectedNote());
    EXPECT_EQ(state->lists().selectedNote()->title, u"After"_s) << "the list is read after the file was taken in";
}

TEST_F(HomeStateTest, MainDocumentComesFirstAndTheRestKeepsDatabaseOrder)
{
    const Project project = space(QStringLiteral("Thesis"));
    const Note oldest = doc(QStringLiteral("# Oldest"), project.uuid);
    doc(QStringLiteral("# Middle"), project.uuid);
    const Note pinned = doc(QStringLiteral("# Pinned"), project.uuid);
    doc(QStringLiteral("# Newest"), project.uuid);
    TestCoro::wait(db().setPinned(pinned.id, true));
    ProjectUpdate update;
    // The oldest document is made the main one because it would otherwise come last: the store's
    // own order is Pinned, Newest, Middle, Oldest.
    update.mainDocUuid = oldest.uuid;
    TestCoro::wait(db().updateProject(project.uuid, update));

    state->setActiveProject(project.uuid);
    reload(false);
    EXPECT_EQ(titles(state->lists().visibleNotes()), (QStringList{"Oldest", "Pinned", "Newest", "Middle"}));
    EXPECT_EQ(state->lists().selectedNote()->uuid, oldest.uuid);
}

TEST_F(HomeStateTest, ReloadKeepsTheSelectionWithItsFreshRecord)
{
    const Note first = memo(QStringLiteral("First"));
    memo(QStringLiteral("Second"));
    reload(false);
    EXPECT_EQ(state->lists().selectedNote()->title, QStringLiteral("Second"));

    // The last note is First, the older of the two. It is not the one a reload picks by itself, so
    // finding it selected afterwards proves that it was kept.
    state->selectNote(state->lists().visibleNotes().last());
    TestCoro::wait(db().updateContent(first.id, QStringLiteral("First, edited"), NoteDoc()));
    reload();
    ASSERT_TRUE(state->lists().selectedNote());
    EXPECT_EQ(state->lists().selectedNote()->uuid, first.uuid);
    EXPECT_EQ(state->lists().selectedNote()->text, QStringLiteral("First, edited"));

    reload(false); // without keeping: the first visible note
    // Second still leads the list although First was edited after it.
    EXPECT_EQ(state->lists().selectedNote()->title, QStringLiteral("Second"));
}

TEST_F(HomeStateTest, NoteDeletedElsewhereLeavesNoSelectionAndNoFullscreen)
{
    const Note note = memo(QStringLiteral("Doomed"));
    reload(false);
    // Fullscreen needs an open note; the reload above has selected the only one.
    state->toggleFullscreen();
    ASSERT_TRUE(state->modes().fullscreen());

    TestCoro::wait(TrashStore::deleteNote(db(), note));
    // The reload finds the note gone, which clears the selection, and with no note left to show
    // fullscreen has to end as well.
    reload();
    EXPECT_FALSE(state->lists().selectedNote());
    EXPECT_FALSE(state->modes().fullscreen());
    EXPECT_TRUE(state->lists().visibleNotes().isEmpty());
}

TEST_F(HomeStateTest, SpaceOrSceneDeletedElsewhereIsNoLongerChosen)
{
    const Project project = space(QStringLiteral("Gone"));
    doc(QStringLiteral("# Loose"));
    state->setActiveProject(project.uuid);
    reload();
    ASSERT_EQ(state->lists().activeProject()->uuid, project.uuid);

    // The state still holds the uuid of the Space. The reload must drop it and list the library as
    // a whole, or it would go on asking for a Space that no longer exists.
    TestCoro::wait(db().deleteProject(project.uuid));
    reload();
    EXPECT_FALSE(state->lists().activeProjectUuid());
    EXPECT_EQ(titles(state->lists().visibleNotes()), QStringList{"Loose"}); // read without the Space

    NewMemoryScene draft;
    draft.name = QStringLiteral("Cooking");
    const MemoryScene scene = TestCoro::wait(MemoryStore::createMemoryScene(db(), draft));
    // Setting the scene records its uuid; the record behind activeMemoryScene() is looked for
    // after a reload. Once the scene is deleted, both must be empty.
    state->setActiveMemoryScene(scene.uuid);
    reload();
    ASSERT_TRUE(state->lists().activeMemoryScene());

    TestCoro::wait(MemoryStore::deleteMemoryScene(db(), scene.uuid));
    reload();
    EXPECT_FALSE(state->lists().activeMemorySceneUuid());
    EXPECT_FALSE(state->lists().activeMemoryScene());
}

TEST_F(HomeStateTest, ChoosingOneNavigationTargetClearsTheOthers)
{
    // Makes the choices in a fixed order, first the kind, then the Space or the scene, so a test
    // sees what a later choice does to an earlier one. An absent Space or scene is left as it is,
    // while an absent kind is set as none.
    const auto set = [&](std::optional<NoteKind> kind, std::optional<QString> space, std::optional<QString> scene) {
        state->setKindFilter(kind);
        if (space)
            state->setActiveProject(space);
        if (scene)
            state->setActiveMemoryScene(scene);
    };
    set(NoteKind::Memo, QStringLiteral("s"), std::nullopt);
    EXPECT_FALSE(state->lists().kindFilter()); // a Space clears the kind
    EXPECT_EQ(state->lists().activeProjectUuid(), QStringLiteral("s"));

    state->setActiveMemoryScene(QStringLiteral("m"));
    EXPECT_FALSE(state->lists().activeProjectUuid()); // a scene clears the Space

    set(NoteKind::Memo, std::nullopt, QStringLiteral("m"));
    EXPECT_EQ(state->lists().kindFilter(), NoteKind::Memo); // a scene keeps the kind
    state->setKindFilter(NoteKind::Doc);
    EXPECT_FALSE(state->lists().activeMemorySceneUuid()); // a kind clears the scene

    state->setActiveProject(QString());
    EXPECT_FALSE(state->lists().activeProjectUuid()); // empty means none
}

TEST_F(HomeStateTest, FullscreenAndSidebarToggles)
{
    // Counts the changes so that the toggle without an open note is seen to send none.
    QSignalSpy changes(state.get(), &DesktopHomeState::changed);
    state->toggleFullscreen(); // no note open: nothing happens
    EXPECT_FALSE(state->modes().fullscreen());
    EXPECT_EQ(changes.count(), 0);

    state->toggleSidebar();
    EXPECT_TRUE(state->modes().sidebarHidden());

    // The sidebar is hidden by now, so the toggle below has two things to undo: it ends fullscreen
    // and brings the sidebar back in one step.
    state->selectNote(memo(QStringLiteral("Open")));
    state->toggleFullscreen();
    ASSERT_TRUE(state->modes().fullscreen());
    state->toggleSidebar(); // leaves fullscreen and shows the hidden sidebar
    EXPECT_FALSE(state->modes().fullscreen());
    EXPECT_FALSE(state->modes().sidebarHidden());

    state->toggleFullscreen();
    // Fullscreen depends on the open note, so clearing the selection must end it without another
    // toggle.
    state->selectNote(std::nullopt); // closing the note ends fullscreen
    EXPECT_FALSE(state->modes().fullscreen());
}

TEST_F(HomeStateTest, QueryIsTrimmedAndSearchesTheLibrary)
{
    memo(QStringLiteral("Apples and pears"));
    memo(QStringLiteral("Plums"));
    state->setQuery(QStringLiteral("  pears "));
    // The query is trimmed when it is set, before any reload.
    EXPECT_EQ(state->lists().query(), QStringLiteral("pears"));
    reload(false);
    EXPECT_EQ(titles(state->lists().visibleNotes()), QStringList{"Apples and pears"});
    // The search narrows the list to one note but not the count, which still covers both memos.
    EXPECT_EQ(state->lists().allCount(), 2);

    // Blanks alone trim to an empty text, which counts as no query at all.
    state->setQuery(QStringLiteral("   "));
    EXPECT_FALSE(state->lists().query());
}

TEST_F(HomeStateTest, ModelStatusIsReadFromTheSpeechService)
{
    // Just one of the two flags is set, so the test would notice if they were mixed up.
    voice.value.asrReady = true;
    TestCoro::wait(state->refreshModelStatus());
    ASSERT_TRUE(state->status().modelStatus());
    EXPECT_TRUE(state->status().modelStatus()->asrReady);
    EXPECT_FALSE(state->status().modelStatus()->ttsReady);
}

} // namespace
