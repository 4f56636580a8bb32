/*
 * Joins the sidebar, list, editor and memory scene pane around one DesktopHomeState. The panes and
 * shortcuts change that state, and its changed signal leads to applyState(), which alone decides
 * what is visible. Sync events and requests come in from process-wide services, so they are wired
 * on construction and unwired on destruction. Dialogs and syncs run as coroutines that can outlast
 * the window; they and their callbacks look the home up again through a guard before using it.
 */
#include "app/ui/shell/desktop_home.h"

#include "app/common/clock.h"
#include "app/common/log_categories.h"
#include "app/data/sync/kept_copies.h"
#include "app/sync/sync_service.h"
#include "app/ui/sync/clip_approval_dialog.h"
#include "app/ui/settings/desktop_settings_dialog.h"
#include "app/ui/home/note_list_actions.h"
#include "app/ui/sync/pair_confirm_dialog.h"
#include "app/ui/sync/pair_dialog.h"
#include "app/ui/settings/sidebar_rules_note.h"
#include "app/ui/widgets/modal_barrier.h"
#include "app/ui/shell/editor_pane.h"
#include "app/ui/editors/editor_pane_actions.h"
#include "app/ui/editors/kept_copy_messages.h"
#include "app/ui/editors/pane_editor.h"
#include "app/ui/proposals/proposal_review_opener.h"
#include "app/ui/home/home_toast.h"
#include "app/ui/memory/memory_bootstrap_dialog.h"
#include "app/ui/memory/memory_scene_view.h"
#include "app/ui/memory/memory_scenes_actions.h"
#include "app/ui/memory/memory_scenes_section.h"
#include "app/data/memory/memory_store.h"
#include "app/ui/shell/note_list_pane.h"
#include "app/ui/shell/sidebar.h"
#include "app/ui/shell/sidebar_agent_hint.h"
#include "app/ui/home/sidebar_articles_drop.h"
#include "app/ui/home/sidebar_rules.h"
#include "app/ui/shell/sidebar_sync.h"
#include "app/ui/spaces/spaces_actions.h"
#include "app/ui/spaces/spaces_section.h"
#include "app/ui/speech/model_banner.h"
#include "app/ui/theme/pal.h"
#include "app/ui/widgets/screen_guard.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

constexpr qint64 kSyncTimeRefreshMs = 30000;

// The answer of a screen that is gone.
QCoro::Task<bool> refuse()
{
    // Completes at once, so whoever awaits the answer gets a no and doesn't hang.
    co_return false;
}

QCoro::Task<> nothingToDo()
{
    co_return;
}

// The 1 px rule between panes.
class PaneRule : public QWidget, public Rebuildable {
public:
    PaneRule()
    {
        setObjectName(QStringLiteral("PaneRule"));
        // Promises Qt that paintEvent() covers the whole widget, so nothing is erased beneath it
        // first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedWidth(1);
    }
    // The colour is read while painting, so a repaint is enough after a change of theme.
    void rebuild() override { update(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Pal::rule());
    }
};

} // namespace

