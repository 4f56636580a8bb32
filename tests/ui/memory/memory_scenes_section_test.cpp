/*
 * Drives the sidebar's memory section through real widgets, a real state object and the fixture's
 * database, then checks row texts, selection, dialogs and toasts. The tests write cards and scenes
 * either straight through the store, which needs a reload before the rows are checked, or through
 * the actions object, whose tasks they wait on. Dialog flows follow one order: start the action,
 * find the open dialog, answer it, then wait for the task to finish.
 */
#include "app/data/memory/memory_store.h"
#include "app/data/store/sqlite_connection.h"
#include "app/ui/theme/app_locale.h"
#include "app/ui/home/desktop_home_state.h"
#include "app/ui/memory/memory_scene_nav_row.h"
#include "app/ui/memory/memory_scenes_actions.h"
#include "app/ui/memory/memory_scenes_section.h"
#include "app/ui/memory/memory_scene_dialog.h"
#include "tests/ui/home_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// The memory section of the sidebar and its actions on a real store.
class MemoryScenesSectionTest : public HomeFixture {
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        state = std::make_unique<DesktopHomeState>(&db());
        host = std::make_unique<QWidget>();
        host->resize(240, 600);
        actions = std::make_unique<MemoryScenesActions>(*state, host.get());
        section = new MemoryScenesSection(*state, *actions, host.get());
        section->setGeometry(0, 0, 240, 600);
        host->show();
        // The spy is attached before the first reload, so a toast raised while loading would be
        // recorded too and would break the test that expects none.
        toasts = std::make_unique<QSignalSpy>(state.get(), &DesktopHomeState::toastRequested);
        reload();
    }
    void TearDown() override
    {
        // Teardown runs from dependents to dependencies. The host goes before the actions and the
        // state because the section inside it was built on references to both, and the state goes
        // before the base fixture takes down the database it points to.
        toasts.reset();
        host.reset();
        actions.reset();
        state.reset();
        HomeFixture::TearDown();
    }

    void reload() { TestCoro::wait(state->reload(false)); }
    QString lastToast() const { return toasts->isEmpty() ? QString() : toasts->last().at(0).toString(); }
    // Returns the names as displayed, which follow the current language: the seed stored as "阅读"
    // is listed as "Reading" in English.
    QStringList rowNames() const
    {
        QStringList names;
        for (const MemorySceneNavRow *row : section->rows())
            names.append(row->text());
        return names;
    }
    // Matches on the stored name, not the displayed text, so a seed is found by its Chinese name
    // in either language. Returns null when there is no such row.
    MemorySceneNavRow *row(const QString &name) const
    {
        for (MemorySceneNavRow *r : section->rows()) {
            if (r->scene().name == name)
                return r;
        }
        return nullptr;
    }
    MemoryScene sceneNamed(const QString &name) const
    {
        for (const MemoryScene &scene : state->lists().memoryScenes()) {
            if (scene.name == name)
                return scene;
        }
        // This records a failure without stopping the test, as a fatal assertion cannot be used in
        // a function that returns a value. The caller carries on with a default scene.
        ADD_FAILURE() << "no scene " << name.toStdString();
        return {};
    }
    MemorySceneDialog *sceneDialog() const
    {
        for (MemorySceneDialog *open : host->findChildren<MemorySceneDialog *>()) {
            // Only a visible dialog counts, so one that has been closed but is still a child of
            // the host is not mistaken for the open one.
            if (open->isVisible())
                return open;
        }
        return nullptr;
    }
    QDialog *confirm() const
    {
        for (QDialog *open : host->findChildren<QDialog *>(u"ConfirmDialog"_s)) {
            if (open->isVisible())
                return open;
        }
        return nullptr;
    }
    // Adds a card through the store and, if asked, turns it into a proposal with direct SQL. The
    // list does not change until the next reload.
    void addCard(const MemoryScene &scene, const QString &title, bool pending)
    {
        clock.advance(1000);
        NewMemoryItem item;
        item.sceneUuid = scene.uuid;
        item.title = title;
        const MemoryItem card = TestCoro::wait(MemoryStore::createMemoryItem(db(), item));
        if (!pending)
            return;
        // The job holds its own copy of the uuid, so it does not depend on the local card while it
        // runs.
        auto job = [uuid = card.uuid](SqliteConnection &c) {
            c.execute(u"UPDATE memory_items SET status = 'pending', source = 'claude' WHERE uuid = ?"_s, {uuid});
        };
        TestCoro::wait(db().run(std::move(job)));
    }

    std::unique_ptr<DesktopHomeState> state;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<MemoryScenesActions> actions;
    MemoryScenesSection *section = nullptr;
    std::unique_ptr<QSignalSpy> toasts;
};

