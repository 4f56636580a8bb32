/*
 * Drives the Spaces section, its dialogs and the link dialog as widgets over a real store, and
 * checks both what is shown and what was saved. A test creates its records, calls reload() so that
 * the state and the rows pick them up, then acts through clicks, synthetic drag events or
 * SpacesActions. An action that asks something is a coroutine: it is started, its dialog is found
 * under the host widget and answered, and only then is the task waited for. The results are read
 * back from the rows, the toasts and the database. LinkDialogTest does the same with files in a
 * temporary folder.
 */
#include "app/common/tr.h"
#include "app/data/workspace/confirmed_folders.h"
#include "app/data/store/sqlite_connection.h"
#include "app/ui/home/desktop_home_state.h"
#include "app/ui/editors/editor_pane_actions.h"
#include "app/ui/shell/link_local_docs_dialog.h"
#include "app/ui/spaces/project_dialog.h"
#include "app/ui/home/sidebar_articles_drop.h"
#include "app/ui/spaces/space_row.h"
#include "app/ui/spaces/spaces_actions.h"
#include "app/ui/spaces/spaces_section.h"
#include "app/ui/spaces/spaces_tree_rules.h"
#include "app/ui/theme/pal.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/home_fixture.h"
#include "tools/walkthrough/drawn_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QTextDocument>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Puts one dot per level before the name, so "..C" is a row at depth 2 and a single list shows
// order, nesting and names.
QStringList rowNames(const QList<SpaceRow *> &rows)
{
    QStringList names;
    for (const SpaceRow *row : rows)
        names.append(QString(row->node().depth, u'.') + row->node().project.name);
    return names;
}

// Reads the values stored in the actions and not their texts, so the result is the same in both
// languages. A separator would show up as an empty string.
QStringList menuValues(QMenu *menu)
{
    QStringList values;
    for (const QAction *action : menu->actions())
        values.append(action->data().toString());
    return values;
}

} // namespace

// The Spaces section and its actions on a real store, with the note moves
// of the editor pane's actions.
class SpacesSectionTest : public HomeFixture {
protected:
    void SetUp() override
    {
        // The base comes first because everything after it hangs on the store that db() returns.
        HomeFixture::SetUp();
        state = std::make_unique<DesktopHomeState>(&db());
        host = std::make_unique<QWidget>();
        host->resize(240, 600);
        editorActions = std::make_unique<EditorPaneActions>(*state);
        // Moving a note is passed to the editor pane's actions. The callback reads editorActions
        // through this at the time of the call, so that object must outlive the last drop a test
        // makes.
        actions = std::make_unique<SpacesActions>(*state, host.get(), [this](Note note, std::optional<QString> uuid) {
            return editorActions->assignNoteProject(std::move(note), std::move(uuid));
        });
        // The host owns the section as its Qt parent; the fixture keeps only a plain pointer to it
        // and must not delete it.
        section = new SpacesSection(*state, *actions, host.get());
        section->setGeometry(0, 0, 240, 600);
        // The dialog helpers below look for visible children, which needs a shown host.
        host->show();
        toasts = std::make_unique<QSignalSpy>(state.get(), &DesktopHomeState::toastRequested);
    }
    void TearDown() override
    {
        // The order follows who uses whom: the host takes the section with it while the state and
        // actions that the section refers to still exist, then the actions go before the
        // editorActions they call, and the state goes before the base closes down the store.
        toasts.reset();
        host.reset();
        actions.reset();
        editorActions.reset();
        state.reset();
        HomeFixture::TearDown();
    }

    // Records written straight to the database appear in the rows only after this has run.
    void reload() { TestCoro::wait(state->reload(false)); }
    QString lastToast() const { return toasts->isEmpty() ? QString() : toasts->last().at(0).toString(); }
    // The toast of an action a drop started (the spy cleared before the
    // drop), once the action has run.
    QString awaitToast()
    {
        // The toast may have come while the drop event was still being handled. Waiting then would
        // be for a second one that never comes, so the wait is only for an empty spy.
        if (toasts->isEmpty()) {
            EXPECT_TRUE(toasts->wait());
        }
        return lastToast();
    }

    Project child(const QString &name, const Project &parent)
    {
        // Moves the fixture's clock on first, so that Spaces created one after another don't share
        // the same moment.
        clock.advance(1000);
        return TestCoro::wait(db().createProject(name, parent.uuid));
    }
    // Reads from the database and not from the loaded lists, so a check on it shows what was
    // saved. A Space in the trash comes back empty.
    std::optional<Project> stored(const QString &uuid) { return TestCoro::wait(db().projectByUuid(uuid)); }

    // A dialog that was closed may stay a child of the host for a while, so one is returned only
    // if visible. With none open the result is null, which the caller has to check before using
    // it.
    template <class Dialog>
    Dialog *openDialog() const
    {
        for (Dialog *open : host->findChildren<Dialog *>()) {
            if (open->isVisible())
                return open;
        }
        return nullptr;
    }
    // Takes the object name of a button, "confirmAction" or "confirmCancel". The assertion ends
    // only this helper and not the test that called it, so a wait on the question would still
    // follow.
    void answerConfirm(const char *button)
    {
        QDialog *dialog = nullptr;
        for (QDialog *open : host->findChildren<QDialog *>(QStringLiteral("ConfirmDialog"))) {
            if (open->isVisible())
                dialog = open;
        }
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QPushButton *>(QString::fromLatin1(button))->click();
    }
    // Gives an empty string if no question is open, so a test looking for some text in it fails
    // cleanly.
    QString confirmBody() const
    {
        for (QDialog *open : host->findChildren<QDialog *>(QStringLiteral("ConfirmDialog"))) {
            if (open->isVisible())
                return open->findChild<QLabel *>(QStringLiteral("confirmBody"))->text();
        }
        return {};
    }

