// The note list read page by page against the same list read whole, on the
// 330-note model library: rows, order, counts and selection agree for every
// filter, and keep agreeing after pins and deletes made while the list is
// scrolled away from its top (pages not read yet, pages read before).

#include "app/ui/home/desktop_home_state.h"
#include "app/ui/home/note_list_actions.h"
#include "app/ui/home/note_list_model.h"
#include "app/ui/shell/note_list_pane.h"
#include "app/ui/home/note_list_rules.h"
#include "app/ui/shell/note_list_view.h"
#include "app/ui/shell/note_row_metrics.h"
#include "tests/data/model_library.h"
#include "tests/ui/home_fixture.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QStringList uuidsOf(const QList<Note> &notes)
{
    QStringList out;
    for (const Note &note : notes)
        out << note.uuid;
    return out;
}

class PagedNoteListTest : public HomeFixture {
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        library = ModelLibrary::build(clock);
        state = std::make_unique<DesktopHomeState>(&db());
        pane = std::make_unique<NoteListPane>(*state);
    }
    void TearDown() override
    {
        pane.reset();
        state.reset();
        HomeFixture::TearDown();
    }

    NoteListModel &model() { return *pane->listView()->noteModel(); }
    void reload(bool keepSelection = true) { TestCoro::wait(state->reload(keepSelection)); }

    // Brings row into memory as a view scrolled to it would, read again when
    // it was read before the last reload.
    void readRow(int row)
    {
        model().fetchRows(row, row);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model().isReading() && model().isRead(row); }, 30000))
            << "row " << row;
    }

    // Every row of the model, read from the top down a page at a time.
    QStringList pagedUuids()
    {
        QStringList out;
        for (int row = 0; row < model().rowCount(); ++row) {
            readRow(row);
            if (!model().isRead(row))
                break;
            out << model().noteAt(row).uuid;
        }
        return out;
    }

    // The list read whole and narrowed as the note list showed it before it
    // paged: by kind (documents without a Space for doc outside a Space),
    // and a Space's main document first.
    QList<Note> wholeList()
    {
        const HomeLists &lists = state->lists();
        NoteListOptions options;
        options.query = lists.query();
        options.projectUuid = lists.activeProjectUuid();
        QList<Note> notes;
        for (const Note &note : TestCoro::wait(db().list(options))) {
            const std::optional<NoteKind> kind = lists.kindFilter();
            const bool keep = !kind || ((*kind == NoteKind::Doc && !options.projectUuid)
                                            ? note.kind == NoteKind::Doc && note.projectUuid.isEmpty()
                                            : note.kind == *kind);
            if (keep)
                notes.append(note);
        }
        if (const std::optional<Project> space = lists.activeProject()) {
            const auto main =
                std::find_if(notes.begin(), notes.end(), [&](const Note &n) { return n.uuid == space->mainDocUuid; });
            if (main != notes.end())
                notes.move(main - notes.begin(), 0);
        }
        return notes;
    }

    // Rows, count and selection as the whole list gives them.
    void expectAsWholeList(const std::optional<QString> &selected)
    {
        const QStringList want = uuidsOf(wholeList());
        EXPECT_EQ(model().rowCount(), want.size());
        EXPECT_EQ(state->lists().visibleCount(), want.size());
        EXPECT_EQ(pane->countLabel()->text(),
                  NoteListRules::countText(int(want.size()), state->lists().activeProjectUuid().has_value()));
        EXPECT_EQ(pagedUuids(), want);
        if (want.size() > (2 + NoteListModel::keptPagesAround) * NoteListModel::pageRows) {
            EXPECT_FALSE(model().isRead(0)) << "the first rows were let go at the bottom";
        }
        ASSERT_EQ(state->lists().selectedNote().has_value(), selected.has_value());
        if (!selected)
            return;
        EXPECT_EQ(state->lists().selectedNote()->uuid, *selected);
        const int row = int(want.indexOf(*selected));
        ASSERT_GE(row, 0);
        readRow(row);
        EXPECT_TRUE(model().infoAt(row).selected);
        if (want.size() > 1) {
            const int other = row == 0 ? 1 : 0;
            readRow(other);
            EXPECT_FALSE(model().infoAt(other).selected);
        }
    }

    void answerDelete()
    {
        for (QDialog *open : pane->findChildren<QDialog *>(u"ConfirmDialog"_s)) {
            if (open->isVisible())
                open->findChild<QPushButton *>(u"confirmAction"_s)->click();
        }
    }

    ModelLibrary library;
    std::unique_ptr<DesktopHomeState> state;
    std::unique_ptr<NoteListPane> pane;
};

