#pragma once

#include "app/ui/home/desktop_home_state.h"
#include "app/ui/settings/desktop_settings_tab.h"
#include "app/ui/shell/new_note_actions.h"
#include "app/ui/theme/rebuildable.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>

class HomeToast;
class MemorySceneView;
class MemoryScenesActions;
class ModelBanner;
struct MemorySceneViewInputs;
struct MemoryScene;
class OneShotTimer;
class QBoxLayout;
class QShortcut;
class SpacesActions;
struct PairRequest;

// The home screen of the single window: the model banner on top; below it
// the sidebar, the note list and the editor pane side by side, divided by
// 1 px rules (a memory scene's page takes the place of the list and the
// editor while a scene is chosen; fullscreen shows the editor alone).
//
// It owns the home state and wires it to the world: the sync service's
// notifiers and approval callbacks, the application's return to the
// foreground, a 30 s refresh of the relative sync time, the keyboard
// shortcuts and the toast. At creation it reconciles and loads the lists,
// reads the model status and evaluates the agent hint, without waiting.
class DesktopHome : public QWidget, public Rebuildable {
    Q_OBJECT
public:
    // db defaults to NotesDb::instance(); newNoteHooks replace the note
    // list's creating dialogs (tests), the real ones where left empty.
    explicit DesktopHome(QWidget *parent = nullptr, NotesDb *db = nullptr, NewNoteActions::Hooks newNoteHooks = {});
    ~DesktopHome() override;

    DesktopHomeState &state() { return *m_state; }
    HomeToast &toast() { return *m_toast; }

    // The web clipper's request for the clip token: false while the screen is
    // not shown or once it is gone, else the user's answer in the approval
    // dialog.
    QCoro::Task<bool> handleClipAuth(QString origin);
    // Another device asks to pair: false while the screen is not shown or
    // once it is gone, else the user's answer in the confirmation dialog.
    QCoro::Task<bool> handlePairRequest(PairRequest request);
    // Opens the settings dialog on tab (the agent page on agentTab) and,
    // once it has closed, evaluates the agent hint again.
    QCoro::Task<> openSettings(DesktopSettingsTab tab, AgentPanelTab agentTab);

    // The panes as placed now (tests, and the panes' own wiring).
    QWidget *sidebarPane() const { return m_sidebar; }
    QWidget *noteListPane() const { return m_listPane; }
    QWidget *editorPane() const { return m_editorPane; }
    QWidget *memoryScenePane() const;
    MemorySceneView *memorySceneView() const { return m_sceneView; }
    // The memory section's actions and the scene page's scene actions.
    MemoryScenesActions &memoryScenes() const { return *m_memory; }
    ModelBanner *modelBanner() const { return m_banner; }
    // The Spaces actions of the sidebar and the note list's Space menu.
    SpacesActions &spaces() const { return *m_spaces; }

    void rebuild() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildLayout(NewNoteActions::Hooks newNoteHooks);
    void installShortcuts();
    void wireSyncService();
    void unwireSyncService();
    void startSyncTimeRefresh();
    void start();

    // What the scene page is given for scene.
    MemorySceneViewInputs sceneInputs(const MemoryScene &scene);
    // Shows and hides the panes for the current state.
    void applyState();
    // A modal question is on screen: shortcuts stay quiet.
    bool modalOpen() const;

    // Shortcut actions.
    // A memo, or a document when forced or a Space is selected.
    void newNote(bool forceDoc);
    void focusSearch();
    // The sync row's manual sync.
    QCoro::Task<> syncNow();

    std::unique_ptr<DesktopHomeState> m_state;
    bool m_wasPaused = false;
    bool m_focusedOnce = false;

    ModelBanner *m_banner = nullptr;
    QWidget *m_sidebar = nullptr;
    QWidget *m_sidebarLine = nullptr;
    QWidget *m_listPane = nullptr;
    QWidget *m_listLine = nullptr;
    QWidget *m_editorPane = nullptr;
    MemorySceneView *m_sceneView = nullptr;
    MemoryScenesActions *m_memory = nullptr;
    HomeToast *m_toast = nullptr;
    SpacesActions *m_spaces = nullptr;
    QShortcut *m_escape = nullptr;

    std::unique_ptr<OneShotTimer> m_syncTimeTimer;
    QList<QMetaObject::Connection> m_syncConnections;
};