    // A drag of mime over target: whether it is taken, and with drop the
    // drop itself.
    static bool dragOnto(QWidget *target, QMimeData *mime, bool drop = false)
    {
        // The events go straight to the widget without a real drag, so the caller keeps the mime
        // data and must hold it for the length of the call. No leave event follows, which is why a
        // target that was only entered still shows its highlight afterwards.
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        const bool accepted = enter.isAccepted();
        // A refused enter gets no drop, just as Qt would send none. The return value is therefore
        // enough to know whether the drop took place.
        if (drop && accepted) {
            QDropEvent dropEvent(QPointF(at), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &dropEvent);
        }
        return accepted;
    }
    static std::unique_ptr<QMimeData> spaceDrag(const Project &project)
    {
        auto mime = std::make_unique<QMimeData>();
        mime->setData(SpaceRow::mimeType, project.uuid.toUtf8());
        return mime;
    }
    static std::unique_ptr<QMimeData> noteDrag(const Note &note)
    {
        auto mime = std::make_unique<QMimeData>();
        // The format is written by the same class that defines it for the sidebar, so the test
        // does not repeat the mime type.
        SidebarArticlesDrop::setNoteUuid(mime.get(), note.uuid);
        return mime;
    }

    std::unique_ptr<DesktopHomeState> state;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<EditorPaneActions> editorActions;
    std::unique_ptr<SpacesActions> actions;
    // Owned by host and no longer valid once TearDown has reset it.
    SpacesSection *section = nullptr;
    std::unique_ptr<QSignalSpy> toasts;
};

TEST_F(SpacesSectionTest, CreatesASpaceAndASubSpaceThroughTheDialog)
{
    reload();
    EXPECT_TRUE(section->emptyLink()->isVisibleTo(section));
    EXPECT_EQ(section->emptyLink()->text(), QStringLiteral("+ 新建空间"));

    // The header's "+" opens the dialog; a blank name keeps it open.
    section->headerAddButton()->click();
    // The click has opened the dialog by the time it returns, with no events to process in
    // between.
    auto *dialog = openDialog<ProjectDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("新建空间"));
    EXPECT_FALSE(dialog->moreOptions()->isVisibleTo(dialog));
    dialog->nameField()->setText(QStringLiteral("   "));
    dialog->submitButton()->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->errorLabel()->text(), QStringLiteral("请输入空间名称"));
    QTest::keyClick(dialog->nameField(), Qt::Key_W);
    EXPECT_FALSE(dialog->errorLabel()->isVisibleTo(dialog)) << "any edit clears the error";
    dialog->reject();
    // Lets whatever the rejection queued run to its end before a second dialog is opened on the
    // same host.
    QCoreApplication::processEvents();

    // The task runs at once as far as its first wait, so the dialog is already open on the next
    // line. Waiting for the task here instead would never end, since nobody would be answering the
    // dialog.
    QCoro::Task<> creating = actions->createProject();
    dialog = openDialog<ProjectDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->nameField()->setText(QStringLiteral("  工作 "));
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    TestCoro::wait(std::move(creating));
    // Has to be an assertion, because first() on an empty list is not allowed.
    ASSERT_EQ(state->lists().projects().size(), 1);
    const Project work = state->lists().projects().first();
    EXPECT_EQ(work.name, QStringLiteral("工作"));
    EXPECT_EQ(state->lists().activeProjectUuid(), work.uuid) << "the new Space is chosen";
    EXPECT_EQ(lastToast(), QStringLiteral("已创建空间「工作」"));
    EXPECT_EQ(rowNames(section->rows()), QStringList{"工作"});

    // Its row's "+" makes a sub-Space under it; the parent opens to show it.
    SpaceRow *row = section->row(work.uuid);
    ASSERT_NE(row->addButton(), nullptr);
    QTextDocument tip; // the tooltip holds the name as escaped rich text
    tip.setHtml(row->addButton()->toolTip());
    EXPECT_EQ(tip.toPlainText(), QStringLiteral("在「工作」下新建子空间"));
    // Calls the action directly where the row's button would, since a click hands back no task
    // that could be waited for.
    QCoro::Task<> sub = actions->createProject(work.uuid);
    dialog = openDialog<ProjectDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("新建子空间"));
    EXPECT_EQ(dialog->parentLine()->text(), QStringLiteral("上级：工作"));
    EXPECT_EQ(dialog->nameField()->placeholderText(), QStringLiteral("输入子空间名称，回车创建"));
    dialog->nameField()->setText(QStringLiteral("Plans"));
    // The brief is among the folded options and has to be opened before it can be filled in.
    dialog->moreToggle()->click();
    dialog->briefField()->setPlainText(QStringLiteral("  Next quarter  "));
    dialog->submitButton()->click();
    TestCoro::wait(std::move(sub));
    // The parent was never expanded by the test, so seeing the child row shows that creating it
    // opened the branch.
    EXPECT_EQ(rowNames(section->rows()), QStringList({"工作", ".Plans"}));
    const Project plans = section->rows().last()->node().project;
    EXPECT_EQ(plans.parentUuid, work.uuid);
    EXPECT_EQ(plans.brief, QStringLiteral("Next quarter"));
    EXPECT_EQ(state->lists().activeProjectUuid(), plans.uuid);
    EXPECT_TRUE(section->rows().last()->look().selected);
    EXPECT_FALSE(section->rows().first()->look().selected);
}

