/*
 * Opens the desktop settings dialog and checks its size, its pages, the loading of the agent rules
 * and the ways it closes. Most tests go through open(), which passes in the fixture's database and
 * a rules loader that RulesGate holds back, so a test decides when loading ends and can look at
 * the dialog before and after. Pages are recognised by their type through pageAs(), tiles by their
 * object name. Tests that need a parent window or other callbacks build the dialog themselves.
 */
#include "tests/support/qt_printers.h"
#include "app/ui/settings/ai_settings_panel.h"
#include "app/ui/sync/clip_settings_panel.h"
#include "app/ui/settings/desktop_settings_dialog.h"
#include "app/ui/settings/rules_settings_panel.h"
#include "app/ui/settings/settings_general_tab.h"
#include "app/ui/widgets/progress_ring.h"
#include "app/ui/sync/sync_settings_panel.h"
#include "app/ui/settings/trash_page.h"
#include "tests/ui/home_fixture.h"
#include "tools/walkthrough/drawn_text.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <qcoro/qcorosignal.h>

namespace {

// Holds the rules loader until released.
class RulesGate {
public:
    // The call is counted before the wait, so calls tells how many loads have begun, not how many
    // have ended. fail and text are read after the release, so a test may set them up to that
    // moment.
    std::function<QCoro::Task<QString>()> loader()
    {
        return [this]() -> QCoro::Task<QString> {
            ++calls;
            co_await qCoro(&m_release, &ValueNotifierBase::changed);
            if (fail)
                throw std::runtime_error("the store is locked");
            co_return QString(text);
        };
    }
    // Wakes only loads that are waiting now. A release is not remembered: a load begun later needs
    // its own.
    void release() { m_release.notifyListeners(); }

    int calls = 0;
    bool fail = false;
    QString text = QStringLiteral("# Agent Rules\n\n- be brief\n");

private:
    ValueNotifierBase m_release;
};

// Tracks one dialog at a time. A test that opens a second one deletes the first, since open()
// overwrites the pointer.
class DesktopSettingsTest : public HomeFixture {
protected:
    void TearDown() override
    {
        // The dialog uses the database and calls back into this fixture, so it goes before the
        // base class cleans up. If it is already gone, the QPointer is null and the delete does
        // nothing.
        delete dialog.data();
        QCoreApplication::processEvents();
        HomeFixture::TearDown();
    }

    DesktopSettingsDialog &open(DesktopSettingsTab tab, AgentPanelTab agentTab = AgentPanelTab::Rules)
    {
        DesktopSettingsInputs inputs;
        inputs.db = &db();
        inputs.initialTab = tab;
        inputs.initialAgentTab = agentTab;
        inputs.loadRules = gate.loader();
        inputs.trashChanged = [this] { ++trashChanges; };
        dialog = new DesktopSettingsDialog(std::move(inputs));
        dialog->show();
        return *dialog;
    }

    // Inputs without a rules loader, for tests that stay away from the Agent tab.
    DesktopSettingsInputs plainInputs()
    {
        DesktopSettingsInputs inputs;
        inputs.db = &db();
        return inputs;
    }

    template <class T>
    T *pageAs() const
    {
        // Null when the current page is of another type. The page changes with the tab and when
        // loading ends, so ask again and do not keep the pointer.
        return dynamic_cast<T *>(dialog->page());
    }

    QList<QWidget *> tiles(const char *name) const
    {
        // Tests pick tiles by index, so they rely on the order in which the dialog creates them.
        return dialog->findChildren<QWidget *>(QString::fromLatin1(name));
    }

    QString selectedTile(const char *name) const
    {
        // Gives the name of the first tile marked as selected, or an empty string if none is.
        for (QWidget *tile : tiles(name)) {
            if (tile->property("selected").toBool())
                return tile->accessibleName();
        }
        return {};
    }

