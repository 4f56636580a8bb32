/*
 * Tests the page of trusted devices against a real store: listing, unpairing, removing, leaving
 * the group and syncing on demand. A FakeEngine records what other devices would have been told,
 * so a test can compare the page, the store and the notices. Devices are trusted before openPanel
 * so that the first load includes them; one added later shows up after peersRevision changes.
 * Removing and leaving pass through a confirmation dialog and then a busy phase, which must end
 * before the results are checked.
 */
#include "app/common/tr.h"
#include "app/ui/sync/sync_settings_panel.h"
#include "app/ui/widgets/line_glyph.h"

#include "app/data/store/sqlite_connection.h"
#include "tests/support/qt_printers.h"
#include "tests/sync/sync_service_fakes.h"
#include "tests/ui/sync_ui_fixture.h"

#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The trusted-devices page over a real store, with the sync service's
// network side replaced: exchanges and notices are recorded.
class SyncSettingsPanelTest : public SyncUiFixture {
protected:
    void SetUp() override
    {
        SyncUiFixture::SetUp();
        SyncService::Parts parts;
        parts.deviceName = []() -> QCoro::Task<QString> { co_return u"This computer"_s; };
        parts.makeEngine = [this](NotesDb &store, const QString &name) {
            auto made = std::make_shared<FakeEngine>(store, name);
            // The service gets the owning pointer and the test keeps a bare one to read the
            // recorded calls. It stays null until the service makes its engine, so tests assert it
            // before use.
            engine = made.get();
            return made;
        };
        parts.makeDiscovery = [](const QString &id, const QString &name, int port) {
            return std::make_shared<FakeDiscovery>(id, name, port);
        };
        makeService(parts);
    }

    // Puts the page into the window and waits for its first load, since the store is read
    // asynchronously. Call it once per test, because a widget can hold only one layout. The window
    // owns the panel.
    SyncSettingsPanel &openPanel()
    {
        panel = new SyncSettingsPanel(false, [this] { ++changes; }, window.get(), service.get());
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(panel);
        panel->show();
        // EXPECT is used because ASSERT returns without a value, which a function returning a
        // reference does not allow.
        EXPECT_TRUE(QTest::qWaitFor([this] { return panel->isLoaded(); }));
        return *panel;
    }

    // The widgets of the page as drawn now (not those of a replaced body).
    template <class W>
    QList<W *> shown(const char *name) const
    {
        QList<W *> out;
        for (W *widget : panel->findChildren<W *>(QString::fromLatin1(name))) {
            if (widget->isVisibleTo(panel))
                out << widget;
        }
        return out;
    }
    QStringList shownTexts(const char *name) const
    {
        QStringList texts;
        for (QLabel *label : shown<QLabel>(name))
            texts << label->text();
        return texts;
    }
    // The index counts only buttons now on show, so for row actions 1 means the second device
    // listed. Gives null when there are too few.
    QPushButton *button(const char *name, int index = 0) const
    {
        const QList<QPushButton *> buttons = shown<QPushButton>(name);
        return index < buttons.size() ? buttons.at(index) : nullptr;
    }

    FakeEngine *engine = nullptr;
    SyncSettingsPanel *panel = nullptr;
    // Counts how often the page has called its change callback.
    int changes = 0;
};

TEST_F(SyncSettingsPanelTest, AListThatCannotBeReadShowsItsCauseInsteadOfWaiting)
{
    // Without its table the list cannot be read. The page must still report itself loaded, or
    // openPanel would wait until it timed out.
    TestCoro::wait(db().run([](SqliteConnection &connection) { connection.execute(u"DROP TABLE peers"_s); }));
    SyncSettingsPanel &page = openPanel();
    EXPECT_TRUE(page.isLoaded());
    EXPECT_FALSE(page.statusText().isEmpty());
    // The error from SQLite names the missing table, so finding that name shows that the real
    // cause reached the page.
    EXPECT_TRUE(page.statusText().contains(u"peers"_s)) << page.statusText().toStdString();
}

