/*
 * Drives the whole desktop screen by key presses, clicks and service callbacks, and checks which
 * panes are shown and what reaches the database. The fixture creates a Space and a memo, then
 * open() shows the screen with its first load finished; tests change the screen's state object or
 * press keys and read the panes back. Two kinds of time are in play: toasts, autosave and the
 * theme fade run on the test clock and move only with clock.advance(), while database work and
 * layout finish through the event loop and are polled. The sync service outlives the screen, so
 * its callbacks are tested for ending with it.
 */
#include "app/data/memory/memory_store.h"
#include "app/data/store/trash_store.h"
#include "app/sync/pairing/pairing_failure.h"
#include "app/sync/sync_service.h"
#include "app/ui/sync/clip_approval_dialog.h"
#include "app/ui/editors/editor_header.h"
#include "app/ui/shell/editor_pane.h"
#include "app/ui/memo/memo_editor_pane.h"
#include "app/ui/shell/note_list_view.h"
#include "app/ui/shell/sidebar.h"
#include "app/ui/memo/rich_note_editor.h"
#include "app/ui/theme/theme_host.h"
#include "app/ui/theme/theme_transition.h"
#include "app/ui/memo/block_text_field.h"
#include "app/ui/memory/memory_scene_nav_row.h"
#include "app/ui/shell/desktop_home.h"
#include "app/ui/home/home_toast.h"
#include "app/ui/speech/model_banner.h"
#include "tests/ui/home_fixture.h"
#include "tests/ui/shown_home.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

namespace {

// Holds one Space and one memo that exist before any screen is built, so the first load already
// finds them. A test calls open() at most once and reaches the screen through home afterwards.
class DesktopHomeTest : public HomeFixture {
protected:
    void SetUp() override
    {
        HomeFixture::SetUp();
        research = space(QStringLiteral("Research"));
        first = memo(QStringLiteral("First"));
    }

    void TearDown() override
    {
        // The screen goes first and its leftover events are run while the base fixture's database
        // and clock still exist.
        home.reset();
        QCoreApplication::processEvents();
        HomeFixture::TearDown();
    }

    // The screen as the window shows it, with its first load finished.
    DesktopHome &open()
    {
        home = showHome();
        return *home;
    }

    // Sends the keys to the screen itself and not to the widget with the focus, so what is tested
    // is the screen's own shortcut handling.
    void press(QKeyCombination keys) { QTest::keyClick(home.get(), keys.key(), keys.keyboardModifiers()); }

    // Asks whether the pane would show if the screen did, so the answer reflects the pane and its
    // parents up to the screen, not the state of the window.
    bool shown(QWidget *pane) const { return pane->isVisibleTo(home.get()); }

