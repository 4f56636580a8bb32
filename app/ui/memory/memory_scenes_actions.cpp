/*
 * Runs the create, edit and delete flows for memory scenes as coroutines: a dialog, then a
 * MemoryStore write, then a reload of the home lists. Other events can run at every co_await, so
 * the guard is asked again before this object is used after one. A cancelled dialog ends the flow
 * before the store is touched. Selecting a scene and collapsing the section run synchronously and
 * leave the store alone.
 */
#include "app/ui/memory/memory_scenes_actions.h"

#include "app/common/log_categories.h"
#include "app/data/memory/memory_store.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/home/desktop_home_state.h"
#include "app/ui/memory/memory_scene_messages.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/memory/memory_scene_dialog.h"
#include "app/ui/widgets/screen_guard.h"

MemoryScenesActions::MemoryScenesActions(DesktopHomeState &state, QWidget *dialogParent, QObject *parent)
    : QObject(parent)
    , m_state(&state)
    , m_dialogParent(dialogParent)
{
}

// Both members are QPointers, which turn null when their object is destroyed, so this goes false
// as soon as either is gone.
bool MemoryScenesActions::isShown() const
{
    return m_state && m_dialogParent;
}

void MemoryScenesActions::toggleCollapsed()
{
    m_collapsed = !m_collapsed;
    Q_EMIT collapsedChanged();
}

void MemoryScenesActions::selectMemoryScene(const QString &uuid)
{
    if (!m_state)
        return;
    m_state->exitFullscreen();
    m_state->setActiveMemoryScene(uuid);
}

QCoro::Task<> MemoryScenesActions::createMemoryScene()
{
    ScreenGuard guard(this);
    const std::optional<MemorySceneDraft> draft = co_await showMemorySceneDialog(m_dialogParent);
    // From here on members are reached through self, because this may already be destroyed when
    // the dialog returns.
    MemoryScenesActions *self = guard.get();
    if (!draft || !self)
        co_return;
    try {
        NewMemoryScene scene;
        scene.name = draft->name;
        scene.summary = draft->summary;
        scene.icon = draft->icon;
        const MemoryScene created = co_await MemoryStore::createMemoryScene(self->m_state->db(), scene);
        if (!(self = guard.get()))
            co_return;
        // Reloads before selecting, so that the lists are read again with the new scene before its
        // uuid becomes the active one.
        co_await self->m_state->reload(true);
        if (!(self = guard.get()))
            co_return;
        self->selectMemoryScene(created.uuid);
        self->m_state->toast(MemorySceneMessages::created(created.name));
    } catch (const std::exception &error) {
        // A throw from the reload lands here too; by then the scene is stored, but it is neither
        // selected nor announced.
        qCWarning(lcUi) << "creating a memory scene failed:" << error.what();
    }
}

// The scene is taken by value, so the copy lives in the coroutine frame and its uuid stays valid
// across the dialog and the store call.
QCoro::Task<> MemoryScenesActions::editMemoryScene(MemoryScene scene)
{
    ScreenGuard guard(this);
    const std::optional<MemorySceneDraft> draft = co_await showMemorySceneDialog(m_dialogParent, scene);
    MemoryScenesActions *self = guard.get();
    if (!draft || !self)
        co_return;
    try {
        MemorySceneUpdate update;
        update.name = draft->name;
        update.summary = draft->summary;
        update.icon = draft->icon;
        co_await MemoryStore::updateMemoryScene(self->m_state->db(), scene.uuid, update);
        // Unlike creating and deleting, a saved edit ends with the reload and shows no toast.
        if ((self = guard.get()))
            co_await self->m_state->reload(true);
    } catch (const std::exception &error) {
        qCWarning(lcUi) << "editing memory scene" << scene.uuid << "failed:" << error.what();
    }
}

QCoro::Task<> MemoryScenesActions::deleteMemoryScene(MemoryScene scene)
{
    ScreenGuard guard(this);
    const QString name = scene.displayName();
    ConfirmDialogSpec spec;
    spec.title = MemorySceneMessages::deleteTitle(name);
    spec.body = MemorySceneMessages::deleteBody();
    spec.actionText = L10n::deleteWord();
    spec.danger = true;
    const bool confirmed = co_await showConfirmDialog(m_dialogParent, spec);
    MemoryScenesActions *self = guard.get();
    if (!confirmed || !self)
        co_return;
    try {
        co_await MemoryStore::deleteMemoryScene(self->m_state->db(), scene.uuid);
        if (!(self = guard.get()))
            co_return;
        co_await self->m_state->reload(true);
        if ((self = guard.get()))
            self->m_state->toast(MemorySceneMessages::deleted(name));
    } catch (const std::exception &error) {
        qCWarning(lcUi) << "deleting memory scene" << scene.uuid << "failed:" << error.what();
    }
}