TEST_F(SyncSettingsPanelTest, OneDeviceIsUnpairedAfterItsQuestionAndThePageEmpties)
{
    trust(u"a1a1a1a1a1a1a1a1"_s, u"Pixel"_s);
    openPanel();
    // A single device makes no group, so the menu button is absent and the row action is worded as
    // unpairing.
    EXPECT_TRUE(shown<QToolButton>("syncMoreButton").isEmpty());
    EXPECT_EQ(shownTexts("syncCountBadge"), QStringList{u"1"_s});
    EXPECT_EQ(shownTexts("syncRowName"), QStringList{u"Pixel"_s});
    EXPECT_EQ(shownTexts("syncRowTime"), QStringList{u"还没同步过"_s});
    EXPECT_EQ(shown<LineGlyph>("syncDeviceGlyph").first()->kind(), LineGlyphKind::Phone);
    ASSERT_TRUE(button("syncRowAction"));
    EXPECT_EQ(button("syncRowAction")->text(), u"解绑"_s);

    // The click returns with the question open and unanswered, so the dialog can be looked up at
    // once. The removal goes ahead only after its confirm button is pressed.
    button("syncRowAction")->click();
    QDialog *question = shownConfirm();
    ASSERT_TRUE(question);
    EXPECT_EQ(textOf(question, "confirmTitle"), u"解除绑定"_s);
    EXPECT_EQ(textOf(question, "confirmBody"), u"解除与「Pixel」的绑定后，双方将停止自动同步，需要重新连接才能恢复。"_s);
    EXPECT_EQ(question->findChild<QPushButton *>(u"confirmAction"_s)->text(), u"解绑"_s);
    press(question, "confirmAction");

    // The list may empty before the work is finished, so the wait also asks for the busy state to
    // end.
    ASSERT_TRUE(QTest::qWaitFor([this] { return panel->devices().isEmpty() && !panel->isBusy(); }));
    ASSERT_TRUE(engine);
    // The removed device was told exactly once, and the store no longer holds it.
    ASSERT_EQ(engine->evictions.size(), 1);
    EXPECT_EQ(engine->evictions.first().device, u"a1a1a1a1a1a1a1a1"_s);
    EXPECT_TRUE(TestCoro::wait(TrustedDevices::peers(db())).isEmpty());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(shownTexts("syncEmptyText").size(), 1);
    ASSERT_TRUE(button("syncPairButton"));
    EXPECT_EQ(button("syncPairButton")->text(), u"绑定一台设备"_s);
}

