// The walk through the shell: the sidebar's rows, the settings dialog and
// its pages, the theme switch, the sidebar hidden and shown, the agent hint.
#include "tools/walkthrough/new_user_walk.h"

#include "app/ui/settings/ai_settings_panel.h"
#include "app/ui/sync/clip_settings_panel.h"
#include "app/ui/shell/desktop_home.h"
#include "app/ui/settings/desktop_settings_dialog.h"
#include "app/ui/home/home_lists.h"
#include "app/ui/memory/memory_scene_nav_row.h"
#include "app/ui/memory/memory_scene_view.h"
#include "app/ui/shell/note_list_view.h"
#include "app/ui/settings/rules_settings_panel.h"
#include "app/ui/settings/settings_general_tab.h"
#include "app/ui/shell/sidebar_toggle_button.h"
#include "app/ui/memory/memory_scene_dialog.h"
#include "app/ui/sync/pair_dialog.h"
#include "app/ui/sync/sync_settings_panel.h"
#include "app/ui/settings/trash_page.h"
#include "tools/walkthrough/ui_probe.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace UiProbe;

// The check common to the settings pages lives here: the dialog exists, has a page, and the page
// is visible. Just then is isPage asked, so the callers' tests get a page that is not null. The
// widget is looked up by the caller before the call, so it has to exist by then.
Step NewUserWalk::settingsStep(QString name, QString control, QWidget *widget, const QString &page,
                               std::function<bool(QWidget *)> isPage)
{
    return press(std::move(name), std::move(control), widget, QStringLiteral("the settings page ") + page,
                 [isPage] {
                     // The dialog is fetched at each check, because it may not exist yet when the
                     // step is built: the press itself can be what opens it.
                     DesktopSettingsDialog *dialog = settingsDialog();
                     return dialog && dialog->page() && dialog->page()->isVisible() && isPage(dialog->page());
                 });
}

// With no dialog open this does nothing, so callers run it after a step without asking whether the
// step succeeded.
QCoro::Task<> NewUserWalk::closeSettings()
{
    if (DesktopSettingsDialog *dialog = settingsDialog()) {
        click(dialog->closeButton());
        const std::function<bool()> closed = [] { return !settingsDialog(); };
        co_await waitFor(closed);
        co_await settle();
    }
}

// The rows are visited from the kinds through the memory scenes to the sync row and the agent
// hint. A failed step here mostly does not end the walk, since the rows do not depend on one
// another; the parts inside a dialog run just if it opened.
QCoro::Task<> NewUserWalk::sidebarRows()
{
    // The filter of the list is tested, not its rows, so the step passes with an empty list too.
    const Step shining = press(QStringLiteral("nav-shining"), QStringLiteral("the sidebar's Shining row"),
                               named("nav_memo"), QStringLiteral("the memos"),
                               [this] { return lists().kindFilter() == NoteKind::Memo; });
    co_await perform(shining);
    const Step articles = press(QStringLiteral("nav-articles-again"), QStringLiteral("the sidebar's Articles row"),
                                named("nav_doc"), QStringLiteral("the documents without a Space"),
                                [this] { return lists().kindFilter() == NoteKind::Doc; });
    co_await perform(articles);

    const QString sceneName = QStringLiteral("Cooking");
    const Step sceneDialog = press(QStringLiteral("memory-scene-dialog"),
                                   QStringLiteral("the Memory section's + button"), named("memoryAdd"),
                                   QStringLiteral("the memory scene dialog"),
                                   [] { return visible<MemorySceneDialog>() != nullptr; });
    if (co_await perform(sceneDialog)) {
        QPointer<MemorySceneDialog> dialog = visible<MemorySceneDialog>();
        type(dialog->nameField(), sceneName);
        // The wait makes sure the name is in the field before Create is pressed; otherwise the
        // scene could be created without it, and the later steps find the scene by this name.
        const std::function<bool()> typed = [dialog, sceneName] {
            return dialog && dialog->nameField()->text() == sceneName;
        };
        co_await waitFor(typed);
        const Step create = press(QStringLiteral("memory-scene-created"),
                                  QStringLiteral("the scene dialog's Create button"),
                                  dialog ? dialog->submitButton() : nullptr,
                                  QStringLiteral("the new scene in the sidebar"),
                                  [sceneName] { return sceneRow(sceneName) != nullptr; });
        // The result is not used: if no scene was created, its row is missing and the next step
        // has nothing to press.
        co_await perform(create);
    }
    // The row is looked up after the create step has run, as it does not exist before that.
    const Step scenePage = press(QStringLiteral("memory-scene-page"), QStringLiteral("the new scene's row"),
                                 sceneRow(sceneName), QStringLiteral("the scene's page"),
                                 [] { return visible<MemorySceneView>() != nullptr; });
    co_await perform(scenePage);
    co_await typingFromScene(sceneName);
    co_await sceneDialogs(sceneName);
    // Two conditions are needed, because leaving a scene means both that no scene is active any
    // more and that the note list has taken the place of its page.
    const Step back = press(QStringLiteral("nav-all-again"), QStringLiteral("the sidebar's All row"),
                            named("nav_all"), QStringLiteral("the note list"), [this] {
                                return !lists().activeMemorySceneUuid() && visible<NoteListView>();
                            });
    co_await perform(back);

    // The row also carries the ⋮ button that a later step presses, so the click goes near the left
    // edge at half height, away from that button. In a row 40 high it lands at 24, 20.
    const Step sync = press(QStringLiteral("sync-row"), QStringLiteral("the sync row"), named("syncRow"),
                            QStringLiteral("the pairing dialog (no device is trusted yet)"),
                            [] { return visible<PairDialog>() != nullptr; },
                            [](QWidget *row) { click(row, Qt::LeftButton, QPoint(24, row->height() / 2)); });
    if (co_await perform(sync)) {
        // This runs while the pairing dialog is open, as the manual address is part of it, and it
        // leaves the dialog for the lines below to close.
        co_await pairManually();
        if (auto *close = visible<QAbstractButton>(QStringLiteral("pairClose")))
            click(close);
        // The next step presses a button in the sidebar again, so the dialog has to be gone by
        // then.
        const std::function<bool()> closed = [] { return !visible<PairDialog>(); };
        co_await waitFor(closed);
    }
    const Step syncMenu = settingsStep(QStringLiteral("sync-menu"), QStringLiteral("the sync row's ⋮ button"),
                                       named("syncMenu"), QStringLiteral("Sync & Devices"), [](QWidget *page) {
                                           return qobject_cast<SyncSettingsPanel *>(page) != nullptr;
                                       });
    co_await perform(syncMenu);
    co_await closeSettings();
    // The panel's type is not enough here, since one panel serves several tabs of Agent & MCP. The
    // Connect button has to lead to the MCP tab, so the tab is tested as well.
    const Step connect = settingsStep(
        QStringLiteral("agent-hint-connect"), QStringLiteral("the agent hint's Connect button"),
        named("agentHintConnect"), QStringLiteral("the MCP page of Agent & MCP"), [](QWidget *page) {
            auto *rules = qobject_cast<RulesSettingsPanel *>(page);
            return rules && rules->tab() == AgentPanelTab::Mcp;
        });
    co_await perform(connect);
    co_await closeSettings();
}