// The order matters: the state is filled before the panes read it, and its signals are connected
// after the panes and the toast exist, as the handlers use them. Changes made before that reach no
// handler here, so applyState() is called once by hand.
DesktopHome::DesktopHome(QWidget *parent, NotesDb *db, NewNoteActions::Hooks newNoteHooks)
    : QWidget(parent)
    , m_state(std::make_unique<DesktopHomeState>(db))
    , m_syncTimeTimer(Clock::instance().createTimer())
{
    setObjectName(QStringLiteral("DesktopHome"));
    // The home paints every pixel of the window's content, and its opaque
    // panes cover most of it: neither the window behind nor the home under
    // them is painted for nothing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // The lists are read while the panes are built.
    m_state->syncLocalAndReload(false);

    buildLayout(std::move(newNoteHooks));
    installShortcuts();
    // Made after the panes, so it is stacked above them.
    m_toast = new HomeToast(this);

    connect(m_state.get(), &DesktopHomeState::changed, this, &DesktopHome::applyState);
    connect(m_state.get(), &DesktopHomeState::toastRequested, this,
            [this](const QString &message, bool sticky) { m_toast->showMessage(message, sticky); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState appState) {
        // Back in the foreground after being hidden or suspended; losing
        // focus alone is no pause.
        if (appState == Qt::ApplicationHidden || appState == Qt::ApplicationSuspended) {
            // Remembered in a flag because the application may pass through the inactive state on
            // its way back: hidden, inactive, active still reloads once at the end.
            m_wasPaused = true;
        } else if (appState == Qt::ApplicationActive && m_wasPaused) {
            m_wasPaused = false;
            m_state->syncLocalAndReload();
        }
    });
    wireSyncService();
    startSyncTimeRefresh();
    applyState();
    rebuild();
    start();
}

DesktopHome::~DesktopHome()
{
    // Comes first: the editor may still change the state while it is deleted, and applyState()
    // would then touch panes that are already gone.
    disconnect(m_state.get(), nullptr, this, nullptr);
    m_syncTimeTimer->cancel();
    unwireSyncService();
    // The panes read the state to the end (the editor saves what is
    // pending), so they go before it does.
    delete m_editorPane;
    // QWidget would delete its children only after the members of this class, m_state among them,
    // are destroyed, hence the explicit deletes.
    delete m_listPane;
    delete m_sidebar;
    delete m_sceneView;
}

void DesktopHome::buildLayout(NewNoteActions::Hooks newNoteHooks)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_banner = new ModelBanner([this] { m_state->refreshModelStatus(); }, true);
    column->addWidget(m_banner);

    auto *row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    column->addLayout(row, 1);

    // The typed locals serve the connections below. newNote(), focusSearch() and others cast
    // m_listPane back to NoteListPane, so it must hold nothing else.
    auto *sidebar = new Sidebar(*m_state);
    auto *list = new NoteListPane(*m_state, std::move(newNoteHooks));
    auto *editor = new EditorPane(*m_state);
    m_sidebar = sidebar;
    m_sidebarLine = new PaneRule();
    m_listPane = list;
    m_listLine = new PaneRule();
    m_editorPane = editor;
    m_memory = new MemoryScenesActions(*m_state, this, this);
    // Starts without a scene and is left at once; applyState() gives it inputs when there is one
    // to show.
    m_sceneView = new MemorySceneView(MemorySceneViewInputs{});
    m_sceneView->leave();

    row->addWidget(m_sidebar);
    row->addWidget(m_sidebarLine);
    // Has the same stretch as the editor; applyState() shows only one of the two, which then gets
    // all the spare width.
    row->addWidget(m_sceneView, 1);
    row->addWidget(m_listPane);
    row->addWidget(m_listLine);
    row->addWidget(m_editorPane, 1);

    connect(sidebar, &Sidebar::kindChosen, this, [this](std::optional<NoteKind> kind) { m_state->filterByKind(kind); });
    connect(sidebar, &Sidebar::sidebarToggleRequested, this, [this] { m_state->toggleSidebar(); });
    // The task is dropped here, but a QCoro task runs on without its holder. That is why syncNow()
    // guards the home and catches its own errors.
    connect(sidebar, &Sidebar::syncRequested, this, [this] { syncNow(); });
    connect(sidebar, &Sidebar::settingsRequested, this,
            [this](DesktopSettingsTab tab, AgentPanelTab agentTab) { openSettings(tab, agentTab); });
    // Moving a note between Spaces is the editor pane's action, whoever asks.
    const SidebarArticlesDrop::Assign assign = [editor = QPointer<EditorPane>(editor)](Note note,
                                                                                       std::optional<QString> uuid) {
        // The destructor deletes the editor before the sidebar, and the Spaces actions hold this
        // callback too, so the editor may be gone when it is called. The answer is then false.
        const std::shared_ptr<EditorPaneActions> actions = editor ? editor->actions() : nullptr;
        return actions ? actions->assignNoteProject(std::move(note), std::move(uuid)) : refuse();
    };
    connect(sidebar, &Sidebar::noteDroppedOnArticles, this,
            [this, assign](const Note &note) { SidebarArticlesDrop::dropNoteToStandalone(*m_state, note, assign); });

    // Made before the section, which works on it by reference.
    m_spaces = new SpacesActions(*m_state, this, assign, this);
    auto *spaces = new SpacesSection(*m_state, *m_spaces);
    sidebar->setSpacesSection(spaces);
    // The section learns its height limit from the sidebar's middle area each time that area is
    // resized.
    connect(sidebar, &Sidebar::middleAreaResized, spaces,
            [spaces](int height) { spaces->setMaxListHeight(SidebarRules::sectionRowsMaxHeight(height)); });
    auto *memory = new MemoryScenesSection(*m_state, *m_memory);
    sidebar->setMemorySection(memory);
    connect(sidebar, &Sidebar::middleAreaResized, memory,
            [memory](int height) { memory->setMaxListHeight(SidebarRules::sectionRowsMaxHeight(height)); });
    connect(list, &NoteListPane::spaceActionRequested, m_spaces,
            [this](QString action, Project project) { m_spaces->runMenuAction(action, project); });
    connect(list, &NoteListPane::upgradeRequested, this,
            [editor](Note note) { editor->upgradeToDoc(std::move(note)); });
    connect(list, &NoteListPane::proposalsRequested, this,
            [this](std::optional<Project> project) { openProposalReview(m_state.get(), this, std::move(project)); });
}

