/*
 * Checks the note list in two layers: first the display rules, called as plain functions on
 * hand-built values, then a live pane over the fixture's store. The pane tests share one
 * DesktopHomeState with the pane: they write notes, await a reload, and read the outcome from the
 * state's lists, the pane's widgets or the store. Actions that write or ask are coroutines, so a
 * test starts one, answers its dialog if it opens one, and only then waits for the task. The last
 * group destroys the pane, and once the state too, while such a task or a menu is still open.
 */
#include "app/common/tr.h"
#include "app/data/store/notes_db.h"
#include "app/data/store/trash_store.h"
#include "app/ui/home/desktop_home_state.h"
#include "app/ui/home/note_list_actions.h"
#include "app/ui/home/note_list_model.h"
#include "app/ui/shell/note_list_pane.h"
#include "app/ui/home/note_list_rules.h"
#include "app/ui/shell/note_list_view.h"
#include "app/ui/home/sidebar_articles_drop.h"
#include "tests/ui/home_fixture.h"

#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

namespace {

// The locale is a singleton, so the choice outlasts the test that made it. Tests that switch to
// English end with showEnglish(false), because the pane tests compare Chinese texts without
// choosing a language themselves.
void showEnglish(bool english)
{
    AppLocale::instance().setValue(english ? AppLanguage::En : AppLanguage::Zh);
    AppLocale::instance().syncWithPlatform();
}

// Builds the timestamp in the machine's own time zone, so an expected text such as "07:03" does
// not depend on where the tests run.
qint64 localMs(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute)).toMSecsSinceEpoch();
}

// Keeps the order of the list, so comparing the result checks sorting as well as membership.
QStringList titles(const QList<Note> &notes)
{
    QStringList out;
    for (const Note &note : notes)
        out << note.title;
    return out;
}

// ---- Display rules ----

TEST(NoteListRulesTest, ShortDateShowsTimeOnlyForToday)
{
    // The present moment is an argument of the rule, which lets the test fix it instead of
    // depending on the day it runs.
    const qint64 now = localMs(2026, 9, 14, 18, 30);
    struct Case {
        const char *name;
        qint64 created;
        const char *shown;
    };
    // The last two cases guard against shortcuts. 14 September 2024 shares month and day with now,
    // so the year has to be compared too. 23:59 on the 13th is only 18 hours 31 minutes before
    // now, so "less than 24 hours ago" would wrongly show a time.
    const std::vector<Case> cases = {
        {"today, padded", localMs(2026, 9, 14, 7, 3), "07:03"},
        {"another day, unpadded", localMs(2026, 3, 7, 9, 0), "3/7"},
        {"today's month and day in another year", localMs(2024, 9, 14, 7, 3), "9/14"},
        {"yesterday just before midnight", localMs(2026, 9, 13, 23, 59), "9/13"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NoteListRules::shortDate(c.created, now), QString::fromUtf8(c.shown));
    }
}