    RulesGate gate;
    QPointer<DesktopSettingsDialog> dialog;
    int trashChanges = 0;
};

TEST_F(DesktopSettingsTest, SizeFollowsTheWindowWithinItsBounds)
{
    struct Case {
        QSize view;
        QSize dialog;
    };
    // The sizes fit a margin of 56 in width and 64 in height, held within 620 to 920 and 460 to
    // 650. For 940x600 this gives 884x536; for 1000x700 the width 944 is cut to 920; for 600x500
    // both 544 and 436 are raised to the minimum, so the dialog is then wider than the window.
    const Case cases[] = {
        {{1180, 780}, {920, 650}}, {{940, 600}, {884, 536}}, {{1000, 700}, {920, 636}},
        {{600, 500}, {620, 460}},  {{600, 480}, {620, 460}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DesktopSettingsState::dialogSize(c.view), c.dialog) << c.view.width() << "x" << c.view.height();

    QWidget window;
    window.resize(1000, 700);
    window.show();
    // The window is the parent and deletes the dialog at the end of the test.
    auto *settings = new DesktopSettingsDialog(plainInputs(), &window);
    settings->show();
    EXPECT_EQ(settings->size(), QSize(920, 636));
    window.resize(940, 600);
    // The dialog may follow the resize through the event loop, so events are run before it is
    // measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(settings->size(), QSize(884, 536));
    // The close button keeps to the top right corner.
    EXPECT_EQ(settings->closeButton()->geometry(), QRect(884 - 14 - 28, 15, 28, 28));
}

TEST_F(DesktopSettingsTest, EveryTabShowsItsPage)
{
    DesktopSettingsDialog &settings = open(DesktopSettingsTab::General);
    EXPECT_TRUE(pageAs<SettingsGeneralTab>());
    const std::function<bool()> pages[] = {
        [this] { return pageAs<SettingsGeneralTab>() != nullptr; },
        [this] { return pageAs<AiSettingsPanel>() != nullptr; },
        [this] { return pageAs<ProgressRing>() != nullptr; }, // rules not loaded yet
        [this] { return pageAs<ClipSettingsPanel>() != nullptr; },
        [this] { return pageAs<SyncSettingsPanel>() != nullptr; },
        [this] { return pageAs<TrashPage>() != nullptr; },
    };
    // Runs in step with pages: entry i of one belongs to entry i of the other.
    const DesktopSettingsTab order[] = {DesktopSettingsTab::General, DesktopSettingsTab::Ai,
                                        DesktopSettingsTab::Agent,   DesktopSettingsTab::Clipper,
                                        DesktopSettingsTab::Sync,    DesktopSettingsTab::Trash};
    for (int i = 0; i < 6; ++i) {
        settings.selectTab(order[i]);
        EXPECT_EQ(settings.state().tab(), order[i]);
        EXPECT_TRUE(pages[i]()) << "tab " << i;
        // No page is blank: each one says something.
        if (order[i] != DesktopSettingsTab::Agent) {
            const QList<QLabel *> labels = settings.page()->findChildren<QLabel *>();
            EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel *l) { return !l->text().isEmpty(); }))
                << "tab " << i;
        }
    }
}

// Every tab, in both languages: each character has a glyph in the font it is
// drawn in and no "&" of a label turns into a shortcut mark.
TEST_F(DesktopSettingsTest, EveryTabDrawsItsTextsInBothLanguages)
{
    for (const AppLanguage language : {AppLanguage::Zh, AppLanguage::En}) {
        SCOPED_TRACE(int(language));
        AppLocale::instance().setValue(language);
        AppLocale::instance().syncWithPlatform();
        // A new dialog for each language, so its texts are built in that language from the start.
        DesktopSettingsDialog &settings = open(DesktopSettingsTab::General);
        for (const DesktopSettingsTab tab : {DesktopSettingsTab::General, DesktopSettingsTab::Ai,
                                             DesktopSettingsTab::Agent, DesktopSettingsTab::Clipper,
                                             DesktopSettingsTab::Sync, DesktopSettingsTab::Trash}) {
            SCOPED_TRACE(int(tab));
            settings.selectTab(tab);
            QCoreApplication::processEvents();
            EXPECT_EQ(DrawnText::missingGlyphs(&settings), QStringList());
            EXPECT_EQ(DrawnText::shortcutMarks(&settings), QStringList());
        }
        // Must happen before the next round, where open() overwrites the pointer.
        delete dialog.data();
        QCoreApplication::processEvents();
    }
    // The language is shared by the whole process, and other tests compare Chinese texts.
    AppLocale::instance().setValue(AppLanguage::Zh);
    AppLocale::instance().syncWithPlatform();
}

