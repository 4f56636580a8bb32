/*
 * Runs the trash page against a real test database, with confirmations answered by the test
 * instead of a dialog. Each test starts from four trashed items, opens the page, triggers an
 * action and then compares the page's state with what the database holds. The fixture records the
 * confirmation requests and counts the change callbacks, which shows both that an action asked and
 * that it reported itself once. Items must be in the trash before open(), because the page reads
 * them during load().
 */
#include "tests/support/qt_printers.h"
#include "app/common/tr.h"
#include "app/data/store/trash_store.h"
#include "app/ui/settings/trash_page.h"
#include "tests/ui/home_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

class TrashPageTest : public HomeFixture {
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        // The expected texts are English, so the language is switched here and restored in
        // TearDown.
        setEnglishShown(true);
        groceries = trashed(memo(QStringLiteral("Groceries")));
        errands = trashed(memo(QStringLiteral("Errands")));
        plans = trashed(doc(QStringLiteral("# Plans\n\nFor the trip")));
        work = space(QStringLiteral("Work"));
        // The space goes last, which the expiry test relies on: it is the youngest item in the
        // trash.
        TestCoro::wait(db().deleteProject(work.uuid));
    }
    void TearDown() override
    {
        // The page holds a reference to the database and a callback into this fixture, so it goes
        // before the base class tears down.
        page.reset();
        setEnglishShown(false);
        HomeFixture::TearDown();
    }

    // Moves the clock on by one second first, so the notes get distinct deletion times. The
    // returned note is the one passed in, without the new deletion time; use it for its uuid.
    Note trashed(const Note &note)
    {
        clock.advance(1000);
        TestCoro::wait(TrashStore::deleteNote(db(), note));
        return note;
    }

    // The page with its first load done; confirmations answer `answer`.
    TrashPage &open()
    {
        page = std::make_unique<TrashPage>(
            db(), [this] { ++changes; }, nullptr,
            [this](ConfirmDialogSpec spec) -> QCoro::Task<bool> {
                // Reads `answer` when the question is asked, so a test may change it after opening
                // the page.
                asked << spec;
                co_return answer;
            });
        page->resize(760, 600);
        TestCoro::wait(page->load());
        return *page;
    }

    // Counts in the database rather than in the page, so a page that updated its lists without
    // deleting would be caught.
    int trashCount() const
    {
        return int(TestCoro::wait(TrashStore::listTrashedNotes(NotesDb::instance())).size() +
                   TestCoro::wait(TrashStore::listTrashedProjects(NotesDb::instance())).size());
    }

    Note groceries, errands, plans;
    Project work;
    std::unique_ptr<TrashPage> page;
    QList<ConfirmDialogSpec> asked;
    bool answer = true;
    int changes = 0;
};

TEST_F(TrashPageTest, EmptyingCountsHiddenItemsAndEndsOnTheEmptyScreen)
{
    TrashPage &trash = open();
    // The filter hides the three notes, but the question below must still speak of 4 items:
    // emptying ignores what is shown.
    trash.setFilter(TrashFilter::Spaces);
    trash.setQuery(QStringLiteral("work"));
    ASSERT_EQ(trash.state().shownNotes().size(), 0);

    TestCoro::wait(trash.emptyTrash());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, QStringLiteral("Empty Trash?"));
    EXPECT_EQ(asked[0].body, QStringLiteral("Permanently delete 4 items in Trash? This cannot be undone."));
    EXPECT_EQ(asked[0].actionText, QStringLiteral("Empty Trash"));
    // Emptying reports one change for the whole batch, not one per item.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(trashCount(), 0);
    EXPECT_EQ(trash.state().screen(), TrashPageState::Screen::Empty);
    // The empty screen shows only its message.
    EXPECT_FALSE(trash.findChild<QPushButton *>(QStringLiteral("TrashEmptyButton"))->isVisibleTo(&trash));

    // An empty trash asks nothing.
    TestCoro::wait(trash.emptyTrash());
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(TrashPageTest, DecliningAnyConfirmationChangesNothing)
{
    answer = false;
    TrashPage &trash = open();
    const std::function<QCoro::Task<>()> actions[] = {
        [&] { return trash.purgeNote(groceries); },
        [&] { return trash.purgeProject(*trash.state().selectedProject()); },
        [&] { return trash.emptyTrash(); },
    };
    for (const auto &action : actions)
        TestCoro::wait(action());
    EXPECT_EQ(asked.size(), 3);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(trashCount(), 4);
    EXPECT_EQ(asked[0].body, QStringLiteral("\"Groceries\" will be permanently removed and cannot be recovered."));
    EXPECT_EQ(asked[1].body, QStringLiteral("Space \"Work\" will be permanently removed. Notes inside remain in All."));
}

TEST_F(TrashPageTest, PurgingTheSelectedNoteMovesTheSelectionToTheFirstShownItem)
{
    TrashPage &trash = open();
    // Under this filter the space is hidden, so after the purge the other memo is the first item
    // shown.
    trash.setFilter(TrashFilter::Memo);
    trash.select(TrashRules::noteKey(errands.uuid));

    TestCoro::wait(trash.purgeNote(errands));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(trash.state().selectedKey(), TrashRules::noteKey(groceries.uuid));

    // With Spaces shown, the first Space comes first.
    trash.setFilter(TrashFilter::All);
    trash.select(TrashRules::noteKey(groceries.uuid));
    TestCoro::wait(trash.purgeNote(groceries));
    EXPECT_EQ(trash.state().selectedKey(), TrashRules::projectKey(work.uuid));
    const std::optional<Note> purged = TestCoro::wait(db().findByUuid(groceries.uuid));
    ASSERT_TRUE(purged);
    // A purged note keeps its row with deletedAt 0. That differs from a live note, whose deletedAt
    // has no value, so testing for null alone does not tell trashed from purged.
    EXPECT_EQ(purged->deletedAt, 0);
}