TEST_F(SpacesSectionTest, TheDialogsParentChoiceAndFolderChooserShapeTheResult)
{
    const Project a = space(QStringLiteral("A"));
    const Project b = child(QStringLiteral("B"), a);
    reload();

    QCoro::Task<> creating = actions->createProject();
    auto *dialog = openDialog<ProjectDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->moreToggle()->click();
    ASSERT_NE(dialog->parentChoice(), nullptr);
    EXPECT_EQ(dialog->parentChoice()->itemText(0), QStringLiteral("无（顶层空间）"));
    // Index 0 is "no parent", so the Spaces start at 1: A is there and its child B, written as a
    // path, is at 2.
    EXPECT_EQ(dialog->parentChoice()->itemText(2), QStringLiteral("A / B"));
    // Going to B, back to none and to B again shows the title following each change in both
    // directions. B is the choice that remains when the dialog is submitted.
    dialog->parentChoice()->setCurrentIndex(2);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("新建子空间"));
    dialog->parentChoice()->setCurrentIndex(0);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("新建空间"));
    dialog->parentChoice()->setCurrentIndex(2);

    QStringList starts;
    // Stands in for the system's folder dialog, which a test can't answer. It notes the folder it
    // was asked to start from and returns a fixed one.
    dialog->setFolderChooser([&starts](QWidget *, QString start) -> QCoro::Task<std::optional<QString>> {
        starts.append(start);
        co_return QStringLiteral("/work/notes");
    });
    dialog->folderField()->setText(QStringLiteral("  /start  "));
    TestCoro::wait(dialog->chooseFolder());
    // The start folder is what the field holds, without its outer spaces.
    EXPECT_EQ(starts, QStringList{"/start"});
    EXPECT_EQ(dialog->folderField()->text(), QStringLiteral("/work/notes"));
    EXPECT_EQ(dialog->folderButton()->toolTip(), QStringLiteral("选择目录"));
    dialog->nameField()->setText(QStringLiteral("C"));
    dialog->submitButton()->click();
    TestCoro::wait(std::move(creating));

    // A newly created Space becomes the active one, so it can be read from there without knowing
    // its uuid.
    const Project c = *state->lists().activeProject();
    EXPECT_EQ(c.parentUuid, b.uuid);
    EXPECT_EQ(c.workspacePath, QStringLiteral("/work/notes"));
    EXPECT_TRUE(ConfirmedFolders::contains(c.workspacePath)) << "a folder chosen here may be written to";
    EXPECT_EQ(rowNames(section->rows()), QStringList({"A", ".B", "..C"}));

    // Editing shows every option at once and can clear the folder.
    QCoro::Task<> editing = actions->editProject(c);
    dialog = openDialog<ProjectDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("编辑空间"));
    EXPECT_FALSE(dialog->moreToggle()->isVisibleTo(dialog));
    EXPECT_TRUE(dialog->moreOptions()->isVisibleTo(dialog));
    EXPECT_EQ(dialog->submitButton()->text(), QStringLiteral("保存"));
    EXPECT_EQ(dialog->parentChoice()->currentText(), QStringLiteral("A / B"));
    // A blank field means no folder, and index 0 no parent. Both have to reach the database as
    // empty values and must not be taken for "unchanged".
    dialog->folderField()->setText(QStringLiteral(" "));
    dialog->parentChoice()->setCurrentIndex(0);
    dialog->submitButton()->click();
    TestCoro::wait(std::move(editing));
    const Project edited = *stored(c.uuid);
    EXPECT_TRUE(edited.workspacePath.isEmpty());
    EXPECT_TRUE(edited.parentUuid.isEmpty());
}

TEST_F(SpacesSectionTest, AFolderFromElsewhereIsConfirmedOnlyThroughTheBoxInTheDialog)
{
    // As a peer or the agents' script stores it: nobody confirmed it here.
    const Project shared = TestCoro::wait(db().createProject(QStringLiteral("Shared"), QString(), QString(),
                                                             QStringLiteral("/peer/docs")));
    reload();

    // The first edit changes only the name and leaves the box unticked, so the folder is saved
    // again as it was without being confirmed.
    QCoro::Task<> saving = actions->editProject(shared);
    auto *dialog = openDialog<ProjectDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->folderNotice()->isVisibleTo(dialog));
    EXPECT_TRUE(dialog->allowWriteBackBox()->isVisibleTo(dialog));
    EXPECT_FALSE(dialog->allowWriteBackBox()->isChecked());
    dialog->nameField()->setText(QStringLiteral("Shared docs"));
    dialog->submitButton()->click();
    TestCoro::wait(std::move(saving));
    EXPECT_EQ(stored(shared.uuid)->name, QStringLiteral("Shared docs"));
    EXPECT_FALSE(ConfirmedFolders::contains(QStringLiteral("/peer/docs"))) << "saving other fields confirms nothing";

    // The Space is read again because the first edit changed it; the copy in shared still has the
    // old name.
    QCoro::Task<> confirming = actions->editProject(*stored(shared.uuid));
    dialog = openDialog<ProjectDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->folderField()->setText(QStringLiteral("/elsewhere"));
    EXPECT_FALSE(dialog->allowWriteBackBox()->isVisibleTo(dialog)) << "a folder typed here needs no confirming";
    // Typing the stored path again brings the box back. The dialog goes by the current text and
    // not by whether the field was ever touched.
    dialog->folderField()->setText(QStringLiteral("/peer/docs"));
    ASSERT_TRUE(dialog->allowWriteBackBox()->isVisibleTo(dialog));
    dialog->allowWriteBackBox()->click();
    dialog->submitButton()->click();
    TestCoro::wait(std::move(confirming));
    EXPECT_TRUE(ConfirmedFolders::contains(QStringLiteral("/peer/docs")));

    // A third edit shows that the confirmation is remembered outside the dialog: the same folder
    // now raises neither notice nor box.
    QCoro::Task<> again = actions->editProject(*stored(shared.uuid));
    dialog = openDialog<ProjectDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->folderNotice()->isVisibleTo(dialog));
    EXPECT_FALSE(dialog->allowWriteBackBox()->isVisibleTo(dialog));
    dialog->reject();
    TestCoro::wait(std::move(again));
}