TEST_F(DesktopSettingsTest, RulesLoadOncePerOpeningAndOnlyForTheAgentTab)
{
    DesktopSettingsDialog &settings = open(DesktopSettingsTab::General);
    EXPECT_EQ(gate.calls, 0);
    settings.selectTab(DesktopSettingsTab::Agent);
    EXPECT_EQ(gate.calls, 1);
    EXPECT_TRUE(pageAs<ProgressRing>());
    settings.selectTab(DesktopSettingsTab::General);
    settings.selectTab(DesktopSettingsTab::Agent); // back while loading
    // Leaving the tab does not drop the pending load, and coming back joins it instead of starting
    // another.
    EXPECT_EQ(gate.calls, 1);

    gate.release();
    // The page is exchanged once the waiting coroutine has gone on, which may take a turn of the
    // event loop; QTRY_VERIFY keeps events running until then.
    QTRY_VERIFY(pageAs<RulesSettingsPanel>());
    EXPECT_EQ(pageAs<RulesSettingsPanel>()->rulesText(), gate.text);
    settings.selectTab(DesktopSettingsTab::Trash);
    settings.selectTab(DesktopSettingsTab::Agent);
    EXPECT_TRUE(pageAs<RulesSettingsPanel>());
    // The loaded text is kept for the life of the dialog, so a visit to another tab costs no new
    // load.
    EXPECT_EQ(gate.calls, 1);
}

TEST_F(DesktopSettingsTest, OpeningOnTheMcpSubTabShowsTheRingThenThePanel)
{
    open(DesktopSettingsTab::Agent, AgentPanelTab::Mcp);
    EXPECT_EQ(gate.calls, 1);
    EXPECT_TRUE(pageAs<ProgressRing>());
    gate.release();
    QTRY_VERIFY(pageAs<RulesSettingsPanel>());
    // The wanted sub-tab has to survive the loading phase, as the panel that shows it does not
    // exist yet when the dialog opens.
    EXPECT_EQ(pageAs<RulesSettingsPanel>()->tab(), AgentPanelTab::Mcp);
}

TEST_F(DesktopSettingsTest, AFailedLoadOpensThePanelOnEmptyRules)
{
    // Makes the loader throw after the release. The exception must end in an empty panel, not in a
    // ring that stays, and the load is not tried again.
    gate.fail = true;
    open(DesktopSettingsTab::Agent);
    gate.release();
    QTRY_VERIFY(pageAs<RulesSettingsPanel>());
    EXPECT_EQ(pageAs<RulesSettingsPanel>()->rulesText(), QString());
    EXPECT_EQ(gate.calls, 1);
}

TEST_F(DesktopSettingsTest, ClosingWhileLoadingLeavesNothingAndTheNextOpeningLoadsAgain)
{
    open(DesktopSettingsTab::Agent);
    delete dialog.data();
    gate.release(); // the answer finds no dialog
    QCoreApplication::processEvents();
    open(DesktopSettingsTab::Agent);
    // One load for each of the two dialogs: the second does not take over what the first had asked
    // for.
    EXPECT_EQ(gate.calls, 2);
    // The earlier release came before this load began, so it needs another.
    gate.release();
    QTRY_VERIFY(pageAs<RulesSettingsPanel>());
}