// The walk changes the theme and the language once each and puts both back before it visits the
// other pages, so that all later pictures match the run's own theme and language.
QCoro::Task<> NewUserWalk::settings()
{
    const Step general =
        settingsStep(QStringLiteral("settings-general"), QStringLiteral("the sidebar's Settings row"),
                     named("settingsRow"), QStringLiteral("General"),
                     [](QWidget *page) { return qobject_cast<SettingsGeneralTab *>(page) != nullptr; });
    if (!co_await perform(general))
        co_return;
    // Theme tiles: dark, light, system; language tiles: system, Chinese, English.
    const int ownTheme = m_theme == ThemeMode::Dark ? 0 : 1;
    // The other choice follows by subtraction. The themes are tiles 0 and 1, so the other is 1
    // minus the own. The languages are tiles 1 and 2, so the other is 3 minus the own: Chinese 1
    // gives 2, English 2 gives 1. The tiles for system are not pressed, as their effect depends on
    // the machine.
    const int ownLanguage = m_language == AppLanguage::Zh ? 1 : 2;
    // General builds its tiles anew on a theme or language change: each is
    // looked up when it is pressed, never kept across a change.
    const Step theme = pressFound(
        QStringLiteral("settings-theme"), QStringLiteral("the other theme's tile"),
        [ownTheme] { return tile("ThemeTile", 1 - ownTheme); }, QStringLiteral("the other theme"),
        [this] { return AppTheme::instance().value() != m_theme; });
    const std::function<void(QWidget *)> clicked = [](QWidget *control) { click(control); };
    // The way back is needed just if the theme did change; otherwise it is still the run's own.
    if (co_await perform(theme)) {
        // pressUntil gets a function instead of a widget, so the tile is found anew for each
        // press. A pointer taken before the change would refer to a tile that has since been
        // replaced.
        const std::function<QWidget *()> own = [ownTheme] { return tile("ThemeTile", ownTheme); };
        const std::function<bool()> back = [this] { return AppTheme::instance().value() == m_theme; };
        // A return that does not work is reported under the same step name, because the pages
        // after it would be shown in the wrong theme.
        if (!co_await pressUntil(own, back, clicked))
            fail(QStringLiteral("settings-theme"), QStringLiteral("the own theme's tile did not bring the theme back"));
    }
    // The step passes when the app's language differs from the run's own, whichever tile brought
    // that about.
    const Step language = pressFound(
        QStringLiteral("settings-language"), QStringLiteral("the other language's tile"),
        [ownLanguage] { return tile("LanguageTile", 3 - ownLanguage); }, QStringLiteral("the other language"),
        [this] { return AppLocale::instance().value() != m_language; });
    if (co_await perform(language)) {
        const std::function<QWidget *()> own = [ownLanguage] { return tile("LanguageTile", ownLanguage); };
        const std::function<bool()> back = [this] { return AppLocale::instance().value() == m_language; };
        if (!co_await pressUntil(own, back, clicked))
            fail(QStringLiteral("settings-language"),
                 QStringLiteral("the own language's tile did not bring the language back"));
    }
    co_await settle();

    // Each tab is paired with a test of the page it must show, so an entry that opened a different
    // page would fail. General is left out, having been opened at the start.
    const QList<std::pair<DesktopSettingsTab, std::function<bool(QWidget *)>>> pages{
        {DesktopSettingsTab::Ai, [](QWidget *p) { return qobject_cast<AiSettingsPanel *>(p) != nullptr; }},
        {DesktopSettingsTab::Agent, [](QWidget *p) { return qobject_cast<RulesSettingsPanel *>(p) != nullptr; }},
        {DesktopSettingsTab::Clipper, [](QWidget *p) { return qobject_cast<ClipSettingsPanel *>(p) != nullptr; }},
        {DesktopSettingsTab::Sync, [](QWidget *p) { return qobject_cast<SyncSettingsPanel *>(p) != nullptr; }},
        {DesktopSettingsTab::Trash,
         [](QWidget *p) {
             // The trash has more than one screen, and the step accepts just the one with the
             // lists.
             auto *trash = qobject_cast<TrashPage *>(p);
             return trash && trash->state().screen() == TrashPageState::Screen::Lists;
         }},
    };
    // The names belong to the pages by position, so both lists must have the same order and
    // length. The loop counts over the pages, and a page added without a name would make it read
    // past the end of this list.
    const QStringList names{QStringLiteral("settings-ai"), QStringLiteral("settings-agent"),
                            QStringLiteral("settings-web-clipper"), QStringLiteral("settings-sync"),
                            QStringLiteral("settings-trash")};
    for (int i = 0; i < pages.size(); ++i) {
        // The label is asked for after the language has been put back, so it is in the run's own
        // language.
        const QString label = DesktopSettingsDialog::tabLabel(pages.at(i).first);
        const Step page = settingsStep(names.at(i), QStringLiteral("the settings entry ") + label,
                                       railItem(pages.at(i).first), label, pages.at(i).second);
        co_await perform(page);
    }
    co_await closeSettings();
}