// The Space dialog speaks of this system's file manager and home folders,
// in both languages, and its labels show their "&".
TEST_F(SpacesSectionTest, TheDialogNamesTheFileManagerAndAHomeFolder)
{
    reload();
    for (const AppLanguage language : {AppLanguage::Zh, AppLanguage::En}) {
        SCOPED_TRACE(int(language));
        AppLocale::instance().setValue(language);
        AppLocale::instance().syncWithPlatform();
        QCoro::Task<> creating = actions->createProject();
        auto *dialog = openDialog<ProjectDialog>();
        ASSERT_NE(dialog, nullptr);
        dialog->moreToggle()->click();
        // A placeholder is not a label, so it is added by hand before the texts of all labels are
        // gathered. Joined, they can be searched at once, and a failure prints the lot.
        QStringList texts{dialog->folderField()->placeholderText()};
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            texts.append(label->text());
        const QString all = texts.join(u'\n');
        EXPECT_FALSE(all.contains(u"Finder"_s)) << all.toStdString();
        EXPECT_FALSE(all.contains(u"/Users/"_s)) << all.toStdString();
        EXPECT_EQ(dialog->folderField()->placeholderText(), u"/home/.../my-project"_s);
        // An empty list is the wanted result: no "&" in the dialog may be drawn as the underline
        // of a shortcut in place of the character itself.
        EXPECT_EQ(DrawnText::shortcutMarks(dialog), QStringList());
        dialog->reject();
        TestCoro::wait(std::move(creating));
    }
    // The locale is a singleton that outlives the test, and the loop ends in English, so Chinese
    // is put back for the tests that follow.
    AppLocale::instance().setValue(AppLanguage::Zh);
    AppLocale::instance().syncWithPlatform();
}

// Deleting a Space loses nothing (it waits in the trash, its notes stay):
// the question's button is the warning gold, not the danger red.
TEST_F(SpacesSectionTest, TheDeleteQuestionAnswersInGold)
{
    const Project a = space(QStringLiteral("A"));
    reload();
    // The colour is checked against the palette in both modes, as a fixed colour in the button
    // could match one of them by chance.
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        Pal::setBrightness(brightness);
        QCoro::Task<> asking = actions->deleteProject(a);
        QPushButton *action = nullptr;
        for (QDialog *open : host->findChildren<QDialog *>(QStringLiteral("ConfirmDialog"))) {
            if (open->isVisible())
                action = open->findChild<QPushButton *>(QStringLiteral("confirmAction"));
        }
        ASSERT_NE(action, nullptr);
        // Style and palette may be applied only when a widget is polished, so this makes sure of
        // it before the colour is read.
        action->ensurePolished();
        EXPECT_EQ(action->palette().color(QPalette::ButtonText), Pal::goldText());
        // Without this the check above would also pass if both names stood for the same colour.
        EXPECT_NE(Pal::goldText(), Pal::danger());
        // Cancelling ends the waiting task and keeps the Space, which the second round asks about
        // again.
        answerConfirm("confirmCancel");
        TestCoro::wait(std::move(asking));
    }
}

// The row a context menu was opened from gets no leave while the menu holds
// the pointer: once the menu closes elsewhere, the row drops its "+" and
// shows its count again.
TEST_F(SpacesSectionTest, ARowLeftDuringItsMenuForgetsItsHover)
{
    const Project a = space(QStringLiteral("A"));
    reload();
    SpaceRow *row = section->row(a.uuid);
    // Both are needed: the pointer's real position, for code that asks the cursor, and the enter
    // event, which makes the row take note of the hover.
    QCursor::setPos(row->mapToGlobal(QPoint(5, 5)));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(row, &enter);
    // Assertions, since the end of the test proves nothing if the row was never hovered.
    ASSERT_TRUE(row->hovered());
    ASSERT_TRUE(row->addButton()->isVisibleTo(row));

    // While the menu is open the pointer moves away; then the menu closes.
    bool closed = false;
    // Set up before the menu opens because sending the context menu event does not return until
    // the menu has closed. The timer fires inside that wait, moves the pointer out of the host and
    // closes the popup.
    QTimer::singleShot(0, host.get(), [&] {
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 30000));
        QCursor::setPos(host->mapToGlobal(QPoint(host->width() + 200, host->height() + 200)));
        if (QWidget *menu = QApplication::activePopupWidget())
            menu->close();
        closed = true;
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), row->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(row, &menuEvent);
    // Proves that the timer ran while the event was being handled, so the checks below are about
    // the time after the menu.
    ASSERT_TRUE(closed);
    // Looked up again, as the section may have rebuilt its rows in the meantime and the old
    // pointer would then be stale.
    row = section->row(a.uuid);
    EXPECT_FALSE(row->hovered());
    EXPECT_FALSE(row->addButton()->isVisibleTo(row));
}

// The card that follows a dragged row shows short names whole, measured in
// fractions, and cuts only names wider than it allows.
TEST_F(SpacesSectionTest, TheDragCardShowsShortNamesWhole)
{
    // Narrow letters, wide letters, Chinese and a name with a space: their widths are not whole
    // pixels in the same way, so a width that is rounded down would cut at least one of them.
    const QString names[] = {u"Gamma"_s, u"Alpha"_s, u"iiiiiii"_s, u"WWW"_s, u"工作区"_s, u"Ljubljana fyi"_s};
    for (const QString &name : names)
        space(name);
    const Project wide = space(QString(60, u'W'));
    reload();
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const SpaceRow *row = nullptr;
        for (const SpaceRow *candidate : section->rows()) {
            if (candidate->node().project.name == name)
                row = candidate;
        }
        ASSERT_NE(row, nullptr);
        int width = 0;
        EXPECT_EQ(row->dragCardName(&width), name);
        QFont font = row->font();
        // Turns 12.5 pixels into points for the row's resolution: at 96 dots per inch this is 12.5
        // * 72 / 96 = 9.375. The font is built here on its own, so the width is checked against a
        // separate measurement.
        font.setPointSizeF(12.5 * 72.0 / row->logicalDpiY());
        font.setWeight(QFont::Medium);
        // The width is a whole number and the advance a fraction, so it has to be rounded up: 33.4
        // needs 34, and 33 would be too narrow for the name.
        EXPECT_GE(width, QFontMetricsF(font).horizontalAdvance(name));
    }
    // Sixty wide letters are beyond the limit, so this name is shortened and ends in an ellipsis.
    const QString cut = section->row(wide.uuid)->dragCardName();
    EXPECT_TRUE(cut.endsWith(u"…"_s)) << cut.toStdString();
}