    Project research;
    Note first;
    std::unique_ptr<DesktopHome> home;
};

TEST_F(DesktopHomeTest, FullscreenShortcutsNeedAnOpenNoteAndEndEveryWay)
{
    DesktopHome &screen = open();
    DesktopHomeState &state = screen.state();
    // Loading may have selected a note, and the first half of the test needs none.
    state.selectNote(std::nullopt);

    press(Qt::CTRL | Qt::SHIFT | Qt::Key_F); // no note: nothing
    EXPECT_FALSE(state.modes().fullscreen());
    press(Qt::Key_Escape); // Esc exists only in fullscreen
    EXPECT_FALSE(state.modes().fullscreen());
    EXPECT_FALSE(state.modes().sidebarHidden());

    state.selectNote(first);
    // Hides the sidebar before the loop, so only the first case enters fullscreen with it hidden.
    // That case has to bring it back, which is why its place at the head of the table matters.
    press(Qt::CTRL | Qt::Key_Backslash);
    EXPECT_TRUE(state.modes().sidebarHidden());
    EXPECT_FALSE(shown(screen.sidebarPane()));

    struct Case {
        const char *name;
        QKeyCombination leave;
    };
    const std::vector<Case> cases = {
        {"Ctrl+\\ shows the sidebar even though it was hidden", Qt::CTRL | Qt::Key_Backslash},
        {"Esc", QKeyCombination(Qt::Key_Escape)},
        {"Ctrl+F", Qt::CTRL | Qt::Key_F},
        {"Ctrl+Shift+F", Qt::CTRL | Qt::SHIFT | Qt::Key_F},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        press(Qt::CTRL | Qt::SHIFT | Qt::Key_F);
        ASSERT_TRUE(state.modes().fullscreen());
        EXPECT_FALSE(shown(screen.sidebarPane()));
        EXPECT_FALSE(shown(screen.noteListPane()));
        EXPECT_TRUE(shown(screen.editorPane()));
        press(c.leave);
        EXPECT_FALSE(state.modes().fullscreen());
        EXPECT_TRUE(shown(screen.noteListPane()));
    }
    // Checked after all cases: the first brought the sidebar back, and the three other ways out
    // must not have hidden it again.
    EXPECT_FALSE(state.modes().sidebarHidden());
    EXPECT_TRUE(shown(screen.sidebarPane()));
}

TEST_F(DesktopHomeTest, NewNoteShortcutsCreateWhereTheListIs)
{
    enum class Where { All, Space, Scene };
    struct Case {
        const char *name;
        Where where;
        QKeyCombination keys;
        NoteKind kind;
    };
    const std::vector<Case> cases = {
        {"Ctrl+N without a Space: a memo", Where::All, Qt::CTRL | Qt::Key_N, NoteKind::Memo},
        {"Ctrl+N with a Space: a document there", Where::Space, Qt::CTRL | Qt::Key_N, NoteKind::Doc},
        {"Ctrl+Shift+N: a document", Where::All, Qt::CTRL | Qt::SHIFT | Qt::Key_N, NoteKind::Doc},
        {"Ctrl+Shift+N with a Space: a document there", Where::Space, Qt::CTRL | Qt::SHIFT | Qt::Key_N,
         NoteKind::Doc},
        {"Ctrl+N in a memory scene: a memo, the scene stays marked", Where::Scene, Qt::CTRL | Qt::Key_N,
         NoteKind::Memo},
        {"Ctrl+Shift+N in a memory scene: a document, the scene stays marked", Where::Scene,
         Qt::CTRL | Qt::SHIFT | Qt::Key_N, NoteKind::Doc},
    };
    NewMemoryScene draft;
    draft.name = QStringLiteral("Reading list");
    // Created before the screen opens, so that its first load already knows the scene.
    const MemoryScene scene = TestCoro::wait(MemoryStore::createMemoryScene(db(), draft));
    DesktopHome &screen = open();
    DesktopHomeState &state = screen.state();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from all notes again. The third row expects no active Space although
        // the second has just set one, so this call has to leave the Space or scene of the case
        // before.
        state.setKindFilter(std::nullopt);
        if (c.where == Where::Space)
            state.setActiveProject(research.uuid);
        if (c.where == Where::Scene)
            state.setActiveMemoryScene(scene.uuid);
        TestCoro::wait(state.reload(false));
        // The notes there before the key press. A selected note outside this set must be the new
        // one; waiting for just any selection could end at once with an old note.
        QSet<QString> known;
        for (const Note &note : TestCoro::wait(db().list()))
            known << note.uuid;

        press(c.keys);
        QTRY_VERIFY(state.lists().selectedNote() && !known.contains(state.lists().selectedNote()->uuid));
        const Note created = *state.lists().selectedNote();
        EXPECT_EQ(created.kind, c.kind);
        // Only a Space claims the new note. In a memory scene it belongs to no Space, although the
        // scene stays marked.
        EXPECT_EQ(created.projectUuid, c.where == Where::Space ? research.uuid : QString());
        EXPECT_EQ(state.lists().activeProjectUuid().has_value(), c.where == Where::Space);
        EXPECT_EQ(state.lists().activeMemorySceneUuid(),
                  c.where == Where::Scene ? std::optional<QString>(scene.uuid) : std::nullopt);
        // The new note opens in the editor, in front of the scene's page.
        EXPECT_FALSE(shown(screen.memoryScenePane()));
        EXPECT_TRUE(shown(screen.editorPane()));
        // Remove it so the next case starts from the same library.
        TestCoro::wait(TrashStore::deleteNote(db(), created));
    }
}