TEST(NoteListRulesTest, RowMarksFollowKindPinLinkAndSpace)
{
    // The note whose uuid equals mainDocUuid is the one that can earn the star; its own fields say
    // nothing about being the main document.
    Project space;
    space.uuid = QStringLiteral("s1");
    space.mainDocUuid = QStringLiteral("main");
    auto note = [](NoteKind kind, const char *uuid) {
        Note n;
        n.uuid = QString::fromLatin1(uuid);
        n.kind = kind;
        return n;
    };
    Note paper = note(NoteKind::Doc, "paper");
    paper.docFormat = DocFormat::Paper;
    Note pinnedLinked = note(NoteKind::Doc, "main");
    pinnedLinked.pinned = true;
    pinnedLinked.sourcePath = QStringLiteral("/w/a.md");

    using M = NoteRowMark;
    struct Case {
        const char *name;
        Note note;
        bool inSpace;
        QList<NoteRowMark> marks;
    };
    // Marks are compared as lists, so their order counts: star, pin, link, then the kind. The same
    // pinned, linked note gives MainDoc, Pinned, LinkedFile inside its Space and Pinned,
    // LinkedFile, Document outside it.
    const std::vector<Case> cases = {
        {"document outside a Space", note(NoteKind::Doc, "d"), false, {M::Document}},
        {"document inside a Space has no kind mark", note(NoteKind::Doc, "d"), true, {}},
        {"paper keeps the book in a Space", paper, true, {M::Paper}},
        {"paper replaces the document mark", paper, false, {M::Paper}},
        {"main document: star, pin, link", pinnedLinked, true, {M::MainDoc, M::Pinned, M::LinkedFile}},
        {"star only while its Space is selected", pinnedLinked, false, {M::Pinned, M::LinkedFile, M::Document}},
        {"mind map", note(NoteKind::Mindmap, "m"), false, {M::MindMap}},
        {"memo", note(NoteKind::Memo, "n"), false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NoteRowContext context;
        // Leaving activeProject unset is how the context says that no Space is selected.
        if (c.inSpace)
            context.activeProject = space;
        EXPECT_EQ(NoteListRules::rowInfo(c.note, context).marks, c.marks);
    }
}

TEST(NoteListRulesTest, RowShowsUntitledAndItsSpaceOnlyWithoutASelectedSpace)
{
    showEnglish(false);
    Note note;
    note.uuid = QStringLiteral("n");
    note.kind = NoteKind::Memo;
    note.projectUuid = QStringLiteral("s1");
    NoteRowContext context;
    context.projectNames.insert(QStringLiteral("s1"), QStringLiteral("Research"));
    context.selectedUuid = QStringLiteral("n");

    // The note has no title, so the placeholder appears. Its Space name is looked up in
    // projectNames by projectUuid, and being a memo makes it upgradable but not draggable.
    NoteRowInfo info = NoteListRules::rowInfo(note, context);
    EXPECT_EQ(info.title, QStringLiteral("（未命名）"));
    EXPECT_EQ(info.projectName, QStringLiteral("Research"));
    EXPECT_TRUE(info.selected);
    EXPECT_TRUE(info.canUpgrade);
    EXPECT_FALSE(info.draggable);

    // Only the selection changes here: projectNames still holds "Research", yet the row drops the
    // name once a Space is active.
    context.activeProject = Project{};
    context.activeProject->uuid = QStringLiteral("s1");
    EXPECT_TRUE(NoteListRules::rowInfo(note, context).projectName.isEmpty());
}

TEST(NoteListRulesTest, TextsOfEmptyListCountAndBanner)
{
    struct Case {
        bool english;
        bool query;
        bool space;
        int count;
        const char *empty;
        const char *countText;
        const char *banner;
    };
    // The rows mix language, query and Space to show which wins: with a query the text speaks of
    // no match, and the Space only changes the noun. The count also drives the wording, as 1 gives
    // "1 Agent Proposal" and 2 gives "2 Agent Proposals", while the English count text is the bare
    // number.
    const std::vector<Case> cases = {
        {false, false, false, 3, "这里还没有笔记\n按 Ctrl+N 写一条", "3 条", "有 3 条 Agent 更新建议"},
        {false, true, true, 1, "没有匹配的文档", "1 篇", "有 1 条 Agent 更新建议"},
        {true, false, true, 1, "No articles in this Space yet\nClick Doc above or press Ctrl+N", "1",
         "1 Agent Proposal"},
        {true, true, false, 2, "No matching notes", "2", "2 Agent Proposals"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.empty);
        showEnglish(c.english);
        EXPECT_EQ(NoteListRules::emptyText(c.query, c.space), QString::fromUtf8(c.empty));
        EXPECT_EQ(NoteListRules::countText(c.count, c.space), QString::fromUtf8(c.countText));
        EXPECT_EQ(NoteListRules::proposalBannerText(c.count), QString::fromUtf8(c.banner));
    }
    showEnglish(false);
}

TEST(NoteListRulesTest, BannerCountsOnlyTheSelectedSpacesOwnProposals)
{
    // With no Space selected the counts are summed, 2 + 1 + 4 = 7. A selected Space reads its own
    // key alone, so "parent" gives 1, not 5, and a key that is absent gives 0 rather than an
    // error.
    const QMap<QString, int> counts{{QString(), 2}, {QStringLiteral("parent"), 1}, {QStringLiteral("child"), 4}};
    EXPECT_EQ(NoteListRules::bannerProposalCount(counts, std::nullopt), 7);
    EXPECT_EQ(NoteListRules::bannerProposalCount(counts, QStringLiteral("parent")), 1);
    EXPECT_EQ(NoteListRules::bannerProposalCount(counts, QStringLiteral("none")), 0);
}

TEST(NoteListRulesTest, DeleteBodyPrefersTheLinkedFileThenTheDocument)
{
    showEnglish(true);
    // No kind is set here, so the path alone must lead to the linked-file text. The three checks
    // compare only how each text begins, which leaves the rest free to be reworded.
    Note linkedMemo;
    linkedMemo.sourcePath = QStringLiteral("/w/a.md");
    Note doc;
    doc.kind = NoteKind::Doc;
    Note memo;
    EXPECT_TRUE(NoteListRules::deleteConfirmBody(linkedMemo).startsWith(QStringLiteral("This document is linked")));
    EXPECT_TRUE(NoteListRules::deleteConfirmBody(doc).startsWith(QStringLiteral("Deleting this Article")));
    EXPECT_TRUE(NoteListRules::deleteConfirmBody(memo).startsWith(QStringLiteral("Audio and images")));
    showEnglish(false);
}

TEST(NoteListRulesTest, SpaceMenuHidesWhatDoesNotApply)
{
    auto project = [](const char *uuid, const char *parent) {
        Project p;
        p.uuid = QString::fromLatin1(uuid);
        p.parentUuid = QString::fromLatin1(parent);
        return p;
    };
    // The parentUuid values form the chain a, b, c, which puts c on the third level. The rule gets
    // the whole list because one project knows only its direct parent.
    QList<Project> projects = {project("a", ""), project("b", "a"), project("c", "b")};
    // Blanks around a real path still leave a folder to copy, whereas a path of blanks alone
    // counts as none. That is why copy_path shows for the first project and not for the second.
    projects[0].workspacePath = QStringLiteral("  /work/notes ");
    projects[1].workspacePath = QStringLiteral("   ");
    Project archived = project("x", "");
    archived.status = ProjectStatus::Archived;
    projects << archived;

    // Reduces the menu to its values, so these checks do not depend on the language of the labels.
    auto values = [&](const Project &p) {
        QStringList out;
        for (const SpaceMenuItem &item : NoteListRules::spaceMenu(projects, p))
            out << item.value;
        return out;
    };
    EXPECT_EQ(values(projects[0]), QStringList({"new_sub", "edit", "copy_path", "archive", "delete"}));
    EXPECT_EQ(values(projects[1]), QStringList({"new_sub", "edit", "archive", "delete"}));
    EXPECT_EQ(values(projects[2]), QStringList({"edit", "archive", "delete"})); // third level
    // This one sits at the top level, so it is the archived status, not depth, that removes
    // new_sub.
    EXPECT_EQ(values(archived), QStringList({"edit", "archive", "delete"}));
}

// ---- The pane on a real store ----

class NoteListPaneTest : public HomeFixture {
protected:
    // The order matters: the base fixture comes first because db() is used right after it, the
    // pane takes a reference to the state, and the spy can only attach to a state that exists.
    void SetUp() override
    {
        HomeFixture::SetUp();
        state = std::make_unique<DesktopHomeState>(&db());
        pane = std::make_unique<NoteListPane>(*state);
        toasts = std::make_unique<QSignalSpy>(state.get(), &DesktopHomeState::toastRequested);
    }
    // Undoes SetUp in reverse, since the pane refers to the state and the state to the database. A
    // test may have reset either already; resetting an empty pointer does nothing.
    void TearDown() override
    {
        pane.reset();
        state.reset();
        HomeFixture::TearDown();
    }

    // Blocks until the reload has finished, so the lists can be read on the next line. Passing
    // false gives up the current selection; several tests then count on the newest note being
    // selected.
    void reload(bool keepSelection = true) { TestCoro::wait(state->reload(keepSelection)); }
    NoteListActions &actions() { return pane->listActions(); }
    // Reads the first argument of the latest signal, or gives an empty string if no toast was
    // raised.
    QString lastToast() const { return toasts->isEmpty() ? QString() : toasts->last().at(0).toString(); }

    // The confirmation on screen (an answered one may linger until deleted).
    QDialog *dialog() const
    {
        // Searches below the pane, so it finds only confirmations the pane owns and must not be
        // called once the pane is reset.
        for (QDialog *open : pane->findChildren<QDialog *>(QStringLiteral("ConfirmDialog"))) {
            if (open->isVisible())
                return open;
        }
        return nullptr;
    }
    // Clicks a button by its object name. A failed ASSERT leaves only this helper, not the calling
    // test, and requires the function to return void.
    void answer(const char *button)
    {
        QDialog *open = dialog();
        ASSERT_NE(open, nullptr);
        open->findChild<QPushButton *>(QString::fromLatin1(button))->click();
    }

    // Members are destroyed in reverse order, so the pane must stay below the state it refers to.
    std::unique_ptr<DesktopHomeState> state;
    std::unique_ptr<NoteListPane> pane;
    std::unique_ptr<QSignalSpy> toasts;
};

TEST_F(NoteListPaneTest, SearchWaitsFor220MsAfterTheLastKeystroke)
{
    memo(QStringLiteral("apple pie"));
    const Note banana = memo(QStringLiteral("banana bread"));
    reload(false);
    ASSERT_EQ(state->lists().visibleNotes().size(), 2);

    // Each string is the text so far, and only its last letter is typed: "ban" presses "n". The
    // pauses of 150 ms add up to 750 ms, well past 220, yet no query appears because each key
    // starts the wait afresh.
    for (const char *typed : {"b", "ba", "ban", "bana", "banan"}) {
        QTest::keyClicks(pane->searchField(), QString::fromLatin1(typed).right(1));
        clock.advance(150);
        EXPECT_FALSE(state->lists().query().has_value()) << typed;
    }
    // One timer after five keys shows that it is restarted, not joined by others.
    EXPECT_EQ(clock.pendingTimers(), 1);
    clock.advance(69); // 219 ms after the last keystroke
    EXPECT_FALSE(state->lists().query().has_value());
    // The loop already spent 150 ms after the last key, so 150 + 69 + 1 = 220 and the timer fires
    // exactly here.
    clock.advance(1);
    EXPECT_EQ(state->lists().query(), std::optional<QString>(QStringLiteral("banan")));
    // The reload the timer started comes back from the store thread.
    EXPECT_TRUE(QTest::qWaitFor([this] { return state->lists().visibleNotes().size() == 1; }, 30000));
    EXPECT_EQ(titles(state->lists().visibleNotes()), QStringList{banana.title});
}

TEST_F(NoteListPaneTest, BlankSearchIsNoQuery)
{
    memo(QStringLiteral("one"));
    reload(false);
    QTest::keyClicks(pane->searchField(), QStringLiteral("   "));
    // Lets the full delay pass, so the missing query comes from the blank text and not from a
    // timer that has yet to fire.
    clock.advance(NoteListActions::searchDebounceMs);
    EXPECT_FALSE(state->lists().query().has_value());
    reload();
    EXPECT_EQ(state->lists().visibleNotes().size(), 1);
}

TEST_F(NoteListPaneTest, EmptyListSaysWhetherTheQueryMatchedNothing)
{
    reload(false);
    EXPECT_EQ(pane->emptyLabel()->text(), QStringLiteral("这里还没有笔记\n按 Ctrl+N 写一条"));
    state->setQuery(QStringLiteral("zzz"));
    reload();
    // No Space is selected, so the text says notes rather than documents, and the count keeps the
    // matching measure word.
    EXPECT_EQ(pane->emptyLabel()->text(), QStringLiteral("没有匹配的笔记"));
    EXPECT_EQ(pane->countLabel()->text(), QStringLiteral("0 条"));
}

TEST_F(NoteListPaneTest, PinMovesTheRowToTheTopAndMarksIt)
{
    const Note older = memo(QStringLiteral("older"));
    memo(QStringLiteral("newer"));
    reload(false);
    // Establishes the unpinned order, newest first, which the pin has to override.
    ASSERT_EQ(titles(state->lists().visibleNotes()), QStringList({"newer", "older"}));

    TestCoro::wait(actions().togglePin(older));
    // No reload is called in between: once the awaited action ends, the list is already in its new
    // order.
    EXPECT_EQ(titles(state->lists().visibleNotes()), QStringList({"older", "newer"}));
    EXPECT_EQ(pane->listView()->noteModel()->infoAt(0).marks, QList<NoteRowMark>{NoteRowMark::Pinned});

    // Passes the row as now listed, because the copy in older was taken before the pin and still
    // says unpinned.
    TestCoro::wait(actions().togglePin(state->lists().visibleNotes().first()));
    EXPECT_EQ(titles(state->lists().visibleNotes()), QStringList({"newer", "older"}));
}

TEST_F(NoteListPaneTest, DeleteHappensOnlyThroughTheActionButton)
{
    const Note first = memo(QStringLiteral("first"));
    const Note second = memo(QStringLiteral("second"));
    reload(false);
    // The newest note is selected, which makes first the unselected one for the deletion below.
    ASSERT_EQ(state->lists().selectedNote()->uuid, second.uuid);

    // Cancel and closing the dialog both answer no.
    QCoro::Task<> cancelled = actions().deleteNote(first);
    // The dialog is already open when deleteNote returns its task. The answer has to come before
    // the wait, or the wait would have nothing to end it.
    answer("confirmCancel");
    TestCoro::wait(std::move(cancelled));
    QCoro::Task<> dismissed = actions().deleteNote(first);
    ASSERT_NE(dialog(), nullptr);
    dialog()->reject();
    TestCoro::wait(std::move(dismissed));
    EXPECT_EQ(state->lists().visibleNotes().size(), 2);

    // Deleting another note keeps the selection.
    QCoro::Task<> removed = actions().deleteNote(first);
    EXPECT_EQ(dialog()->findChild<QLabel *>(QStringLiteral("confirmBody"))->text(),
              QStringLiteral("录音和插图会一起删掉，两端同步后也会一起消失。"));
    answer("confirmAction");
    TestCoro::wait(std::move(removed));
    EXPECT_EQ(titles(state->lists().visibleNotes()), QStringList{"second"});
    EXPECT_EQ(state->lists().selectedNote()->uuid, second.uuid);
    // Deletion is soft: the note leaves the list, but its record can still be found by uuid and
    // carries a deletion time.
    EXPECT_TRUE(TestCoro::wait(db().findByUuid(first.uuid))->deletedAt.has_value());
}

TEST_F(NoteListPaneTest, DeletingTheSelectedNoteSelectsTheFirstRow)
{
    memo(QStringLiteral("a"));
    const Note b = memo(QStringLiteral("b"));
    const Note c = memo(QStringLiteral("c"));
    reload(false);
    // Selects the middle of c, b, a, so the outcome can tell the first row, c, from the next
    // neighbour, a.
    state->selectNote(b);

    QCoro::Task<> removed = actions().deleteNote(b);
    answer("confirmAction");
    TestCoro::wait(std::move(removed));
    EXPECT_EQ(titles(state->lists().visibleNotes()), QStringList({"c", "a"}));
    ASSERT_TRUE(state->lists().selectedNote());
    EXPECT_EQ(state->lists().selectedNote()->uuid, c.uuid);
}

TEST_F(NoteListPaneTest, SpaceListShowsDocumentsOnlyWithItsButtons)
{
    const Project research = space(QStringLiteral("Research"));
    doc(QStringLiteral("# Inside"), research.uuid);
    doc(QStringLiteral("# Map"), research.uuid, NoteKind::Mindmap);
    // Choosing a Space also narrows the list to documents, which is why the mind map stored in it
    // is neither listed nor counted.
    state->setActiveProject(research.uuid);
    reload(false);
    // Qt reports children of a hidden window as not visible, so the checks for shown buttons would
    // fail without this.
    pane->show();

    EXPECT_EQ(titles(state->lists().visibleNotes()), QStringList{"Inside"});
    EXPECT_EQ(pane->countLabel()->text(), QStringLiteral("1 篇"));
    EXPECT_EQ(pane->searchField()->placeholderText(), QStringLiteral("在空间内搜索"));
    EXPECT_TRUE(pane->findChild<QWidget *>(QStringLiteral("NewDocButton"))->isVisible());
    EXPECT_FALSE(pane->findChild<QWidget *>(QStringLiteral("VoiceButton"))->isVisible());
    // No workspace folder: neither the Link button nor the folder button.
    EXPECT_FALSE(pane->findChild<QWidget *>(QStringLiteral("LinkLocalButton"))->isVisible());
    EXPECT_FALSE(pane->findChild<QWidget *>(QStringLiteral("SpaceFolder"))->isVisible());
    EXPECT_EQ(pane->findChild<QLabel *>(QStringLiteral("SpaceName"))->text(), QStringLiteral("Research"));

    // Setting the kind filter, even to none, leaves the Space view: the voice button returns and
    // the Space's top bar goes.
    state->setKindFilter(std::nullopt);
    reload(false);
    EXPECT_TRUE(pane->findChild<QWidget *>(QStringLiteral("VoiceButton"))->isVisible());
    EXPECT_FALSE(pane->findChild<QWidget *>(QStringLiteral("SpaceTopBar"))->isVisible());
}

// Names, briefs and folders of a Space may come from another device: the
// top bar shows them as written, never as markup, and without the controls
// that would reorder or break its lines.
TEST_F(NoteListPaneTest, TheSpaceTopBarShowsStoredTextLiterally)
{
    const Project parent = TestCoro::wait(db().createProject(QStringLiteral("<b>Top</b>"), QString()));
    const QString brief = QStringLiteral("<img src=x.png><a href=x>go</a>");
    // U+202E is the right-to-left override, which would make the tail "gnp.exe" read as "exe.png".
    // The expected name below lacks that character but keeps its tags.
    const Project inner =
        TestCoro::wait(db().createProject(QString::fromUtf8("<i>Lab</i>\u202Egnp.exe"), parent.uuid, brief));
    // The folder is set by a separate update because createProject is given only the name, the
    // parent and the brief.
    ProjectUpdate folder;
    folder.workspacePath = QStringLiteral("/tmp/<u>ws</u>");
    TestCoro::wait(db().updateProject(inner.uuid, folder));
    state->setActiveProject(inner.uuid);
    reload(false);
    pane->resize(NoteListPane::paneWidth, 600);
    pane->show();

    const struct {
        const char *label;
        QString shown;
    } cases[] = {
        {"SpaceName", QStringLiteral("<i>Lab</i>gnp.exe")},
        {"SpaceBrief", brief},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        auto *label = pane->findChild<QLabel *>(QString::fromLatin1(c.label));
        ASSERT_NE(label, nullptr);
        // A label left at Qt's default format guesses from the text and would render these tags as
        // markup.
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), c.shown);
    }
    // The parent path is the one label without a name of its own.
    QStringList texts;
    for (QLabel *label : pane->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("<b>Top</b>")));

    // Tooltips are shown as rich text whatever they hold; theirs hold the
    // escaped text, so what shows is the text itself.
    const auto shownTip = [](const QWidget *widget) {
        // Reads the tooltip as Qt would display it. Unescaped tags would vanish in this step, so
        // getting them back proves that they were escaped.
        QTextDocument document;
        document.setHtml(widget->toolTip());
        return document.toPlainText();
    };
    EXPECT_EQ(shownTip(pane->findChild<QLabel *>(QStringLiteral("SpaceName"))), QStringLiteral("<i>Lab</i>gnp.exe"));
    EXPECT_TRUE(
        shownTip(pane->findChild<QWidget *>(QStringLiteral("SpaceFolder"))).endsWith(QStringLiteral("/tmp/<u>ws</u>")));
}