// This closes the agent hint at its end, so it has to come after sidebarRows, which still presses
// the hint's Connect button.
QCoro::Task<> NewUserWalk::shellSwitches()
{
    const Step theme = press(QStringLiteral("theme-switch"), QStringLiteral("the sidebar's theme switch"),
                             named("themeSwitch"), QStringLiteral("the other theme"),
                             [this] { return AppTheme::instance().value() != m_theme; });
    if (co_await perform(theme)) {
        // The switch is looked up by name for each press, so the return does not rely on the
        // widget from before the theme changed.
        const std::function<QWidget *()> themeSwitch = [] { return named("themeSwitch"); };
        const std::function<bool()> back = [this] { return AppTheme::instance().value() == m_theme; };
        const std::function<void(QWidget *)> clicked = [](QWidget *control) { click(control); };
        if (!co_await pressUntil(themeSwitch, back, clicked))
            fail(QStringLiteral("theme-switch"), QStringLiteral("the theme switch did not bring the theme back"));
    }
    // The stored mode and the window are both tested: the sidebar must be marked as hidden and
    // also be gone from view.
    const Step hide = press(QStringLiteral("sidebar-hidden"), QStringLiteral("the sidebar's hide button"),
                            named("sidebarToggle"), QStringLiteral("the list without the sidebar"),
                            [this] { return m_home->state().modes().sidebarHidden() && !named("Sidebar"); });
    // If the sidebar did not hide, there is nothing to bring back, and the walk leaves, passing
    // over the hint as well.
    if (!co_await perform(hide))
        co_return;
    // The list's button is looked up after the sidebar has been hidden, because that is the state
    // in which the list offers it.
    const Step show = press(QStringLiteral("sidebar-shown"), QStringLiteral("the list's show-sidebar button"),
                            listSidebarToggle(), QStringLiteral("the sidebar again"),
                            [this] { return !m_home->state().modes().sidebarHidden() && named("Sidebar"); });
    co_await perform(show);
    // The hint is part of the sidebar, so it can be closed just once the sidebar is back. If the
    // step above failed, the close button may not be found.
    const Step hint = press(QStringLiteral("agent-hint-hidden"), QStringLiteral("the agent hint's close button"),
                            named("agentHintClose"), QStringLiteral("the sidebar without the hint"),
                            [] { return !named("agentHint"); });
    co_await perform(hint);
}