// What is typed after Ctrl+N in a memory scene goes into the new memo and
// is stored, in every scene; choosing the scene again brings its page back.
TEST_F(DesktopHomeTest, CtrlNInAMemorySceneOpensAMemoThatTakesWhatIsTyped)
{
    NewMemoryScene draft;
    draft.name = QStringLiteral("Reading list");
    TestCoro::wait(MemoryStore::createMemoryScene(db(), draft));
    DesktopHome &screen = open();
    DesktopHomeState &state = screen.state();
    const QList<MemoryScene> scenes = state.lists().memoryScenes();
    // Makes sure that the loop below meets the built-in scenes as well as the one created above,
    // since it walks whatever the list holds.
    ASSERT_GE(scenes.size(), 4) << "the seed scenes and one of the user's";
    // The sidebar's row of a scene, as it is drawn now (rows are remade).
    const auto clickRow = [&](const MemoryScene &scene) {
        // Rows replaced by a redraw wait for deletion and would still be found as children, with
        // the same scene uuid. Running the deferred deletes leaves only the current ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<MemorySceneNavRow *> rows = screen.findChildren<MemorySceneNavRow *>();
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](MemorySceneNavRow *r) { return r->scene().uuid == scene.uuid; });
        ASSERT_NE(row, rows.end());
        QTest::mouseClick(*row, Qt::LeftButton);
    };
    int n = 0;
    for (const MemoryScene &scene : scenes) {
        SCOPED_TRACE(scene.name.toStdString());
        clickRow(scene);
        ASSERT_TRUE(shown(screen.memoryScenePane()));
        // The new memo is told from the old selection by its uuid; an empty string stands for no
        // selection.
        const QString before = state.lists().selectedNote() ? state.lists().selectedNote()->uuid : QString();

        press(Qt::CTRL | Qt::Key_N);
        QTRY_VERIFY(state.lists().selectedNote() && state.lists().selectedNote()->uuid != before &&
                    state.lists().selectedNote()->kind == NoteKind::Memo);
        const QString uuid = state.lists().selectedNote()->uuid;
        QTRY_VERIFY(shown(screen.editorPane()));
        EXPECT_FALSE(shown(screen.memoryScenePane()));
        // The keys below go to whatever has the focus, so typing must wait until the new memo's
        // text field has taken it.
        QTRY_VERIFY(qobject_cast<BlockTextField *>(QApplication::focusWidget()));
        // Numbered, so the text stored for one scene cannot be mistaken for that of the scene
        // before.
        const QString typed = QStringLiteral("scene words %1").arg(++n);
        QTest::keyClicks(QApplication::focusWidget(), typed);
        clock.advance(1000); // the autosave's wait
        // The clock only starts the save; the write ends later, so the store is polled. A note not
        // found counts as an empty one and is simply tried again.
        QTRY_COMPARE(TestCoro::wait(db().findByUuid(uuid)).value_or(Note()).text, typed);
        EXPECT_EQ(state.lists().activeMemorySceneUuid(), std::optional<QString>(scene.uuid)) << "still marked";

        // The scene is still the marked one, so this click changes no selection in the sidebar and
        // yet has to bring the page back.
        clickRow(scene);
        EXPECT_TRUE(shown(screen.memoryScenePane())) << "the scene's page again";
        EXPECT_FALSE(shown(screen.editorPane()));
    }
}

TEST_F(DesktopHomeTest, APairingAllowedHereThatFailedSaysWhyUntilReplaced)
{
    DesktopHome &screen = open();
    // Emits the service's own signal, so no second device is needed to make a pairing fail.
    Q_EMIT SyncService::instance().pairingFailed(PairingFailure::ownKeyring());
    EXPECT_EQ(screen.toast().message(), PairingFailure::ownKeyring());
    // A plain toast is gone after 2000 ms, as the toast test below shows; this one must still be
    // there.
    clock.advance(2000);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen.toast().message(), PairingFailure::ownKeyring()) << "longer than a plain toast";
}