TEST_F(NoteListPaneTest, RowMenuOffersConvertOnlyForMemos)
{
    auto values = [](const Note &note) {
        // The menu is created without a parent, so the test has to own and delete it.
        std::unique_ptr<QMenu> menu(NoteListPane::createRowMenu(note));
        QStringList out;
        for (QAction *action : menu->actions()) {
            // Separators carry no value and would otherwise add empty strings to the list.
            if (!action->isSeparator())
                out << action->data().toString();
        }
        return out;
    };
    const Note m = memo(QStringLiteral("memo"));
    const Note d = doc(QStringLiteral("# Doc"));
    EXPECT_EQ(values(m), QStringList({"pin", "upgrade", "delete"}));
    EXPECT_EQ(values(d), QStringList({"pin", "delete"}));
}

TEST_F(NoteListPaneTest, OnlyDocumentRowsDragAndCarryTheNote)
{
    memo(QStringLiteral("memo"));
    const Note d = doc(QStringLiteral("# Doc"));
    reload(false);
    NoteListModel *model = pane->listView()->noteModel();
    ASSERT_EQ(model->rowCount(), 2);
    const int docRow = model->rowOf(d.uuid);
    // With exactly two rows, asserted above, 1 - docRow is the other one: 0 gives 1 and 1 gives 0.
    const int memoRow = 1 - docRow;

    EXPECT_FALSE(model->flags(model->index(memoRow)) & Qt::ItemIsDragEnabled);
    ASSERT_TRUE(model->flags(model->index(docRow)) & Qt::ItemIsDragEnabled);
    // The model hands over a new object, which the caller must delete.
    std::unique_ptr<QMimeData> mime(model->mimeData({model->index(docRow)}));
    ASSERT_TRUE(NoteMimeData::noteOf(mime.get()));
    EXPECT_EQ(NoteMimeData::noteOf(mime.get())->id, d.id);
    // The sidebar reads the same data through its own function, so this checks that the drag
    // source and the drop target agree on the format.
    EXPECT_EQ(SidebarArticlesDrop::noteUuid(mime.get()), std::optional<QString>(d.uuid));
}