TEST_F(SyncSettingsPanelTest, InAGroupEachRowRemovesItsDeviceAndCancelKeepsIt)
{
    setEnglishShown(true);
    trust(u"b1b1b1b1b1b1b1b1"_s, u"Study iMac"_s, nowMs - 90'000);
    // This device has no name, so its id stands in for one in the row and in the question. Its
    // last sync was 25 hours ago, which is cut to 1d, just as 90 seconds above becomes 1m.
    trust(u"b2b2b2b2b2b2b2b2"_s, QString(), nowMs - 25 * 3'600'000);
    trust(u"b3b3b3b3b3b3b3b3"_s, u"Pixel"_s);
    openPanel();
    EXPECT_EQ(shown<QToolButton>("syncMoreButton").size(), 1);
    EXPECT_EQ(shown<QToolButton>("syncMoreButton").first()->toolTip(), u"More options"_s);
    // The rows follow the order in which the devices were trusted.
    EXPECT_EQ(shownTexts("syncRowName"), (QStringList{u"Study iMac"_s, u"b2b2b2b2b2b2b2b2"_s, u"Pixel"_s}));
    EXPECT_EQ(shownTexts("syncRowTime"),
              (QStringList{u"Last synced · 1m ago"_s, u"Last synced · 1d ago"_s, u"Never synced"_s}));
    const QList<LineGlyph *> glyphs = shown<LineGlyph>("syncDeviceGlyph");
    ASSERT_EQ(glyphs.size(), 3);
    EXPECT_EQ(glyphs.at(0)->kind(), LineGlyphKind::Laptop);
    EXPECT_EQ(glyphs.at(1)->kind(), LineGlyphKind::Phone);
    for (QPushButton *action : shown<QPushButton>("syncRowAction"))
        EXPECT_EQ(action->text(), u"Remove"_s);

    button("syncRowAction", 1)->click();
    QDialog *question = shownConfirm();
    ASSERT_TRUE(question);
    EXPECT_EQ(textOf(question, "confirmTitle"), u"Remove Device"_s);
    EXPECT_EQ(textOf(question, "confirmBody"),
              u"Remove \"b2b2b2b2b2b2b2b2\" from the sync group? Other devices in the group will stay connected.\n\n"
              "To disconnect only this device, use \"Leave Group\" below."_s);
    press(question, "confirmCancel");
    // Lets the page take in the answer, so that a removal wrongly set off by cancelling would show
    // in the checks below.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->devices().size(), 3);
    EXPECT_EQ(changes, 0);

    button("syncRowAction", 1)->click();
    // A new question is opened for each click, so the pointer from the cancelled one must not be
    // used again.
    question = shownConfirm();
    ASSERT_TRUE(question);
    press(question, "confirmAction");
    ASSERT_TRUE(QTest::qWaitFor([this] { return panel->devices().size() == 2 && !panel->isBusy(); }));
    EXPECT_EQ(shownTexts("syncRowName"), (QStringList{u"Study iMac"_s, u"Pixel"_s}));
    // Two devices are left, which is still a group, so the menu button stays.
    EXPECT_EQ(shown<QToolButton>("syncMoreButton").size(), 1);
    EXPECT_EQ(changes, 1);
    setEnglishShown(false);
}

TEST_F(SyncSettingsPanelTest, LeavingTheGroupTellsEveryDeviceAndForgetsThem)
{
    trust(u"c1c1c1c1c1c1c1c1"_s, u"Laptop"_s);
    trust(u"c2c2c2c2c2c2c2c2"_s, u"Phone"_s);
    openPanel();
    // The task runs at once up to its question and then pauses. It is kept and awaited only after
    // the button is pressed, since waiting here would block with nobody to answer.
    QCoro::Task<> leaving = panel->leaveGroup();
    QDialog *question = shownConfirm();
    ASSERT_TRUE(question);
    EXPECT_EQ(textOf(question, "confirmTitle"), u"退出同步组"_s);
    EXPECT_EQ(textOf(question, "confirmBody"), u"本机将退出当前同步设备组，组内其它设备之间的绑定与同步不受影响。"_s);
    EXPECT_EQ(question->findChild<QPushButton *>(u"confirmAction"_s)->text(), u"退出"_s);
    press(question, "confirmAction");
    TestCoro::wait(std::move(leaving));

    ASSERT_TRUE(engine);
    QStringList told;
    for (const FakeEngine::Call &call : engine->leaves)
        told << call.device;
    // Sorted because the order in which the devices are told does not matter here.
    told.sort();
    EXPECT_EQ(told, (QStringList{u"c1c1c1c1c1c1c1c1"_s, u"c2c2c2c2c2c2c2c2"_s}));
    EXPECT_TRUE(panel->devices().isEmpty());
    EXPECT_FALSE(panel->isBusy());
    EXPECT_EQ(changes, 1);
}

TEST_F(SyncSettingsPanelTest, SyncNowShowsItsStepsThenTheVerdictAndIsOffWhileBusy)
{
    trust(u"d1d1d1d1d1d1d1d1"_s, u"Laptop"_s);
    openPanel();
    // The engine has to exist before its gate can be closed, so the service is brought up ahead of
    // the click.
    TestCoro::wait(service->ensureUp());
    ASSERT_TRUE(engine);
    // With the gate closed the exchange hangs halfway, which keeps the page busy for as long as
    // the checks need.
    engine->exchanges.close();

    button("syncNowButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return engine->syncs.size() == 1; }));
    EXPECT_TRUE(panel->isBusy());
    EXPECT_EQ(panel->statusText(), u"和 Laptop 对齐…"_s);
    EXPECT_EQ(shownTexts("syncStatus"), QStringList{u"和 Laptop 对齐…"_s});
    // The actions are switched off together, so that none can be started while the sync is
    // running.
    EXPECT_FALSE(button("syncNowButton")->isEnabled());
    EXPECT_FALSE(button("syncAddButton")->isEnabled());
    EXPECT_FALSE(button("syncRowAction")->isEnabled());
    EXPECT_EQ(shown<QWidget>("syncNowSpinner").size(), 1);

    engine->exchanges.open();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !panel->isBusy(); }));
    EXPECT_EQ(panel->statusText(), u"已经一致"_s);
    EXPECT_TRUE(button("syncNowButton")->isEnabled());
    // The callback runs after a sync too, even when both sides turn out to agree already.
    EXPECT_EQ(changes, 1);
}

TEST_F(SyncSettingsPanelTest, ADevicePairedElsewhereAppearsWithoutAnAction)
{
    openPanel();
    EXPECT_EQ(shownTexts("syncEmptyText").size(), 1);
    // This writes straight to the store, behind the page's back. The page reloads when the
    // revision below takes a new value, with no click needed.
    trust(u"e1e1e1e1e1e1e1e1"_s, u"New phone"_s);
    service->peersRevision.setValue(service->peersRevision.value() + 1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return panel->devices().size() == 1; }));
    EXPECT_EQ(shownTexts("syncRowName"), QStringList{u"New phone"_s});
    EXPECT_EQ(shownTexts("syncEmptyText").size(), 0);
}