TEST_F(DesktopHomeTest, ALongListIsCountedAtOnceAndReadAsItIsScrolled)
{
    for (int i = 0; i < 400; ++i)
        memo(QStringLiteral("Memo %1").arg(i));
    // Built by hand because showHome() returns with the first load finished, and this test looks
    // at how that load proceeds.
    home = std::make_unique<DesktopHome>();
    home->resize(1180, 780);
    home->show();
    DesktopHomeState &state = home->state();
    EXPECT_TRUE(QTest::qWaitFor([&] { return state.lists().countKnown(); }, 30000));
    // The 400 memos made here and the one from SetUp.
    EXPECT_EQ(state.lists().visibleCount(), 401);
    // The count covers the whole library while only the first rows have been read, so the two
    // numbers differ on purpose.
    EXPECT_EQ(state.lists().visibleNotes().size(), HomeLists::firstRowsRead);

    NoteListView *view = home->findChild<NoteListView *>();
    ASSERT_TRUE(view);
    NoteListModel *model = view->noteModel();
    EXPECT_EQ(model->rowCount(), 401);
    // Rows count from 0, so 400 is the last one. It exists in the model but has no note yet.
    EXPECT_FALSE(model->isRead(400));
    view->scrollToBottom();
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->isRead(400); }, 30000));
    EXPECT_EQ(model->noteAt(400).title, QStringLiteral("First")) << "the oldest note is the last row";
    // The model keeps only rows near the view. Code that uses noteAt() must therefore ask isRead()
    // even for a row that was read before.
    EXPECT_FALSE(model->isRead(0)) << "rows far above were let go";
}

TEST_F(DesktopHomeTest, MemorySceneTakesThePlaceOfListAndEditor)
{
    NewMemoryScene draft;
    draft.name = QStringLiteral("Reading list");
    const MemoryScene scene = TestCoro::wait(MemoryStore::createMemoryScene(db(), draft));
    DesktopHome &screen = open();
    screen.state().setActiveMemoryScene(scene.uuid);
    // Setting the scene alone is not waited for; the reload is, so the panes are checked after the
    // change has arrived.
    TestCoro::wait(screen.state().reload());

    EXPECT_TRUE(shown(screen.memoryScenePane()));
    EXPECT_FALSE(shown(screen.noteListPane()));
    EXPECT_FALSE(shown(screen.editorPane()));
    EXPECT_TRUE(shown(screen.sidebarPane()));
}

TEST_F(DesktopHomeTest, ToastReplacesTheShownOneAndTimesOut)
{
    DesktopHome &screen = open();
    HomeToast &toast = screen.toast();
    EXPECT_EQ(toast.width(), HomeToast::kWidth);

    screen.state().toast(QStringLiteral("Saved"));
    // "Saved" would end at 2000 ms, which is 500 ms into "Deleted". If its timer were still
    // running it would clear the new toast, which has to last until 3500 ms.
    clock.advance(1500);
    screen.state().toast(QStringLiteral("Deleted"));
    EXPECT_EQ(toast.message(), QStringLiteral("Deleted"));
    clock.advance(1999); // the new one runs its own 2 s
    EXPECT_EQ(toast.message(), QStringLiteral("Deleted"));
    clock.advance(1);
    EXPECT_TRUE(toast.message().isEmpty());

    screen.state().toast(QStringLiteral("Transcribing…"), true);
    // A sticky toast outlives the 2 s of a plain one by far, yet the next toast replaces it at
    // once and then ends after its own 2 s.
    clock.advance(29999);
    EXPECT_EQ(toast.message(), QStringLiteral("Transcribing…"));
    screen.state().toast(QStringLiteral("Done")); // replaces the sticky one
    EXPECT_EQ(toast.message(), QStringLiteral("Done"));
    clock.advance(2000);
    EXPECT_TRUE(toast.message().isEmpty());
}