TEST_F(SpacesSectionTest, SpacesMoveByDragWithinThreeLevels)
{
    const Project a = space(QStringLiteral("A"));
    const Project b = child(QStringLiteral("B"), a);
    child(QStringLiteral("C"), b);
    const Project d = space(QStringLiteral("D"));
    const Project g = child(QStringLiteral("G"), d);
    reload();
    actions->expandAncestors(g.uuid);
    // Opening the way to G expands D only. A stays folded and hides B and C, which leaves three
    // rows.
    ASSERT_EQ(rowNames(section->rows()), QStringList({"D", ".G", "A"}));
    // Each row takes one pixel more than its own height.
    EXPECT_EQ(section->listArea()->height(), 3 * (SpaceRow::rowHeight + 1)) << "the list fits its rows";
    section->setMaxListHeight(50);
    EXPECT_EQ(section->listArea()->height(), 50) << "and scrolls past its limit";
    // Makes room for the rows again after the limit of 50 was tried out.
    section->setMaxListHeight(224);

    // B carries C: under the second-level G it would make four levels.
    const auto dragB = spaceDrag(b);
    EXPECT_FALSE(dragOnto(section->row(g.uuid), dragB.get()));
    EXPECT_FALSE(section->row(g.uuid)->dropHighlighted());
    EXPECT_FALSE(dragOnto(section->header(), spaceDrag(a).get())) << "A is at the top already";
    EXPECT_TRUE(dragOnto(section->row(d.uuid), dragB.get()));
    // The highlight is still there because dragOnto sends no leave event after an enter.
    EXPECT_TRUE(section->row(d.uuid)->dropHighlighted());

    // Has to come before the drop: awaitToast returns the last toast at hand and would otherwise
    // take an older one for the answer.
    toasts->clear();
    ASSERT_TRUE(dragOnto(section->row(d.uuid), dragB.get(), true));
    EXPECT_EQ(awaitToast(), QStringLiteral("已移入「D」"));
    EXPECT_EQ(stored(b.uuid)->parentUuid, d.uuid);
    EXPECT_EQ(rowNames(section->rows()), QStringList({"D", ".B", ".G", "A"})) << "the new parent stays open";

    // The store refuses a move the tree no longer allows, and says why.
    TestCoro::wait(actions->moveProjectToParent(b.uuid, g.uuid));
    // This goes past the drag check and calls the action directly. D, G, B, C would be four
    // levels, so the store itself refuses, its message reaches the user as a toast, and B keeps D
    // as its parent.
    EXPECT_EQ(lastToast(), QStringLiteral("Invalid argument(s): 目录最多支持 3 层"));
    EXPECT_EQ(stored(b.uuid)->parentUuid, d.uuid);

    // The header takes a child to the top level.
    const auto dragG = spaceDrag(g);
    ASSERT_TRUE(dragOnto(section->header(), dragG.get()));
    toasts->clear();
    ASSERT_TRUE(dragOnto(section->header(), dragG.get(), true));
    EXPECT_EQ(awaitToast(), QStringLiteral("已将「G」移到顶层"));
    EXPECT_TRUE(stored(g.uuid)->parentUuid.isEmpty());
}

TEST_F(SpacesSectionTest, TheHeaderInvitesTheDropAndCountsWhileCollapsed)
{
    const Project a = space(QStringLiteral("A"));
    const Project b = child(QStringLiteral("B"), a);
    space(QStringLiteral("C"));
    const Project old = space(QStringLiteral("Old"));
    TestCoro::wait(db().updateProject(old.uuid, ProjectUpdate{.status = ProjectStatus::Archived}));
    reload();
    actions->expandAncestors(a.uuid);

    // Kept in a variable because the events hold only a pointer to the data, which must exist
    // until the header is done with it.
    const auto dragB = spaceDrag(b);
    QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, dragB.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(section->header(), &enter);
    // The header is painted into an image, and the middle of its top row of pixels is taken as a
    // sample of the border that marks a possible drop.
    QImage shot(section->header()->size(), QImage::Format_ARGB32);
    section->header()->render(&shot);
    EXPECT_EQ(shot.pixelColor(section->header()->width() / 2, 0), Pal::accentText()) << "the border";
    QDragLeaveEvent leave;
    QApplication::sendEvent(section->header(), &leave);

    EXPECT_EQ(section->headerText(), QStringLiteral("空间"));
    QTest::mouseClick(section->header(), Qt::LeftButton, {}, QPoint(10, 10));
    // A, B and C make 3; the archived Old is not counted.
    EXPECT_EQ(section->headerText(), QStringLiteral("空间 (3)"));
    EXPECT_FALSE(section->listArea()->isVisibleTo(section));
    AppLocale::instance().setValue(AppLanguage::En);
    AppLocale::instance().syncWithPlatform();
    // The header keeps the text it has until the rows are rebuilt, so a change of language shows
    // only after this call.
    section->rebuild();
    EXPECT_EQ(section->headerText(), QStringLiteral("Spaces (3)"));
}