TEST_F(PagedNoteListTest, EveryFilterGivesTheRowsOrderCountAndSelectionOfTheWholeList)
{
    // The middle Space leads with a document of its child Space.
    QString mainDoc;
    for (const Note &note : TestCoro::wait(db().list())) {
        if (note.kind == NoteKind::Doc && note.projectUuid == library.leaf && !note.pinned)
            mainDoc = note.uuid;
    }
    ASSERT_FALSE(mainDoc.isEmpty());
    ProjectUpdate main;
    main.mainDocUuid = mainDoc;
    TestCoro::wait(db().updateProject(library.mid, main));

    struct Case {
        const char *name;
        std::optional<NoteKind> kind;
        std::optional<QString> space;
        QString query;
    };
    const std::vector<Case> cases = {
        {"every note", std::nullopt, std::nullopt, {}},
        {"memos", NoteKind::Memo, std::nullopt, {}},
        {"documents without a Space", NoteKind::Doc, std::nullopt, {}},
        {"mind maps", NoteKind::Mindmap, std::nullopt, {}},
        {"a Space and its child, main document first", std::nullopt, library.mid, {}},
        {"a search", std::nullopt, std::nullopt, u"apple"_s},
        {"a search among memos", NoteKind::Memo, std::nullopt, u"work"_s},
        {"a search in a Space", std::nullopt, library.top, u"a_b"_s},
        {"a search that finds nothing", std::nullopt, std::nullopt, u"no such words"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        state->setKindFilter(c.kind);
        if (c.space)
            state->setActiveProject(c.space);
        state->setQuery(c.query);
        reload(false);
        const QList<Note> whole = wholeList();
        expectAsWholeList(whole.isEmpty() ? std::nullopt : std::optional<QString>(whole.first().uuid));
    }
}

TEST_F(PagedNoteListTest, PinsAndDeletesWhileScrolledKeepTheListAsTheWholeList)
{
    reload(false);
    const QList<Note> whole = wholeList();
    ASSERT_GT(whole.size(), 4 * NoteListModel::pageRows);
    // Scrolled to the middle: the last page has not been read.
    readRow(150);
    const int lastRow = int(whole.size()) - 1;
    ASSERT_FALSE(model().isRead(lastRow));
    const Note selected = model().noteAt(150);
    state->selectNote(selected);

    // A note not read yet moves to the top: the count stays, every page
    // read before is out of date.
    const Note unread = whole.at(lastRow);
    ASSERT_FALSE(unread.pinned);
    TestCoro::wait(pane->listActions().togglePin(unread));
    expectAsWholeList(selected.uuid);
    EXPECT_LT(uuidsOf(wholeList()).indexOf(unread.uuid), NoteListModel::pageRows) << "among the pinned notes";

    // A pinned note at the top goes back among the others.
    readRow(150);
    TestCoro::wait(pane->listActions().togglePin(*TestCoro::wait(db().findByUuid(whole.first().uuid))));
    expectAsWholeList(selected.uuid);

    // Deleting a note above the place scrolled to shortens the list.
    readRow(150);
    QCoro::Task<> removed = pane->listActions().deleteNote(whole.at(100));
    answerDelete();
    TestCoro::wait(std::move(removed));
    expectAsWholeList(selected.uuid);

    // Deleting the selected note selects the first row.
    readRow(150);
    QCoro::Task<> removedSelected = pane->listActions().deleteNote(selected);
    answerDelete();
    TestCoro::wait(std::move(removedSelected));
    expectAsWholeList(wholeList().first().uuid);
}

// Rows arriving while the list is scrolled take their own heights without
// moving the row at the top, and the rows stay packed one under the other.
TEST_F(PagedNoteListTest, RowsReadWhileScrolledKeepTheTopRowInPlace)
{
    reload(false);
    pane->resize(NoteListPane::paneWidth, 700);
    pane->show();
    NoteListView *view = pane->listView();
    ASSERT_GT(model().rowCount(), 4 * NoteListModel::pageRows);
    const int shown = 3 * NoteListModel::pageRows + 7;
    view->scrollTo(model().index(shown), QAbstractItemView::PositionAtTop);
    view->viewport()->repaint(); // asks for the rows it shows
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().isReading() && model().isRead(shown); }, 30000));

    EXPECT_EQ(view->indexAt(QPoint(1, 0)).row(), shown);
    EXPECT_EQ(view->visualRect(model().index(shown)).top(), 0);
    const NoteRowMetrics &metrics = view->metrics();
    int heightsOfTheirOwn = 0;
    for (int row = shown - NoteListModel::pageRows; row < shown + NoteListModel::pageRows; ++row) {
        const QRect rect = view->visualRect(model().index(row));
        ASSERT_EQ(rect.bottom() + 1, view->visualRect(model().index(row + 1)).top()) << "row " << row;
        ASSERT_TRUE(model().isRead(row)) << "row " << row;
        const Note &note = model().noteAt(row);
        const int own = metrics.rowHeight(note.excerpt, note.tags, model().hasProjectLine(row), rect.width());
        ASSERT_EQ(rect.height(), own) << "row " << row;
        heightsOfTheirOwn += own != view->rowHeight(0);
    }
    EXPECT_GT(heightsOfTheirOwn, 0) << "the library's rows differ in height";
}

// A long list's count is read after its first rows: the rows show while it
// is read, and the list grows below them when it is in.
TEST_F(PagedNoteListTest, TheFirstRowsShowBeforeTheCountAndStayInPlaceWhenItComes)
{
    pane->resize(NoteListPane::paneWidth, 700);
    pane->show();
    // Once the first rows are shown, the store's worker is held: the count,
    // read after them, waits until it is let go.
    QSemaphore letGo;
    std::optional<QCoro::Task<>> holding;
    QObject::connect(state.get(), &DesktopHomeState::changed, state.get(), [&] {
        if (!holding && state->lists().loadedOnce())
            holding.emplace(db().run([&letGo](SqliteConnection &) { letGo.tryAcquire(1, 30000); }));
    });
    auto release = qScopeGuard([&] { letGo.release(); });
    QCoro::Task<> reading = state->reload(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->lists().loadedOnce(); }, 30000));
    EXPECT_EQ(model().rowCount(), HomeLists::firstRowsRead);
    EXPECT_FALSE(state->lists().countKnown());
    EXPECT_TRUE(pane->countLabel()->text().isEmpty()) << "no count until it is read";
    NoteListView *view = pane->listView();
    const int top = 20;
    view->scrollTo(model().index(top), QAbstractItemView::PositionAtTop);
    ASSERT_EQ(view->indexAt(QPoint(1, 0)).row(), top);

    release.dismiss();
    letGo.release();
    TestCoro::wait(std::move(reading));
    EXPECT_EQ(view->indexAt(QPoint(1, 0)).row(), top) << "the rows shown stay where they were";
    expectAsWholeList(wholeList().first().uuid);
}

} // namespace