TEST_F(DesktopHomeTest, ClipApprovalShowsTheOriginAndOnlyAllowAnswersYes)
{
    DesktopHome &screen = open();
    // The id has the shape of a Chrome extension's: 32 letters from a to p. The test below varies
    // just that shape.
    const QString origin = QStringLiteral("chrome-extension://abcdefghijklmnopabcdefghijklmnop");

    struct Case {
        const char *name;
        std::function<void(ClipApprovalDialog &)> act;
        bool answer;
    };
    // Every way of closing the question except the Allow button has to answer no. The point (4, 4)
    // lies in the dialog's corner, beside the card it draws.
    const std::vector<Case> cases = {
        {"click outside the card",
         [](ClipApprovalDialog &dialog) { QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(4, 4)); }, false},
        {"Deny",
         [](ClipApprovalDialog &dialog) { dialog.findChild<QPushButton *>(QStringLiteral("clipDeny"))->click(); },
         false},
        {"Esc", [](ClipApprovalDialog &dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }, false},
        {"Allow",
         [](ClipApprovalDialog &dialog) { dialog.findChild<QPushButton *>(QStringLiteral("clipAllow"))->click(); },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A QCoro task starts running when it is called, so the dialog is already there on the
        // next line, while the answer stays open until the dialog is dealt with.
        QCoro::Task<bool> answer = SyncService::instance().onClipAuthRequest()(origin);
        auto *dialog = screen.findChild<ClipApprovalDialog *>();
        ASSERT_NE(dialog, nullptr);
        // The title is 15 pt in textStrong at the regular weight.
        const QLabel *title = dialog->findChild<QLabel *>(QStringLiteral("clipTitle"));
        EXPECT_EQ(title->font().weight(), QFont::Normal);
        // Turns points into pixels: at 96 dpi, 11.25 points times 96 / 72 make 15.
        EXPECT_NEAR(title->font().pointSizeF() * title->logicalDpiY() / 72.0, 15.0, 0.01);
        EXPECT_EQ(title->palette().color(QPalette::WindowText), Pal::textStrong());
        // The label may carry zero-width spaces that let a long id wrap. They are taken out before
        // comparing, since the user does not see them.
        const QString shownOrigin =
            dialog->findChild<QLabel *>(QStringLiteral("clipOrigin"))->text().remove(QChar(0x200B));
        EXPECT_EQ(shownOrigin, origin);
        // The tooltip is read as rich text too, so the comparison is with the text as displayed
        // and not with its markup.
        QTextDocument tip;
        tip.setHtml(dialog->findChild<QLabel *>(QStringLiteral("clipOrigin"))->toolTip());
        EXPECT_EQ(tip.toPlainText(), origin);

        // Shortcuts of the screen stay quiet behind the question.
        screen.state().selectNote(first);
        // A note is selected, so this shortcut would enter fullscreen if nothing held it back. It
        // also goes straight to the screen, so the dialog having the focus is not what stops it.
        press(Qt::CTRL | Qt::SHIFT | Qt::Key_F);
        EXPECT_FALSE(screen.state().modes().fullscreen());

        c.act(*dialog);
        EXPECT_EQ(TestCoro::wait(std::move(answer)), c.answer);
        // The closed dialog waits for its deferred delete; without this the next case could find
        // the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(screen.findChild<ClipApprovalDialog *>(), nullptr);
    }
}

// Only an extension's own origin is put to the user; anything else could be
// dressed up as another extension and is refused unseen.
TEST_F(DesktopHomeTest, ClipApprovalRefusesAMalformedOriginWithoutAsking)
{
    DesktopHome &screen = open();
    // Each entry breaks the shape in another way. The first has a right-to-left override and 31
    // letters, 32 characters in all, so length alone would not give it away. The second begins
    // with a well-formed origin and goes on after a line break. Then come markup, an id of 16
    // letters, a web page and a null string.
    const QString origins[] = {
        QString::fromUtf8("chrome-extension://\u202Eponmlkjihgfedcbaponmlkjihgfedcb"),
        QStringLiteral("chrome-extension://abcdefghijklmnopabcdefghijklmnop\nchrome-extension://other"),
        QStringLiteral("chrome-extension://<img src=x>"),
        QStringLiteral("chrome-extension://abcdefghijklmnop"),
        QStringLiteral("https://page.example"),
        QString(),
    };
    for (const QString &origin : origins) {
        SCOPED_TRACE(origin.toStdString());
        QCoro::Task<bool> answer = SyncService::instance().onClipAuthRequest()(origin);
        // Checked before the answer is awaited, because waiting runs the event loop and a dialog
        // could come and go meanwhile.
        EXPECT_EQ(screen.findChild<ClipApprovalDialog *>(), nullptr);
        EXPECT_FALSE(TestCoro::wait(std::move(answer)));
    }
}

TEST_F(DesktopHomeTest, ApprovalCallbacksLiveAsLongAsTheScreen)
{
    SyncService &sync = SyncService::instance();
    open();
    // The callbacks are std::function objects kept by the service; an empty one means that no
    // screen is there to ask.
    ASSERT_TRUE(sync.onClipAuthRequest());
    ASSERT_TRUE(sync.onPairRequest());
    // A screen that is not shown answers no without asking.
    home->hide();
    EXPECT_FALSE(TestCoro::wait(sync.onPairRequest()(PairRequest())));
    EXPECT_FALSE(TestCoro::wait(sync.onClipAuthRequest()(QStringLiteral("chrome-extension://x"))));
    EXPECT_EQ(home->findChild<QDialog *>(), nullptr);

    // The service lives on after the screen. Callbacks left behind would reach into a destroyed
    // one, so they have to be empty now.
    home.reset();
    EXPECT_FALSE(sync.onClipAuthRequest());
    EXPECT_FALSE(sync.onPairRequest());
}