TEST_F(SpacesSectionTest, ADocumentDroppedOnASpaceMovesAndLeavesItsMainDocumentPlace)
{
    const Project a = space(QStringLiteral("A"));
    const Project b = space(QStringLiteral("B"));
    const Note paper = doc(QStringLiteral("# Paper"), a.uuid);
    const Note idea = memo(QStringLiteral("idea"));
    const Note map = doc(QStringLiteral("# Map"), {}, NoteKind::Mindmap);
    // Makes the paper A's main document, so that moving it out has a reference to clean up.
    TestCoro::wait(db().updateProject(a.uuid, ProjectUpdate{.mainDocUuid = paper.uuid}));
    reload();

    const auto dragPaper = noteDrag(paper);
    EXPECT_FALSE(dragOnto(section->row(a.uuid), dragPaper.get())) << "already there";
    // A memo and a mind map are refused by a Space they are not in, so it is their kind that rules
    // them out.
    EXPECT_FALSE(dragOnto(section->row(b.uuid), noteDrag(idea).get()));
    EXPECT_FALSE(dragOnto(section->row(b.uuid), noteDrag(map).get()));
    toasts->clear();
    ASSERT_TRUE(dragOnto(section->row(b.uuid), dragPaper.get(), true));
    EXPECT_EQ(awaitToast(), QStringLiteral("已移入「B」"));

    EXPECT_EQ(TestCoro::wait(db().findByUuid(paper.uuid))->projectUuid, b.uuid);
    // A main document has to be in its Space. Moving it away therefore also changes A's own
    // record, and without that A would still point to a document in B.
    EXPECT_TRUE(stored(a.uuid)->mainDocUuid.isEmpty()) << "A lost its main document";
    // The counts are compared after the toast, by which time the rows show the move without a
    // reload by the test.
    EXPECT_EQ(section->row(b.uuid)->node().noteCount, 1);
    EXPECT_EQ(section->row(a.uuid)->node().noteCount, 0);
}

TEST_F(SpacesSectionTest, ArchivingMovesASpaceToTheArchivedGroupAndBack)
{
    const Project a = space(QStringLiteral("A"));
    const Project b = child(QStringLiteral("B"), a);
    reload();

    // The same call serves both directions: here it archives an active Space, and further down it
    // restores an archived one.
    TestCoro::wait(actions->runMenuAction(QStringLiteral("archive"), a));
    EXPECT_EQ(lastToast(), QStringLiteral("已归档「A」"));
    // Its active child stays in the tree, at the top while its parent rests.
    EXPECT_EQ(rowNames(section->rows()), QStringList{"B"});
    EXPECT_TRUE(section->archivedToggle()->isVisibleTo(section));
    EXPECT_EQ(section->archivedToggle()->text(), QStringLiteral("已归档 (1)"));

    section->archivedToggle()->click();
    // Archived rows follow the active ones, so A comes after B although it is still B's parent.
    ASSERT_EQ(rowNames(section->rows()), QStringList({"B", "A"}));
    SpaceRow *archived = section->row(a.uuid);
    EXPECT_TRUE(archived->look().dimmed);
    EXPECT_FALSE(archived->acceptDrops());
    EXPECT_EQ(archived->addButton(), nullptr);
    // Creates the menu without showing it, so its contents can be read without an event loop. The
    // test deletes it when done.
    QMenu *menu = section->createContextMenu(archived->node(), section);
    EXPECT_EQ(menuValues(menu), QStringList({"edit", "archive", "delete"}));
    EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("恢复进行中"));
    delete menu;
    // B is a valid target at the top level, so the refusal is due to the dragged Space being
    // archived.
    EXPECT_FALSE(dragOnto(section->row(b.uuid), spaceDrag(a).get())) << "an archived Space is not moved";

    // Hands over the project from the row and not the variable a, whose copy was made before
    // archiving and still says Active.
    TestCoro::wait(actions->runMenuAction(QStringLiteral("archive"), archived->node().project));
    EXPECT_EQ(lastToast(), QStringLiteral("已恢复「A」"));
    EXPECT_FALSE(section->archivedToggle()->isVisibleTo(section));
    EXPECT_EQ(stored(a.uuid)->status, ProjectStatus::Active);
    // The parent was left in place all along; B only appeared at the top while A was archived, so
    // restoring A needs no move.
    EXPECT_EQ(stored(b.uuid)->parentUuid, a.uuid);
}

TEST_F(SpacesSectionTest, DeletingAsksFirstLiftsTheChildrenAndKeepsTheNotes)
{
    const Project a = space(QStringLiteral("A"));
    const Project b = child(QStringLiteral("B"), a);
    const Project lone = space(QStringLiteral("Lone"));
    const Note kept = doc(QStringLiteral("# Kept"), a.uuid);
    reload();
    // A is made the active filter, so that deleting it has something to reset. Otherwise the list
    // would go on filtering by a Space that is gone.
    TestCoro::wait(actions->filterByProject(a.uuid));
    ASSERT_EQ(state->lists().activeProjectUuid(), a.uuid);

    // The same question is answered twice, first with cancel, to show that nothing is deleted
    // before the user agrees.
    QCoro::Task<> cancelled = actions->deleteProject(a);
    EXPECT_TRUE(confirmBody().contains(QStringLiteral("它的子空间会自动上提一层")));
    answerConfirm("confirmCancel");
    TestCoro::wait(std::move(cancelled));
    EXPECT_TRUE(stored(a.uuid).has_value());

    QCoro::Task<> removed = actions->deleteProject(a);
    answerConfirm("confirmAction");
    TestCoro::wait(std::move(removed));
    EXPECT_EQ(lastToast(), QStringLiteral("已移入回收站「A」"));
    EXPECT_FALSE(stored(a.uuid).has_value());
    EXPECT_TRUE(stored(b.uuid)->parentUuid.isEmpty()) << "the child moved up";
    EXPECT_FALSE(state->lists().activeProjectUuid());
    const std::optional<Note> note = TestCoro::wait(db().findByUuid(kept.uuid));
    EXPECT_FALSE(note->deletedAt);
    // The note keeps the uuid of the deleted Space. It is still found under All, so a reader of
    // notes must cope with a Space that can't be looked up.
    EXPECT_EQ(note->projectUuid, a.uuid);
    EXPECT_TRUE(state->lists().visibleNote(kept.uuid)) << "listed under All";

    // Lone has no children, so its question must use the other text, the one that speaks only of
    // the notes.
    QCoro::Task<> plain = actions->deleteProject(lone);
    EXPECT_TRUE(confirmBody().contains(QStringLiteral("空间里的所有笔记都会保留在「全部」中")));
    answerConfirm("confirmCancel");
    TestCoro::wait(std::move(plain));
}