TEST_F(DesktopSettingsTest, ThemeAndLanguageTilesApplyAndHighlightTheChoice)
{
    // With the appearance set to dark, choosing the system theme below must leave the brightness
    // dark.
    appearance.value = Brightness::Dark;
    open(DesktopSettingsTab::General);
    EXPECT_EQ(tiles("ThemeTile").size(), 3);
    EXPECT_EQ(selectedTile("ThemeTile"), QStringLiteral("深色"));
    EXPECT_EQ(selectedTile("LanguageTile"), QStringLiteral("简体中文"));

    // The third tile is the one for following the system.
    QTest::mouseClick(tiles("ThemeTile").at(2), Qt::LeftButton);
    EXPECT_EQ(AppTheme::instance().value(), ThemeMode::System);
    EXPECT_EQ(Pal::brightness(), Brightness::Dark);
    // The highlight may change only after some events, so it is polled, while the stored choice is
    // compared directly.
    QTRY_COMPARE(selectedTile("ThemeTile"), QStringLiteral("跟随系统"));
    EXPECT_EQ(prefs.values.value(QStringLiteral("app_theme_mode")), QStringLiteral("system"));

    QTest::mouseClick(tiles("LanguageTile").at(2), Qt::LeftButton);
    EXPECT_EQ(prefs.values.value(QStringLiteral("app_language")), QStringLiteral("en"));
    QTRY_COMPARE(selectedTile("LanguageTile"), QStringLiteral("English"));
    // The dialog stays open while the language changes, so the lists below show that existing
    // texts are replaced. They are compared in the order in which the labels are found.
    QStringList actions;
    for (QLabel *label : dialog->findChildren<QLabel *>(QStringLiteral("ShortcutAction")))
        actions << label->text();
    EXPECT_EQ(actions, (QStringList{QStringLiteral("Open Settings"), QStringLiteral("New Note / Article"),
                                    QStringLiteral("Search"), QStringLiteral("Toggle Sidebar"),
                                    QStringLiteral("Toggle Fullscreen")}));
    QStringList keys;
    for (QLabel *label : dialog->findChildren<QLabel *>(QStringLiteral("ShortcutKeys")))
        keys << label->text();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("Ctrl+,"), QStringLiteral("Ctrl+N"), QStringLiteral("Ctrl+F"),
                                 QStringLiteral("Ctrl+\\"), QStringLiteral("Ctrl+Shift+F")}));
    QStringList rail;
    for (QWidget *item : dialog->findChildren<QWidget *>(QStringLiteral("SettingsRailItem")))
        rail << item->accessibleName();
    EXPECT_EQ(rail,
              (QStringList{QStringLiteral("General"), QStringLiteral("AI Settings"), QStringLiteral("Agent & MCP"),
                           QStringLiteral("Web Clipper"), QStringLiteral("Sync & Devices"), QStringLiteral("Trash")}));
    EXPECT_EQ(dialog->closeButton()->toolTip(), QStringLiteral("Close (Esc)"));
}

TEST_F(DesktopSettingsTest, EditRulesClosesTheDialogFirst)
{
    // Starts as true so that the test also fails if the callback is never called.
    bool dialogOpenWhenCalled = true;
    DesktopSettingsInputs inputs;
    inputs.db = &db();
    inputs.initialTab = DesktopSettingsTab::Agent;
    // Answers without waiting, as this test has no interest in the loading phase.
    inputs.loadRules = []() -> QCoro::Task<QString> { co_return QStringLiteral("# Rules"); };
    // The dialog may be hidden or already deleted by now; the QPointer covers the second case.
    inputs.editRules = [this, &dialogOpenWhenCalled] { dialogOpenWhenCalled = dialog && dialog->isVisible(); };
    dialog = new DesktopSettingsDialog(std::move(inputs));
    dialog->show();
    QTRY_VERIFY(pageAs<RulesSettingsPanel>());
    dialog->findChild<QPushButton *>(QStringLiteral("EditRules"))->click();
    EXPECT_FALSE(dialogOpenWhenCalled);
}

TEST_F(DesktopSettingsTest, TheCloseButtonEndsTheDialog)
{
    QWidget window;
    window.resize(1180, 780);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    bool closed = false;
    // A coroutine lambda reaches its captures through the lambda object, so it is kept in a named
    // variable that outlives the coroutine.
    const auto show = [&]() -> QCoro::Task<> {
        co_await showDesktopSettingsDialog(&window, plainInputs());
        closed = true;
    };
    // Runs up to its first wait, by which time the dialog exists as a child of the window and can
    // be found. The task is kept while the dialog is open.
    QCoro::Task<> showing = show();
    auto *settings = window.findChild<DesktopSettingsDialog *>();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->size(), QSize(920, 650));
    settings->closeButton()->click();
    // closed turns true only when the awaited call returns, so this shows that the caller is
    // resumed and not just that the dialog disappears.
    QTRY_VERIFY(closed);
}

} // namespace