TEST_F(DesktopHomeTest, ModelBannerNamesTheMissingPacks)
{
    // Both parts of the speech pack are there and only recognition is missing, so the banner must
    // name that pack alone.
    voice.value.ttsReady = true;
    voice.value.lexiconReady = true;
    DesktopHome &screen = open();
    // The banner follows the status held by the screen's state, not the fake service directly, so
    // each change of voice.value needs a refresh before it shows.
    TestCoro::wait(screen.state().refreshModelStatus());
    ModelBanner *banner = screen.modelBanner();
    EXPECT_TRUE(shown(banner));
    EXPECT_EQ(banner->findChild<QLabel *>(QStringLiteral("modelBannerText"))->text(),
              QString::fromUtf8("语音识别模型未下载（约 529 MB）"));

    voice.value.asrReady = true;
    TestCoro::wait(screen.state().refreshModelStatus());
    EXPECT_FALSE(shown(banner)); // nothing missing: no space taken

    // No models folder to be had: the banner says so and offers no download.
    voice.value = ModelStatus();
    // The fresh status has no pack ready either, yet the banner must speak of the folder and not
    // list the missing packs.
    voice.value.folderProblem = QString::fromUtf8("没有可读写的模型目录");
    TestCoro::wait(screen.state().refreshModelStatus());
    EXPECT_TRUE(shown(banner));
    EXPECT_EQ(banner->findChild<QLabel *>(QStringLiteral("modelBannerText"))->text(),
              QString::fromUtf8("模型目录不可用：没有可读写的模型目录"));
    EXPECT_FALSE(shown(banner->findChild<QPushButton *>(QStringLiteral("modelBannerDownload"))));
}

TEST_F(DesktopHomeTest, ANewMemoTypedIntoIsSavedSevenHundredMsAfterTheLastKey)
{
    DesktopHome &screen = open();
    DesktopHomeState &state = screen.state();
    press(Qt::CTRL | Qt::Key_N);
    // Waiting for an empty text tells the new memo from "First", which is a memo too and may be
    // selected before.
    QTRY_VERIFY(state.lists().selectedNote() && state.lists().selectedNote()->kind == NoteKind::Memo &&
                state.lists().selectedNote()->text.isEmpty());
    const QString uuid = state.lists().selectedNote()->uuid;

    auto *pane = static_cast<EditorPane *>(screen.editorPane());
    // The pane swaps its editor after the selection changes. Once the dynamic_cast succeeds, the
    // static_cast below is valid.
    QTRY_VERIFY(dynamic_cast<MemoEditorPane *>(pane->editor()));
    auto *memoPane = static_cast<MemoEditorPane *>(pane->editor());
    BlockTextField *field = memoPane->editor()->textField(0);
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("plan the trip"));
    clock.advance(300);
    // The first key press is at 0 ms and this one at 300, which puts the save at 1000. Nothing may
    // be stored at 999.
    QTest::keyClicks(field, QStringLiteral(" #travel"));

    clock.advance(699);
    // Lets a save that had started too early get as far as the store, so the check below would
    // notice it.
    QCoreApplication::processEvents();
    EXPECT_TRUE(TestCoro::wait(db().findByUuid(uuid))->text.isEmpty()) << "saved before 700 ms of quiet";
    clock.advance(1);
    QTRY_COMPARE(TestCoro::wait(db().findByUuid(uuid))->text, QStringLiteral("plan the trip #travel"));
    // The tags are taken from the text when it is saved; nothing here sets them.
    EXPECT_EQ(TestCoro::wait(db().findByUuid(uuid))->tags, QStringList{QStringLiteral("travel")});
}