TEST_F(NoteListPaneTest, ClickingARowSelectsItWithoutReloading)
{
    const Note a = memo(QStringLiteral("a"));
    memo(QStringLiteral("b"));
    reload(false);
    // The view needs a size and must be shown before its rows have a rectangle that can be
    // clicked.
    pane->resize(NoteListPane::paneWidth, 600);
    pane->show();
    NoteListView *view = pane->listView();
    const QRect row = view->visualRect(view->noteModel()->index(view->noteModel()->rowOf(a.uuid)));
    ASSERT_TRUE(row.isValid());
    // Item views take mouse input on their viewport, and visualRect uses the viewport's
    // coordinates. The selection is read straight after the click, with no wait for the store.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_TRUE(state->lists().selectedNote());
    EXPECT_EQ(state->lists().selectedNote()->uuid, a.uuid);
}

TEST_F(NoteListPaneTest, OpeningATrashedNoteOnlyToasts)
{
    const Note gone = memo(QStringLiteral("gone"));
    const Note kept = memo(QStringLiteral("kept"));
    TestCoro::wait(TrashStore::deleteNote(db(), gone));
    // Gives the failed opening something to disturb: a successful one clears the kind filter, so
    // finding it unchanged shows that nothing was navigated.
    state->setKindFilter(NoteKind::Memo);
    reload(false);

    TestCoro::wait(actions().openNoteByUuid(gone.uuid));
    EXPECT_EQ(lastToast(), QStringLiteral("原笔记已不存在"));
    EXPECT_EQ(state->lists().kindFilter(), std::optional<NoteKind>(NoteKind::Memo));
    EXPECT_EQ(state->lists().selectedNote()->uuid, kept.uuid);

    TestCoro::wait(actions().openNoteByUuid(QStringLiteral("no-such-uuid")));
    // A uuid that was never stored is reported just as a trashed note is, which brings the toasts
    // to two.
    EXPECT_EQ(toasts->size(), 2);
}