TEST_F(SpacesSectionTest, RowsShowHoverPlusBadgeCountsAndDeselectOnSecondClick)
{
    const Project a = space(QStringLiteral("A"));
    const Project b = child(QStringLiteral("B"), a);
    const Project c = child(QStringLiteral("C"), b);
    doc(QStringLiteral("# One"), b.uuid);
    doc(QStringLiteral("# Two"), c.uuid);
    {
        // The agents' script writes proposals into the same file.
        SqliteConnection file;
        // A second connection to the same database file writes behind the store's back. The block
        // limits its life, so it is gone before the state reloads.
        file.openFile(QDir(m_dir.path()).filePath(QStringLiteral("tessaline.db")));
        for (const char *id : {"p1", "p2"}) {
            // Two pending proposals for A, where the badge below expects 2.
            file.execute(QStringLiteral("INSERT INTO proposals(uuid, project_uuid, target_note_uuid, kind, title, "
                                        "summary, proposed_content, source_agent, set_as_main, status, created_at) "
                                        "VALUES (?, ?, '', 'doc', 'T', '', 'x', 'claude', 0, 'pending', 1)"),
                         {QString::fromLatin1(id), a.uuid});
        }
    }
    // Set beforehand so that choosing a Space later has a kind filter to clear.
    state->setKindFilter(NoteKind::Memo);
    reload();
    actions->expandAncestors(b.uuid);
    ASSERT_EQ(rowNames(section->rows()), QStringList({"A", ".B", "..C"}));
    EXPECT_EQ(section->row(a.uuid)->look().pendingCount, 2);
    // A holds no document itself: one from B and one from C add up to 2.
    EXPECT_EQ(section->row(a.uuid)->node().noteCount, 2) << "counts the descendants' documents";
    EXPECT_TRUE(section->row(a.uuid)->node().hasChildren);
    EXPECT_EQ(section->row(c.uuid)->addButton(), nullptr) << "no fourth level";

    SpaceRow *rowB = section->row(b.uuid);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(rowB, &enter);
    EXPECT_TRUE(rowB->addButton()->isVisibleTo(rowB));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(rowB, &leave);
    EXPECT_FALSE(rowB->addButton()->isVisibleTo(rowB));

    // The chevron folds the branch; a click on the name chooses the Space.
    QTest::mouseClick(section->row(a.uuid), Qt::LeftButton, {},
                      QPoint(SpacesTreeRules::rowIndent(0) + 8, SpaceRow::rowHeight / 2));
    // The click lands 8 pixels past the indent of a top-level row, on the chevron, and folds A
    // although B inside it was open.
    EXPECT_EQ(rowNames(section->rows()), QStringList{"A"});
    TestCoro::wait(actions->filterByProject(a.uuid));
    EXPECT_EQ(state->lists().activeProjectUuid(), a.uuid);
    EXPECT_FALSE(state->lists().kindFilter()) << "choosing a Space clears the kind";
    EXPECT_EQ(state->lists().visibleNotes().size(), 2);
    // Choosing the active Space a second time takes the filter away again.
    TestCoro::wait(actions->filterByProject(a.uuid));
    EXPECT_FALSE(state->lists().activeProjectUuid());
    // The number stays 2 because both documents are in A's branch and there are no other notes, so
    // it is the empty filter above that shows the change.
    EXPECT_EQ(state->lists().visibleNotes().size(), 2) << "All again";
}

// ---- The link dialog ----

class LinkDialogTest : public HomeFixture {
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        ASSERT_TRUE(workspace.isValid());
        host = std::make_unique<QWidget>();
    }
    void TearDown() override
    {
        // The dialogs are children of the host and go with it before the base shuts down.
        host.reset();
        HomeFixture::TearDown();
    }

    QString write(const QString &relative, const QByteArray &bytes)
    {
        // Creates the folders on the way, so a nested path such as "notes/c.md" can be given
        // directly. The full path is returned because links are kept by that path.
        const QString path = workspace.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // No check for visibility here, as each test opens one dialog only on its own host.
    LinkLocalDocsDialog *dialog() const { return host->findChild<LinkLocalDocsDialog *>(); }

    QTemporaryDir workspace;
    std::unique_ptr<QWidget> host;
};