// With the sidebar shown, even the smallest window gives the document's
// header room for a part of its title and all of its creation time and save
// status, and every button of the header stays inside it.
TEST_F(DesktopHomeTest, TheEditorHeaderShowsTitleAndStatusInEveryWindow)
{
    // The heading is far longer than the header is wide, so title and status really compete for
    // the space.
    const Note article = doc(QStringLiteral("# A field guide to the orchard survey of the northern rows\n\nRows."));
    DesktopHome &screen = open();
    ASSERT_TRUE(shown(screen.sidebarPane()));
    screen.state().selectNote(article);
    auto *header = screen.findChild<EditorHeader *>();
    ASSERT_TRUE(header);
    auto *title = header->findChild<QWidget *>(QStringLiteral("editorTitle"));
    auto *status = header->findChild<QWidget *>(QStringLiteral("editorSubtitle"));
    ASSERT_TRUE(title && status);
    for (const AppLanguage language : {AppLanguage::Zh, AppLanguage::En}) {
        AppLocale::instance().setLanguage(language);
        for (const QSize window : {QSize(940, 600), QSize(1180, 780)}) {
            SCOPED_TRACE(window.width());
            screen.resize(window);
            // A widget cannot be resized below its minimum size, so getting exactly the size asked
            // for proves that the contents fit into it.
            ASSERT_EQ(screen.size(), window) << "the header does not widen the window";
            // Measures the status in its current font and language. It is polled because the
            // layout settles only through the event loop after a resize or a change of language.
            const auto statusWhole = [&] {
                return status->width() >= QFontMetrics(status->font()).horizontalAdvance(header->subtitleText());
            };
            EXPECT_TRUE(QTest::qWaitFor(statusWhole)) << header->subtitleText().toStdString();
            EXPECT_GE(title->width(), 96);
            EXPECT_TRUE(header->rect().contains(header->childrenRect())) << "the buttons are not cut off";
            QWidget *pane = screen.editorPane();
            // Maps the pane into the screen's coordinates. A pane pushed past the right edge would
            // fail here even though the header fits inside the pane.
            EXPECT_TRUE(screen.rect().contains(QRect(pane->mapTo(&screen, QPoint(0, 0)), pane->size())));
        }
    }
}

TEST_F(DesktopHomeTest, ThemeAndLanguageSwitchesRefreshInPlaceAndKeepTheSelection)
{
    // The tree as the application builds it: the theme host around the home.
    auto host = std::make_unique<ThemeHost>([](ThemeMode) { return new DesktopHome(); });
    // The cast holds because the factory above creates nothing but a DesktopHome. The theme host
    // owns the screen, so the fixture's home stays empty in this test.
    auto *screen = static_cast<DesktopHome *>(host->child());
    host->resize(1180, 780);
    host->show();
    TestCoro::wait(screen->state().reload(false));
    DesktopHomeState &state = screen->state();
    ASSERT_TRUE(state.lists().selectedNote());
    const QString selected = state.lists().selectedNote()->uuid;
    // Kept only to compare identities at the end: a rebuilt editor would have another address and
    // would have lost its cursor and undo steps.
    QWidget *editor = static_cast<EditorPane *>(screen->editorPane())->editor();
    auto *sidebar = static_cast<Sidebar *>(screen->sidebarPane());
    // Fixes the starting language, so the English label below can only come from the switch.
    ASSERT_EQ(sidebar->navEntries().first().label, QStringLiteral("全部"));

    // Both switches come back to back, without the event loop between them, so the screen has to
    // cope with two changes at once.
    AppTheme::instance().setMode(ThemeMode::Light);
    AppLocale::instance().setLanguage(AppLanguage::En);
    QTRY_COMPARE(sidebar->navEntries().first().label, QStringLiteral("All"));

    EXPECT_TRUE(Pal::isLight());
    QTRY_COMPARE(screen->palette().color(QPalette::Window), Pal::page());
    // The window fades into the new colours and then shows them bare.
    ASSERT_NE(host->transition(), nullptr);
    // The fade runs on the test clock, so it lasts until this call and is over right after it.
    clock.advance(ThemeTransition::kDurationMs);
    EXPECT_EQ(host->transition(), nullptr);
    ASSERT_TRUE(state.lists().selectedNote());
    EXPECT_EQ(state.lists().selectedNote()->uuid, selected);
    EXPECT_EQ(static_cast<EditorPane *>(screen->editorPane())->editor(), editor) << "the editor is kept, not rebuilt";
    // Destroyed here, before TearDown, because home.reset() there knows nothing of this screen;
    // the pending events then run while the database still exists.
    host.reset();
    QCoreApplication::processEvents();
}

} // namespace