void DesktopHome::installShortcuts()
{
    const auto add = [this](const QKeySequence &keys, auto action) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setAutoRepeat(true);
        // Asked at each key press, so the shortcuts rest while a barrier is up and work again once
        // it is hidden, without being switched off and on.
        connect(shortcut, &QShortcut::activated, this, [this, action] {
            if (!modalOpen())
                action();
        });
        return shortcut;
    };
    add(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { newNote(false); });
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), [this] { newNote(true); });
    // The list pane with the search field is hidden in fullscreen, and a hidden widget can't take
    // the focus, so fullscreen ends first.
    add(QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        m_state->exitFullscreen();
        focusSearch();
    });
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), [this] { m_state->toggleFullscreen(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_Backslash), [this] { m_state->toggleSidebar(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_R), [this] { m_state->syncLocalAndReload(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_Comma),
        [this] { openSettings(DesktopSettingsTab::General, AgentPanelTab::Rules); });
    // Esc exists only in fullscreen, so elsewhere it reaches the focused view.
    m_escape = add(QKeySequence(Qt::Key_Escape), [this] { m_state->exitFullscreen(); });
    // Off until applyState() finds the home in fullscreen.
    m_escape->setEnabled(false);
}

void DesktopHome::wireSyncService()
{
    SyncService &sync = SyncService::instance();
    // The handlers set below are stored in a service that outlives this window, so they hold a
    // guard and not a bare pointer.
    const ScreenGuard screen(this);
    // A hidden home skips the reload.
    m_syncConnections.append(connect(&sync.revision, &ValueNotifierBase::changed, this, [this] {
        if (isVisible())
            m_state->syncLocalAndReload();
    }));
    // A pairing allowed here that could not be kept: the confirmation has
    // closed already, so the reason stays on screen a while.
    m_syncConnections.append(connect(&sync, &SyncService::pairingFailed, this,
                                     [this](const QString &message) { m_toast->showMessage(message, true); }));
    // The edits of this device that the sync kept as a copy: the user is
    // told where they went (an editor showing them goes on with the copy).
    m_syncConnections.append(connect(&KeptCopies::instance(), &KeptCopies::kept, this,
                                     [this](const QString &, const QString &, const QString &copyTitle) {
                                         m_state->toast(syncKeptCopyMessage(copyTitle), true);
                                     }));
    m_syncConnections.append(connect(&sync.lastSyncAt, &ValueNotifierBase::changed, this,
                                     [this] { m_state->setLastSyncAt(SyncService::instance().lastSyncAt.value()); }));
    // The service awaits an answer in any case; if the home is gone, refuse() gives it a no.
    sync.setOnClipAuthRequest([screen](QString origin) {
        DesktopHome *home = screen.get();
        return home ? home->handleClipAuth(origin) : refuse();
    });
    sync.setOnPairRequest([screen](PairRequest request) {
        DesktopHome *home = screen.get();
        return home ? home->handlePairRequest(request) : refuse();
    });
}

void DesktopHome::unwireSyncService()
{
    // The senders live on after the home, so each connection is kept in a list and cut here,
    // before the panes are deleted. Other connections between the home and these services are not
    // touched.
    for (const auto &connection : std::as_const(m_syncConnections))
        disconnect(connection);
    m_syncConnections.clear();
    SyncService &sync = SyncService::instance();
    // Clears the handlers too, so later requests no longer reach this home.
    sync.setOnClipAuthRequest(nullptr);
    sync.setOnPairRequest(nullptr);
}

void DesktopHome::startSyncTimeRefresh()
{
    m_syncTimeTimer->start(kSyncTimeRefreshMs, [this] {
        // Recomputes "3 分钟前"/"3m ago" while there is a time to show.
        if (isVisible() && m_state->status().lastSyncAt())
            m_state->setLastSyncAt(m_state->status().lastSyncAt());
        // Started again after each run, even one with nothing to refresh, so the label moves on
        // once the home is visible again.
        m_syncTimeTimer->restart();
    });
}

void DesktopHome::start()
{
    // Neither call is waited for: the window is complete without their results, which come in
    // through the state.
    m_state->refreshModelStatus();
    SidebarAgentHint::refresh(*m_state);
}

void DesktopHome::applyState()
{
    // Works out the whole layout from the state and not from what changed, so it can be called at
    // any time and any number of times.
    const DesktopHomeState &state = *m_state;
    const bool fullscreen = state.modes().fullscreen();
    const bool showSidebar = !fullscreen && !state.modes().sidebarHidden();
    const std::optional<MemoryScene> shownScene = state.lists().shownMemoryScene();
    // A scene takes the place of list and editor in fullscreen too. Without a scene, fullscreen
    // leaves the editor alone, and otherwise list, rule and editor are shown.
    const bool scene = shownScene.has_value();

    m_sidebar->setVisible(showSidebar);
    m_sidebarLine->setVisible(showSidebar);
    if (shownScene)
        m_sceneView->setInputs(sceneInputs(*shownScene));
    else
        m_sceneView->leave();
    // What goes away is hidden before what comes is shown: for a moment the
    // layout would otherwise ask for room for both and widen the window.
    const std::pair<QWidget *, bool> panes[] = {{m_sceneView, scene},
                                                 {m_listPane, !scene && !fullscreen},
                                                 {m_listLine, !scene && !fullscreen},
                                                 {m_editorPane, !scene}};
    // Two passes are needed because the pane to hide may stand after the one to show: the scene is
    // first in the array, the editor last.
    for (const auto &[pane, shown] : panes) {
        if (!shown)
            pane->setVisible(false);
    }
    for (const auto &[pane, shown] : panes) {
        if (shown)
            pane->setVisible(true);
    }
    m_escape->setEnabled(fullscreen);
    m_banner->setModelStatus(state.status().modelStatus());
}

bool DesktopHome::modalOpen() const
{
    // Searches the whole window, as a barrier need not be a child of the home.
    const QWidget *top = window();
    const auto barriers = top->findChildren<ModalBarrier *>();
    // isHidden() and not isVisible(): a barrier that was shown still counts while its window is
    // itself out of sight.
    return std::any_of(barriers.begin(), barriers.end(), [](const ModalBarrier *b) { return !b->isHidden(); });
}

void DesktopHome::newNote(bool forceDoc)
{
    NewNoteActions &actions = static_cast<NoteListPane *>(m_listPane)->newNoteActions();
    // Within an open Space the plain shortcut makes a doc as well; a memo comes only from Ctrl+N
    // outside a Space.
    if (forceDoc || m_state->lists().activeProjectUuid())
        actions.newDoc();
    else
        actions.newMemo();
}

void DesktopHome::focusSearch()
{
    static_cast<NoteListPane *>(m_listPane)->focusSearch();
}

QCoro::Task<> DesktopHome::syncNow()
{
    // The sync may end after the window has closed, so the snack hooks ask the guard first and do
    // nothing without a home.
    ScreenGuard screen(this);
    SidebarSync::Hooks hooks;
    hooks.showSnack = [screen](const QString &text, int durationMs) {
        if (DesktopHome *home = screen.get())
            home->m_toast->showPlain(text, durationMs);
    };
    hooks.hideSnack = [screen] {
        if (DesktopHome *home = screen.get())
            home->m_toast->dismiss();
    };
    hooks.pairDevice = [screen] { return showPairDialog(screen.get()); };
    // The callers here don't await the task, so an error that left it would go unseen; it is
    // logged instead.
    try {
        co_await SidebarSync::syncNow(*m_state, std::move(hooks));
    } catch (const std::exception &error) {
        // The "Syncing…" note runs out by itself.
        qCWarning(lcUi) << "the manual sync failed:" << error.what();
    }
}

namespace {

// A coroutine of its own rather than a capturing lambda: the caller's copy of
// the callback may be gone while the dialog is open.
QCoro::Task<> openMemoryBootstrap(ScreenGuard<DesktopHome> screen, NotesDb *db)
{
    // Stays empty if the read fails; the dialog opens all the same.
    QList<MemoryScene> scenes;
    try {
        auto load = MemoryStore::listMemoryScenes(*db);
        scenes = co_await load;
    } catch (const std::exception &error) {
        qCWarning(lcUi) << "the memory scenes could not be read for the bootstrap:" << error.what();
    }
    // Asked after the await, since the home may have been closed during the read.
    DesktopHome *home = screen.get();
    if (!home)
        co_return;
    // An open modal dialog becomes the parent, so the new one appears over it; without one the
    // home does.
    QWidget *modal = QApplication::activeModalWidget();
    co_await showMemoryBootstrapDialog(modal ? modal : home, std::move(scenes));
}

} // namespace

QWidget *DesktopHome::memoryScenePane() const
{
    return m_sceneView;
}

// Gives the scene page a snapshot of the scene and the list, plus callbacks into the home. The
// callbacks hold a QPointer, so one that is called late finds null and does nothing. applyState()
// builds new inputs at each change, which is how the page gets fresh data.
MemorySceneViewInputs DesktopHome::sceneInputs(const MemoryScene &scene)
{
    const QPointer<DesktopHome> home(this);
    MemorySceneViewInputs inputs;
    inputs.scene = scene;
    inputs.scenes = m_state->lists().memoryScenes();
    // Borrowed from the state; the page must not use it after the state is gone, which the delete
    // order in the destructor ensures for the page itself.
    inputs.db = &m_state->db();
    inputs.onReload = [home](bool keepSelection) {
        // Without a home the page still gets a task it can await, one that is already done.
        return home ? home->m_state->reload(keepSelection) : nothingToDo();
    };
    // The scene as the home lists hold it when the page asks.
    inputs.onEditScene = [home] {
        if (!home)
            return;
        if (const std::optional<MemoryScene> active = home->m_state->lists().activeMemoryScene())
            home->m_memory->editMemoryScene(*active);
    };
    inputs.onDeleteScene = [home] {
        if (!home)
            return;
        if (const std::optional<MemoryScene> active = home->m_state->lists().activeMemoryScene())
            home->m_memory->deleteMemoryScene(*active);
    };
    inputs.onOpenNote = [home](QString uuid) {
        if (home)
            static_cast<NoteListPane *>(home->m_listPane)->listActions().openNoteByUuid(uuid);
    };
    inputs.onToast = [home](QString text) {
        if (home)
            home->m_toast->showMessage(text);
    };
    return inputs;
}

QCoro::Task<> DesktopHome::openSettings(DesktopSettingsTab tab, AgentPanelTab agentTab)
{
    // Guards the part after the dialog and the callbacks, which can run at a time when the home no
    // longer exists.
    ScreenGuard screen(this);
    NotesDb *db = &m_state->db();
    // The rules note the loader found, for "Edit Rules".
    auto rulesNote = std::make_shared<std::optional<Note>>();

    DesktopSettingsInputs inputs;
    inputs.db = db;
    inputs.initialTab = tab;
    inputs.initialAgentTab = agentTab;
    // Fills the shared note that editRules reads. A lambda coroutine finds its captures in the
    // closure and not in its own frame, so the callback has to stay alive until the load is done.
    inputs.loadRules = [db, rulesNote]() -> QCoro::Task<QString> {
        const Note note = co_await SidebarRulesNote::ensure(*db);
        *rulesNote = note;
        co_return note.content;
    };
    // Over the settings dialog, with the scenes as they are now and no focus.
    inputs.bootstrapMemory = [screen, db] { return openMemoryBootstrap(screen, db); };
    inputs.editRules = [screen, rulesNote] {
        DesktopHome *home = screen.get();
        // Does nothing until loadRules has finished, as there is no uuid to open before that.
        if (home && *rulesNote)
            static_cast<NoteListPane *>(home->m_listPane)->listActions().openNoteByUuid((*rulesNote)->uuid);
    };
    // Passes true to keep the selection through the reload; a change in the trash passes false.
    inputs.syncChanged = [screen] {
        if (DesktopHome *home = screen.get())
            home->m_state->reload(true);
    };
    inputs.trashChanged = [screen] {
        if (DesktopHome *home = screen.get())
            home->m_state->reload(false);
    };
    co_await showDesktopSettingsDialog(this, std::move(inputs));
    // The settings may have changed what the hint depends on, so it is refreshed once the dialog
    // is closed, if the home is still there.
    if (DesktopHome *home = screen.get())
        co_await SidebarAgentHint::refresh(*home->m_state);
}

QCoro::Task<bool> DesktopHome::handleClipAuth(QString origin)
{
    // A hidden home can't show the question, so it refuses at once without a dialog.
    if (!isVisible())
        co_return false;
    ScreenGuard screen(this);
    const bool allowed = co_await askClipApproval(this, origin);
    // A yes counts only while the home still exists; if it was closed during the question, the
    // answer is no.
    co_return screen &&allowed;
}

QCoro::Task<bool> DesktopHome::handlePairRequest(PairRequest request)
{
    // As for clips, there is no pairing without a visible home to confirm it.
    if (!isVisible())
        co_return false;
    ScreenGuard screen(this);
    const bool allowed = co_await showPairConfirmDialog(this, std::move(request));
    co_return screen &&allowed;
}

void DesktopHome::rebuild()
{
    // The panes take care of their own colours; the home itself has only the page colour, which
    // paintEvent() reads afresh.
    update();
}

void DesktopHome::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Must fill the whole rectangle, as the constructor declared the widget opaque and Qt clears
    // nothing beforehand.
    painter.fillRect(rect(), Pal::page());
}

void DesktopHome::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show takes the focus. When the window is hidden and shown again, it stays
    // with the view that had it.
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        setFocus(Qt::OtherFocusReason);
    }
}