TEST_F(LinkDialogTest, LinksTwoOfThreeFilesAndFindsThemAsDocuments)
{
    write(QStringLiteral("a.md"), "# Alpha\n");
    // The file that is linked already; its path is passed to the dialog below so that its row
    // can't be chosen.
    const QString linked = write(QStringLiteral("b.md"), QByteArray(1536, 'b'));
    write(QStringLiteral("notes/c.md"), "# Gamma\n");
    const Project project = TestCoro::wait(db().createProject(QStringLiteral("W"), QString(), {}, workspace.path()));
    CreateDocOptions options;
    options.projectUuid = project.uuid;
    options.sourcePath = linked;
    TestCoro::wait(db().createDoc(QStringLiteral("bbb"), options));
    write(QStringLiteral("d.md"), "");

    // The dialog opens at once and the task stays unfinished until it is answered, so the wait
    // comes only after the clicks.
    QCoro::Task<std::optional<QList<LocalMdEntry>>> asking =
        showLinkLocalDocsDialog(host.get(), {linked}, workspace.path());
    LinkLocalDocsDialog *open = dialog();
    ASSERT_NE(open, nullptr);
    // Gives the scan of the folder the chance to finish; the entries are read only once loading()
    // is false.
    QCoreApplication::processEvents();
    ASSERT_FALSE(open->loading());
    // A reference into the dialog's selection, good only while the dialog exists.
    const QList<LocalMdEntry> &entries = open->selection().entries();
    ASSERT_EQ(entries.size(), 4);
    // The three files of the folder itself come first, as a, b and d, and the one in the subfolder
    // is last.
    EXPECT_EQ(entries[3].relativePath, QDir::toNativeSeparators(QStringLiteral("notes/c.md")));
    EXPECT_FALSE(open->linkButton()->isEnabled());
    EXPECT_EQ(open->linkButton()->text(), QStringLiteral("关联所选"));
    EXPECT_EQ(open->toggleAllButton()->text(), QStringLiteral("全选"));

    // The linked row is inert.
    QTest::mouseClick(open->row(1), Qt::LeftButton);
    EXPECT_EQ(open->selection().selectedCount(), 0);
    // Four files less the linked one gives the 3 on the button.
    open->toggleAllButton()->click();
    EXPECT_EQ(open->toggleAllButton()->text(), QStringLiteral("取消全选"));
    EXPECT_EQ(open->linkButton()->text(), QStringLiteral("关联所选 (3)"));
    // Row 2 is d.md. Taking it out leaves a.md and c.md, which is one short of all, so the
    // select-all text returns.
    QTest::mouseClick(open->row(2), Qt::LeftButton);
    EXPECT_EQ(open->toggleAllButton()->text(), QStringLiteral("全选"));
    EXPECT_TRUE(open->linkButton()->isEnabled());
    open->linkButton()->click();
    // The task now has its answer and hands over the list; after a cancel it would hold no value.
    const std::optional<QList<LocalMdEntry>> chosen = TestCoro::wait(std::move(asking));
    ASSERT_TRUE(chosen);
    QStringList names;
    for (const LocalMdEntry &entry : *chosen)
        names.append(QFileInfo(entry.path).fileName());
    EXPECT_EQ(names, QStringList({"a.md", "c.md"}));

    // The caller makes them documents of the Space, linked to their files.
    for (const LocalMdEntry &entry : *chosen) {
        QFile file(entry.path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        CreateDocOptions link;
        link.projectUuid = project.uuid;
        link.sourcePath = entry.path;
        TestCoro::wait(db().createDoc(QString::fromUtf8(file.readAll()), link));
    }
    // The two new documents must appear beside the one linked at the start, all three found
    // through their Space.
    QStringList titles;
    for (const Note &note : TestCoro::wait(db().linkedLocalDocs(project.uuid)))
        titles.append(note.title);
    // Sorted so that the order of the query does not matter. Capitals come before small letters,
    // which puts "bbb" last.
    titles.sort();
    EXPECT_EQ(titles, QStringList({"Alpha", "Gamma", "bbb"}));
}

TEST_F(LinkDialogTest, AnEmptyFolderSaysSoAndCancelGivesNothing)
{
    QCoro::Task<std::optional<QList<LocalMdEntry>>> asking = showLinkLocalDocsDialog(host.get(), {}, workspace.path());
    LinkLocalDocsDialog *open = dialog();
    ASSERT_NE(open, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(open->emptyLabel()->isVisibleTo(open));
    EXPECT_EQ(open->emptyLabel()->text(), QStringLiteral("这个目录下没有找到 .md 文件"));
    // With no file to choose there is nothing to select, so the button is hidden and not just
    // disabled.
    EXPECT_FALSE(open->toggleAllButton()->isVisibleTo(open));
    open->findChild<QPushButton *>(QStringLiteral("linkCancel"))->click();
    // Cancelling gives no value at all, which a caller can tell apart from an empty list.
    EXPECT_FALSE(TestCoro::wait(std::move(asking)));
}

TEST_F(LinkDialogTest, TheScanSkipsSymlinkedFoldersAndStaysWithinItsDepth)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    QFile secret(QDir(outside.path()).filePath(QStringLiteral("secret.md")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.close();
    // The link makes the outer folder look like a subfolder of the workspace. A scan that followed
    // it would list secret.md, a file from outside the chosen folder.
    ASSERT_TRUE(QFile::link(outside.path(), workspace.filePath(QStringLiteral("elsewhere"))));
    // The two files lie on either side of the limit: deep.md has five folders above it and is
    // found, deeper.md has six and is not.
    write(QStringLiteral("1/2/3/4/5/deep.md"), "");
    write(QStringLiteral("1/2/3/4/5/6/deeper.md"), "");

    QCoro::Task<std::optional<QList<LocalMdEntry>>> asking = showLinkLocalDocsDialog(host.get(), {}, workspace.path());
    LinkLocalDocsDialog *open = dialog();
    ASSERT_NE(open, nullptr);
    QCoreApplication::processEvents();
    QStringList found;
    for (const LocalMdEntry &entry : open->selection().entries())
        found.append(QFileInfo(entry.path).fileName());
    // A single name checks both rules at once, as either file left out of it would make the list
    // longer.
    EXPECT_EQ(found, QStringList{"deep.md"});
    open->reject();
    // Closing the dialog by reject() counts as a cancel, and waiting for the task lets it end
    // before the host is deleted.
    EXPECT_FALSE(TestCoro::wait(std::move(asking)));
}