TEST_F(MemoryScenesSectionTest, RowsShowPendingBadgeOverActiveCountAndCollapse)
{
    const QStringList seeds = rowNames();
    ASSERT_EQ(seeds.size(), 3) << "profile, reading and writing are seeded";
    const MemoryScene reading = sceneNamed(u"阅读"_s);
    for (int i = 0; i < 5; ++i)
        addCard(reading, u"active %1"_s.arg(i), false);
    addCard(reading, u"proposal 1"_s, true);
    addCard(reading, u"proposal 2"_s, true);
    reload();
    // Five active cards and two proposals give a badge reading 2: pending cards take precedence
    // over the active count.
    EXPECT_TRUE(row(u"阅读"_s)->showsBadge());
    EXPECT_EQ(row(u"阅读"_s)->trailingText(), u"2"_s);
    EXPECT_FALSE(row(u"写作"_s)->showsBadge());
    EXPECT_EQ(row(u"写作"_s)->trailingText(), u"0"_s);

    // Once the proposals are settled the active count shows.
    for (const MemoryItem &card : TestCoro::wait(MemoryStore::listMemoryItems(db(), reading.uuid))) {
        if (card.status == MemoryItemStatus::Pending)
            TestCoro::wait(MemoryStore::approveMemoryItem(db(), card.uuid));
    }
    reload();
    EXPECT_FALSE(row(u"阅读"_s)->showsBadge());
    // Approving moves the two proposals into the active count, so 5 + 2 = 7 and the badge goes.
    EXPECT_EQ(row(u"阅读"_s)->trailingText(), u"7"_s);

    // Collapsing shows only the header, with the count.
    TestCoro::wait(MemoryStore::createMemoryScene(db(), NewMemoryScene{u"Deep Work"_s}));
    reload();
    EXPECT_EQ(section->headerText(), u"记忆"_s);
    QTest::mouseClick(section->header(), Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_TRUE(actions->collapsed());
    // Three seeds plus "Deep Work" make 4. The count is part of the header only while collapsed.
    EXPECT_EQ(section->headerText(), u"记忆 (4)"_s);
    // Visibility is asked relative to the section, so the result does not depend on whether the
    // window itself is shown.
    EXPECT_FALSE(section->listArea()->isVisibleTo(section));
    AppLocale::instance().setLanguage(AppLanguage::En);
    section->rebuild();
    EXPECT_EQ(section->headerText(), u"Memory (4)"_s);
    // The rows still exist and carry translated names although the list is collapsed.
    EXPECT_TRUE(rowNames().contains(u"Reading"_s)) << "seed names read in English";
}

TEST_F(MemoryScenesSectionTest, CreateSelectsTheNewSceneAndSelectionClearsTheSpace)
{
    const Project work = TestCoro::wait(db().createProject(u"Work"_s, QString()));
    reload();
    // A Space is made active first so that its clearing can be observed later.
    state->setActiveProject(work.uuid);

    // Cancelled: nothing changes.
    section->headerAddButton()->click();
    MemorySceneDialog *dialog = sceneDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    // The button click gives the test no task to wait on, so pending events are processed instead
    // before the rows are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(rowNames().size(), 3);

    // Calling the action directly yields a task to wait on. It runs far enough to show the dialog
    // before returning here.
    QCoro::Task<> creating = actions->createMemoryScene();
    dialog = sceneDialog();
    ASSERT_NE(dialog, nullptr);
    // The surrounding spaces must be trimmed: the row, the lookup and the toast below all expect
    // "Deep Work".
    dialog->nameField()->setText(u"  Deep Work "_s);
    dialog->submitButton()->click();
    TestCoro::wait(std::move(creating));
    EXPECT_EQ(rowNames().last(), u"Deep Work"_s) << "placed after the others";
    const MemoryScene deep = sceneNamed(u"Deep Work"_s);
    EXPECT_EQ(state->lists().activeMemorySceneUuid(), deep.uuid);
    EXPECT_FALSE(state->lists().activeProjectUuid().has_value()) << "choosing a scene clears the Space";
    EXPECT_EQ(lastToast(), u"已创建记忆场景「Deep Work」"_s);
    EXPECT_TRUE(row(u"Deep Work"_s)->selected());

    // A click on another row selects it; clicking it again keeps it.
    row(u"写作"_s)->click();
    EXPECT_EQ(state->lists().activeMemorySceneUuid(), sceneNamed(u"写作"_s).uuid);
    // A second click must not act as a toggle that clears the selection.
    row(u"写作"_s)->click();
    EXPECT_EQ(state->lists().activeMemorySceneUuid(), sceneNamed(u"写作"_s).uuid);
    EXPECT_TRUE(row(u"写作"_s)->selected());
    EXPECT_FALSE(row(u"Deep Work"_s)->selected());
}

TEST_F(MemoryScenesSectionTest, EditKeepsQuietAndDeleteAsksFirst)
{
    AppLocale::instance().setLanguage(AppLanguage::En);
    const MemoryScene reading = sceneNamed(u"阅读"_s);
    actions->selectMemoryScene(reading.uuid);

    QCoro::Task<> editing = actions->editMemoryScene(reading);
    MemorySceneDialog *dialog = sceneDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameField()->text(), u"阅读"_s) << "the stored name is edited";
    dialog->nameField()->setText(u"阅读笔记"_s);
    dialog->submitButton()->click();
    TestCoro::wait(std::move(editing));
    // A successful edit raises no toast, unlike creating and deleting.
    EXPECT_TRUE(toasts->isEmpty());
    // The renamed scene keeps its place at index 1, and its new name is shown as typed even in
    // English.
    EXPECT_EQ(rowNames().at(1), u"阅读笔记"_s);

    // Dismissed: nothing changes.
    const MemoryScene writing = sceneNamed(u"写作"_s);
    // Selecting the scene first gives the confirmed deletion a selection to clear.
    actions->selectMemoryScene(writing.uuid);
    QCoro::Task<> deleting = actions->deleteMemoryScene(writing);
    QDialog *question = confirm();
    ASSERT_NE(question, nullptr);
    // The question uses the displayed name "Writing", although the stored name is "写作".
    EXPECT_EQ(question->findChild<QLabel *>(u"confirmTitle"_s)->text(), u"Delete Memory scene \"Writing\"?"_s);
    question->findChild<QPushButton *>(u"confirmCancel"_s)->click();
    TestCoro::wait(std::move(deleting));
    EXPECT_EQ(rowNames().size(), 3);

    // Confirmed: the selected scene goes, and with it the selection.
    deleting = actions->deleteMemoryScene(writing);
    question = confirm();
    ASSERT_NE(question, nullptr);
    question->findChild<QPushButton *>(u"confirmAction"_s)->click();
    TestCoro::wait(std::move(deleting));
    EXPECT_FALSE(rowNames().contains(u"Writing"_s));
    EXPECT_FALSE(state->lists().activeMemorySceneUuid().has_value());
    EXPECT_EQ(lastToast(), u"Deleted Memory scene \"Writing\""_s);
}