TEST_F(NoteListPaneTest, OpeningByUuidClearsTheFiltersButKeepsTheQuery)
{
    const Project research = space(QStringLiteral("Research"));
    const Note hidden = memo(QStringLiteral("hidden memo"));
    doc(QStringLiteral("# Inside"), research.uuid);
    state->setActiveProject(research.uuid);
    state->setQuery(QStringLiteral("Inside"));
    reload(false);

    TestCoro::wait(actions().openNoteByUuid(hidden.uuid));
    // The memo lies outside Research, so the Space has to be left, and the documents-only filter
    // that came with it goes too.
    EXPECT_FALSE(state->lists().activeProjectUuid().has_value());
    EXPECT_FALSE(state->lists().kindFilter().has_value());
    EXPECT_EQ(state->lists().query(), std::optional<QString>(QStringLiteral("Inside")));
    // The query hides its row, yet the editor gets the note.
    ASSERT_TRUE(state->lists().selectedNote());
    EXPECT_EQ(state->lists().selectedNote()->uuid, hidden.uuid);
}

TEST_F(NoteListPaneTest, SelectClearsSearchAndFilters)
{
    const Note target = memo(QStringLiteral("target"));
    memo(QStringLiteral("newest"));
    // Typing, unlike setQuery, also leaves text in the field, so the test can see both the field
    // and the query being cleared.
    QTest::keyClicks(pane->searchField(), QStringLiteral("newest"));
    clock.advance(NoteListActions::searchDebounceMs);
    state->setKindFilter(NoteKind::Doc);
    reload(false);

    TestCoro::wait(actions().select(target));
    EXPECT_TRUE(pane->searchField()->text().isEmpty());
    EXPECT_FALSE(state->lists().query().has_value());
    EXPECT_FALSE(state->lists().kindFilter().has_value());
    // The action's task includes its reload, so once it is awaited nothing is loading and both
    // notes are listed again.
    EXPECT_FALSE(state->lists().loading());
    EXPECT_EQ(state->lists().visibleNotes().size(), 2);
    EXPECT_EQ(state->lists().selectedNote()->uuid, target.uuid);
}

