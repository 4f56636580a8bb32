/*
 * Drives a real desktop home screen through its life: ticking clock, incoming sync data, pairing
 * requests, a restore from the trash and its own destruction. Each screen test prepares the store,
 * calls open() and then acts through the screen's state, its dialogs or the shared SyncService,
 * whose values and pairing callback link the service to the screen. The fixture's clock moves only
 * when a test advances it, so ticks can be counted exactly. Two further tests need no screen and
 * check the pairing texts and the rule for reloads that finish out of order.
 */
#include "tests/support/qt_printers.h"
#include "app/common/tr.h"
#include "app/data/store/trash_store.h"
#include "app/sync/sync_service.h"
#include "app/ui/shell/desktop_home.h"
#include "app/ui/settings/desktop_settings_dialog.h"
#include "app/ui/sync/pair_confirm_dialog.h"
#include "app/ui/home/reload_generations.h"
#include "app/ui/settings/trash_page.h"
#include "tests/ui/home_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

class HomeLifecycleTest : public HomeFixture {
protected:
    // The screen is destroyed while the fixture is still set up, and events left in the queue run
    // before the fixture's own teardown.
    void TearDown() override
    {
        home.reset();
        QCoreApplication::processEvents();
        HomeFixture::TearDown();
    }

    // Waits for the first reload, so the lists are filled when it returns. The reference is valid
    // until home is reset or open() is called again.
    DesktopHome &open()
    {
        home = std::make_unique<DesktopHome>();
        home->resize(1180, 780);
        home->show();
        QApplication::setActiveWindow(home.get());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(home.get()));
        TestCoro::wait(home->state().reload(false));
        return *home;
    }

    // Needs an open screen. Hidden dialogs are skipped because a closed one can remain a child of
    // the screen for a while; null means none is visible.
    QDialog *shownDialog(const QString &name) const
    {
        for (QDialog *dialog : home->findChildren<QDialog *>(name)) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    std::unique_ptr<DesktopHome> home;
};

TEST_F(HomeLifecycleTest, TheAgoTickRefreshesOnlyOnceASyncTimeIsKnown)
{
    DesktopHome &screen = open();
    // Connected after open(), so the changes of the first reload are not counted.
    QSignalSpy changes(&screen.state(), &DesktopHomeState::changed);
    clock.advance(90'000);
    EXPECT_EQ(changes.size(), 0);

    SyncService::instance().lastSyncAt.setValue(nowMs);
    EXPECT_EQ(screen.state().status().lastSyncAt(), nowMs);
    // Drops what setting the sync time emitted; from here each 30 seconds must give exactly one
    // change.
    changes.clear();
    clock.advance(30'000);
    EXPECT_EQ(changes.size(), 1);
    clock.advance(30'000);
    EXPECT_EQ(changes.size(), 2);

    // The last paired device went away: the tick is quiet again.
    SyncService::instance().lastSyncAt.setValue(std::nullopt);
    changes.clear();
    clock.advance(60'000);
    EXPECT_EQ(changes.size(), 0);
}

TEST_F(HomeLifecycleTest, DataFromAPeerKeepsTheOpenDocumentSelected)
{
    const Note trip = doc(QStringLiteral("# Trip\n\nTrains"));
    memo(QStringLiteral("Newer memo"));
    DesktopHome &screen = open();
    DesktopHomeState &state = screen.state();
    state.selectNote(*state.lists().visibleNote(trip.uuid));

    // A peer's edit lands in the store, then the sync service says so.
    TestCoro::wait(db().saveMarkdown(trip.id, QStringLiteral("# Trip\n\nTrains and boats")));
    SyncService &sync = SyncService::instance();
    // Writing to the store does not tell the screen; the raised revision does. The reload it
    // causes is asynchronous, hence the retrying comparison below.
    sync.revision.setValue(sync.revision.value() + 1);
    QTRY_COMPARE(state.lists().selectedNote()->content, QStringLiteral("# Trip\n\nTrains and boats"));
    EXPECT_EQ(state.lists().selectedNote()->uuid, trip.uuid);
}

TEST_F(HomeLifecycleTest, APairingRequestIsAskedOnlyWhileTheScreenIsShown)
{
    setEnglishShown(true);
    open();
    SyncService &sync = SyncService::instance();
    struct Case {
        const char *button;
        bool answer;
    };
    for (const Case &c : {Case{"confirmAction", true}, Case{"confirmCancel", false}}) {
        SCOPED_TRACE(c.button);
        // A QCoro task runs at once up to its first suspension, so the dialog is already up when
        // the call returns and can be looked up without waiting.
        QCoro::Task<bool> answer =
            sync.onPairRequest()(PairRequest{QStringLiteral("dev1"), QStringLiteral("Study iMac"),
                                           QStringLiteral("192.168.1.20"), QStringLiteral("4721")});
        QDialog *dialog = shownDialog(QStringLiteral("ConfirmDialog"));
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("confirmTitle"))->text(),
                  QStringLiteral("Allow \"Study iMac\" to pair and sync?"));
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("confirmBody"))->text(),
                  QStringLiteral("A device at 192.168.1.20 wants to pair with this device.\nOnce allowed, both "
                                 "devices can sync notes automatically."));
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("verifyCodeCaption"))->text(),
                  QStringLiteral("Verification Code"));
        EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("verifyCode"))->text(), QStringLiteral("4 7 2 1"));
        dialog->findChild<QPushButton *>(QString::fromLatin1(c.button))->click();
        EXPECT_EQ(TestCoro::wait(std::move(answer)), c.answer);
        // Carries out deletions queued with deleteLater now, so that the next case does not meet
        // this case's dialog.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Held past the screen's end, the callback answers no.
    const auto onPair = sync.onPairRequest();
    // onPair is a copy, as auto drops references, so it survives when the service's callback is
    // emptied along with the screen.
    home.reset();
    EXPECT_FALSE(sync.onPairRequest());
    EXPECT_FALSE(TestCoro::wait(onPair(PairRequest())));
    setEnglishShown(false);
}