TEST_F(TrashPageTest, RestoringTheLastMemoUnderTheMemoChipShowsEverythingLeft)
{
    TrashPage &trash = open();
    TestCoro::wait(trash.purgeNote(errands));
    trash.setFilter(TrashFilter::Memo);
    ASSERT_EQ(trash.state().shownNotes().size(), 1);

    TestCoro::wait(trash.restoreNote(groceries));
    // One change from the purge and one from the restore, while only the purge asked for
    // confirmation.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(asked.size(), 1); // restoring asks nothing
    // No memo is left, so the Memo filter gives way to All, which shows the document and the
    // space.
    EXPECT_EQ(trash.state().filter(), TrashFilter::All);
    EXPECT_EQ(trash.state().shownNotes().size(), 1);
    EXPECT_EQ(trash.state().shownProjects().size(), 1);
    EXPECT_FALSE(TestCoro::wait(db().findByUuid(groceries.uuid))->deletedAt);

    TestCoro::wait(trash.restoreProject(work));
    EXPECT_TRUE(TestCoro::wait(db().projectByUuid(work.uuid)));
    // With the space gone too, the remaining document takes over the selection.
    EXPECT_EQ(trash.state().selectedKey(), TrashRules::noteKey(plans.uuid));
}

TEST_F(TrashPageTest, EachLoadFirstPurgesWhatHasExpired)
{
    // The step is 500 ms short of 30 days, so the space, deleted last, is still within the limit.
    clock.advance(TrashRules::dayMs * 30 - 500); // the three notes are now older than 30 days
    TrashPage &trash = open();
    EXPECT_EQ(trash.state().totalCount(), 1);
    EXPECT_EQ(trash.state().projects().first().uuid, work.uuid);
    EXPECT_EQ(changes, 0); // purging on load is not a change of the page
}

TEST_F(TrashPageTest, AFailedFirstLoadShowsTheCauseAndRetryLoadsAgain)
{
    // Renaming a table makes the load's query fail with a real database error, and renaming it
    // back restores the data untouched.
    const auto rename = [this](const char *from, const char *to) {
        const QString sql = QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(QLatin1String(from), QLatin1String(to));
        TestCoro::wait(db().run([sql](SqliteConnection &c) { c.execute(sql); }));
    };
    rename("projects", "projects_away");
    TrashPage &trash = open();
    EXPECT_EQ(trash.state().screen(), TrashPageState::Screen::LoadFailed);
    EXPECT_FALSE(trash.state().loadError().isEmpty());
    auto *retry = trash.findChild<QPushButton *>(QStringLiteral("TrashRetry"));
    ASSERT_TRUE(retry);
    EXPECT_TRUE(retry->isVisibleTo(&trash));
    EXPECT_EQ(retry->text(), QStringLiteral("Retry"));

    rename("projects_away", "projects");
    retry->click();
    // The click starts a load that nothing here can await, so the check polls while the event loop
    // runs.
    QTRY_COMPARE(trash.state().screen(), TrashPageState::Screen::Lists);
    EXPECT_EQ(trash.state().totalCount(), 4);
}

TEST_F(TrashPageTest, AMindMapPreviewKeepsTheLevelsOfItsBranches)
{
    const Note map = trashed(doc(QStringLiteral("# Trip\n- Packing\n  - Tent\n    - Pegs\n- Route\n"), {},
                                 NoteKind::Mindmap));
    TrashPage &trash = open();
    trash.select(TrashRules::noteKey(map.uuid));
    // The rows have no usable positions until the page is shown and its layout has been processed.
    page->show();
    QCoreApplication::processEvents();

    QList<QLabel *> rows = page->findChildren<QLabel *>(QStringLiteral("mindMapOutlineRow"));
    ASSERT_EQ(rows.size(), 5);
    // findChildren gives no promise of visual order, so the rows are sorted from top to bottom
    // before comparing.
    std::sort(rows.begin(), rows.end(), [](QLabel *a, QLabel *b) { return a->y() < b->y(); });
    QStringList texts;
    QList<int> starts;
    for (QLabel *row : rows) {
        texts << row->text();
        // Measures where the text area begins, in page coordinates, so an indent made with
        // contents margins counts as well as one made by moving the label.
        starts << row->mapTo(page.get(), row->contentsRect().topLeft()).x();
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Trip"), QStringLiteral("•  Packing"), QStringLiteral("•  Tent"),
                                  QStringLiteral("•  Pegs"), QStringLiteral("•  Route")}));
    EXPECT_LT(starts[1], starts[2]) << "a child stands deeper than its parent";
    EXPECT_LT(starts[2], starts[3]);
    EXPECT_EQ(starts[4], starts[1]) << "siblings stand at one level";
}

TEST_F(TrashPageTest, ListPaneWidthIsClamped)
{
    // 248 and 336 are the limits. Between them the pane takes about 39 percent of the width: 744
    // gives 290, while 500 would give about 195 and is raised to 248.
    EXPECT_EQ(TrashPage::listPaneWidth(500), 248);
    EXPECT_EQ(TrashPage::listPaneWidth(744), 290);
    EXPECT_EQ(TrashPage::listPaneWidth(1000), 336);
}

} // namespace