// ---- The screen going away while something waits ----

TEST_F(NoteListPaneTest, ClosingThePaneWhileARowMenuIsOpenTouchesNeitherAgain)
{
    memo(QStringLiteral("one"));
    reload(false);
    pane->show();
    // The menu runs its own event loop; the pane, which owns the menu, goes
    // away inside it.
    QTimer::singleShot(0, state.get(), [this] { pane.reset(); });
    // Emitting the signal directly takes the place of a click. The call returns only after the
    // menu's loop has ended, by which time the timer has destroyed the pane. The timer is tied to
    // the state because its context object has to outlive the pane.
    Q_EMIT pane->listView()->menuRequested(0, QPoint(5, 5));
    EXPECT_FALSE(pane);
}

TEST_F(NoteListPaneTest, ClosingThePaneWhileADeleteAsksEndsItWithoutDeleting)
{
    const Note note = memo(QStringLiteral("kept"));
    reload(false);
    QCoro::Task<> asking = actions().deleteNote(note);
    ASSERT_NE(dialog(), nullptr);
    pane.reset(); // takes the confirmation with it
    // The task must still finish although nobody answered; if losing the dialog left it suspended,
    // this wait would not end normally.
    TestCoro::wait(std::move(asking));
    reload();
    EXPECT_EQ(state->lists().allCount(), 1);
}

TEST_F(NoteListPaneTest, StepsAfterAWaitStopWhenTheScreenWentAway)
{
    const Note note = memo(QStringLiteral("pinned"));
    reload(false);
    // Both tasks are started and deliberately not awaited, so their remaining steps come after the
    // pane and the state are gone.
    QCoro::Task<> pinning = actions().togglePin(note);
    QCoro::Task<> reloading = state->reload(false);
    pane.reset();
    state.reset();
    TestCoro::wait(std::move(pinning));
    TestCoro::wait(std::move(reloading));
    // The database belongs to the fixture and outlives both objects, so the stored pin can still
    // be read.
    EXPECT_TRUE(TestCoro::wait(db().findByUuid(note.uuid))->pinned) << "the write itself is not undone";
}

TEST_F(NoteListPaneTest, MissingWorkspaceFolderIsReported)
{
    // This is a plain call, not a task, so the toast is expected as soon as it returns.
    actions().openWorkspaceFolder(QStringLiteral("/no/such/folder"));
    EXPECT_EQ(lastToast(), QStringLiteral("本地目录不存在：/no/such/folder"));
}

} // namespace