// The title falls back from name to address to id, and the body from address to "LAN". A code is
// spaced out digit by digit with leading zeros kept, "0042" giving "0 0 4 2", and an empty code
// stays empty.
TEST_F(HomeLifecycleTest, PairConfirmNamesTheDeviceByWhatIsKnown)
{
    setEnglishShown(true);
    struct Case {
        PairRequest request;
        const char *title;
        const char *from;
        const char *code;
    };
    const Case cases[] = {
        {{QStringLiteral("d1"), QStringLiteral("Laptop"), QStringLiteral("10.0.0.2"), QStringLiteral("0042")},
         "Allow \"Laptop\" to pair and sync?",
         "10.0.0.2",
         "0 0 4 2"},
        {{QStringLiteral("d1"), QString(), QStringLiteral("10.0.0.2"), QString()},
         "Allow \"10.0.0.2\" to pair and sync?",
         "10.0.0.2",
         ""},
        {{QStringLiteral("d1"), QString(), QString(), QString()}, "Allow \"d1\" to pair and sync?", "LAN", ""},
    };
    for (const Case &c : cases) {
        const PairConfirmText text = PairConfirmText::of(c.request);
        EXPECT_EQ(text.title, QString::fromUtf8(c.title));
        EXPECT_EQ(text.body, QStringLiteral("A device at ") + QString::fromUtf8(c.from) +
                                 QStringLiteral(" wants to pair with this device.\nOnce allowed, both devices can "
                                                "sync notes automatically."));
        EXPECT_EQ(text.code, QString::fromUtf8(c.code));
    }
    setEnglishShown(false);
    // The same requests now give Chinese texts, so the language is read at each call.
    EXPECT_EQ(PairConfirmText::of(cases[0].request).title, QStringLiteral("允许「Laptop」连接并同步？"));
    EXPECT_EQ(PairConfirmText::of(cases[2].request).body,
              QStringLiteral("来自 局域网 的设备请求绑定本机。\n允许后双方即可自动双向同步笔记。"));
}

TEST_F(HomeLifecycleTest, ARestoreInTheSettingsTrashReloadsTheHomeLists)
{
    const Note gone = memo(QStringLiteral("Restore me"));
    // Deleted before the screen opens, so its later appearance in the list can only come from the
    // restore.
    TestCoro::wait(TrashStore::deleteNote(db(), gone));
    DesktopHome &screen = open();
    ASSERT_FALSE(screen.state().lists().visibleNote(gone.uuid));

    screen.openSettings(DesktopSettingsTab::Trash, AgentPanelTab::Rules);
    auto *settings = screen.findChild<DesktopSettingsDialog *>();
    ASSERT_TRUE(settings);
    auto *trash = dynamic_cast<TrashPage *>(settings->page());
    ASSERT_TRUE(trash);
    // The trash loads asynchronously; selectedNote() is dereferenced below and needs the lists to
    // be there.
    QTRY_COMPARE(trash->state().screen(), TrashPageState::Screen::Lists);
    TestCoro::wait(trash->restoreNote(*trash->state().selectedNote()));
    // The test never asks the home screen to reload; the restore itself has to cause it.
    QTRY_VERIFY(screen.state().lists().visibleNote(gone.uuid));
    settings->closeButton()->click();
    QTRY_VERIFY(!shownDialog(QStringLiteral("DesktopSettingsDialog")));
}

// A reload is applied only if no later one has been. For the order 2, 3, 1, reloads 2 and 3 each
// pass the highest applied so far, then 1 is below 3 and is refused.
TEST(ReloadGenerationsTest, AReloadThatStartedEarlierNeverReplacesALaterOne)
{
    struct Case {
        const char *name;
        QList<int> finishOrder; // reloads 1, 2, 3 started in that order
        QList<bool> applied;
    };
    const Case cases[] = {
        {"in order", {1, 2, 3}, {true, true, true}},
        {"the first finishes last", {2, 3, 1}, {true, true, false}},
        {"the newest finishes first", {3, 1, 2}, {true, false, false}},
        {"the middle one is overtaken", {1, 3, 2}, {true, true, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReloadGenerations generations;
        // Braces guarantee evaluation from left to right, so the numbers come out in starting
        // order.
        const QList<int> started{generations.begin(), generations.begin(), generations.begin()};
        ASSERT_EQ(started, (QList<int>{1, 2, 3}));
        QList<bool> applied;
        for (int generation : c.finishOrder)
            applied << generations.tryApply(generation);
        EXPECT_EQ(applied, c.applied);
        // Whatever the finishing order, the newest reload ends up as the applied one.
        EXPECT_EQ(generations.applied(), *std::max_element(c.finishOrder.begin(), c.finishOrder.end()));
    }
}

} // namespace
