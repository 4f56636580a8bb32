/*
 * Runs the Space actions as coroutines over the store and the home state. Most follow one path:
 * ask in a dialog where needed, write to the store, reload the lists, show a toast. Everything may
 * have been destroyed during a co_await, so self is fetched from the guard again after it and a
 * null ends the action. Store errors are caught and kept as text until the guard has been asked
 * once more. Arguments come by value, so they live in the coroutine while it is suspended. View
 * state changes at once and is announced by treeChanged.
 */
#include "app/ui/spaces/spaces_actions.h"

#include "app/common/app_error.h"
#include "app/common/log_categories.h"
#include "app/data/workspace/confirmed_folders.h"
#include "app/data/store/notes_db.h"
#include "app/ui/widgets/confirm_dialog.h"
#include "app/ui/home/desktop_home_state.h"
#include "app/ui/spaces/project_dialog.h"
#include "app/ui/spaces/space_messages.h"
#include "app/ui/spaces/spaces_tree_rules.h"
#include "app/ui/theme/l10n.h"
#include "app/ui/widgets/screen_guard.h"

namespace {

// What a toast says about a failed store operation: a validation error's
// text form, else the cause as the store gave it.
QString _errorText(const std::exception &error)
{
    if (const auto *app = dynamic_cast<const AppError *>(&error))
        return app->message();
    return QString::fromUtf8(error.what());
}

// A folder the user chose or confirmed in the dialog may from now on receive
// linked files written back on this device.
void _rememberConfirmedFolder(const ProjectFormResult &result)
{
    // Without confirmFolder nothing is recorded. Callers come here after the store has accepted
    // the change, so a refused one confirms no folder.
    if (result.confirmFolder)
        ConfirmedFolders::confirm(result.workspacePath);
}

} // namespace

SpacesActions::SpacesActions(DesktopHomeState &state, QWidget *dialogParent, SidebarArticlesDrop::Assign assign,
                             QObject *parent)
    : QObject(parent)
    , m_state(&state)
    , m_dialogParent(dialogParent)
    , m_assign(std::move(assign))
{
}

bool SpacesActions::isShown() const
{
    // Both are QPointers and turn null by themselves when the home state or the widget is
    // destroyed.
    return m_state && m_dialogParent;
}

void SpacesActions::toggleExpanded(const QString &uuid)
{
    // QSet::remove tells whether the uuid was there, so one call both closes an open branch and
    // detects a closed one.
    if (!m_expanded.remove(uuid))
        m_expanded.insert(uuid);
    Q_EMIT treeChanged();
}

void SpacesActions::toggleSection()
{
    m_sectionCollapsed = !m_sectionCollapsed;
    Q_EMIT treeChanged();
}

void SpacesActions::toggleArchived()
{
    m_archivedOpen = !m_archivedOpen;
    Q_EMIT treeChanged();
}

void SpacesActions::expandAncestors(const std::optional<QString> &uuid)
{
    // The set is replaced by the one the rules return from the projects as now loaded, so a parent
    // has to be in the lists already for its ancestors to be found.
    m_expanded = SpacesTreeRules::withAncestors(m_state->lists().projects(), m_expanded, uuid);
    Q_EMIT treeChanged();
}

std::optional<Project> SpacesActions::_projectByUuid(const QString &uuid) const
{
    // Returns a copy, which stays valid when a later reload replaces the list. An empty uuid
    // counts as no Space.
    if (uuid.isEmpty())
        return std::nullopt;
    for (const Project &project : m_state->lists().projects()) {
        if (project.uuid == uuid)
            return project;
    }
    return std::nullopt;
}

QCoro::Task<> SpacesActions::filterByProject(QString uuid)
{
    DesktopHomeState &state = *m_state;
    // Compared before setActiveProject changes the active uuid. With A active, choosing A clears
    // the choice and choosing B makes B active.
    const bool chosen = state.lists().activeProjectUuid() == uuid;
    state.setActiveProject(chosen ? std::nullopt : std::optional<QString>(uuid));
    co_await state.syncLocalAndReload(false);
}

QCoro::Task<> SpacesActions::createProject(std::optional<QString> parentUuid)
{
    ScreenGuard guard(this);
    const std::optional<ProjectFormResult> result =
        co_await showProjectDialog(m_dialogParent, m_state->lists().projects(), std::nullopt, parentUuid);
    SpacesActions *self = guard.get();
    // No result means the dialog gave nothing to save; the action ends without a toast.
    if (!result || !self)
        co_return;
    std::optional<QString> failure;
    try {
        const Project project = co_await self->m_state->db().createProject(
            result->name, result->parentUuid.value_or(QString()), result->brief, result->workspacePath);
        // Done before the guard is asked, because it needs nothing of this object: the Space
        // exists now, and its folder counts as confirmed even if the screen has gone.
        _rememberConfirmedFolder(*result);
        if (!(self = guard.get()))
            co_return;
        // Opening the branch needs the parent and not the new Space, so it can come before the
        // reload. The new Space is made active first too, and the toast waits until the lists have
        // been read.
        self->expandAncestors(result->parentUuid);
        self->m_state->setActiveProject(project.uuid);
        co_await self->m_state->reload(false);
        if (!(self = guard.get()))
            co_return;
        self->m_state->toast(SpaceMessages::created(project.name));
    } catch (const std::exception &error) {
        failure = _errorText(error);
    }
    // The guard is asked again because the failed call may have outlived the screen.
    if (failure && (self = guard.get()))
        self->m_state->toast(*failure);
}

QCoro::Task<> SpacesActions::editProject(Project project)
{
    ScreenGuard guard(this);
    const std::optional<ProjectFormResult> result =
        co_await showProjectDialog(m_dialogParent, m_state->lists().projects(), project);
    SpacesActions *self = guard.get();
    if (!result || !self)
        co_return;
    ProjectUpdate change;
    change.name = result->name;
    change.brief = result->brief;
    // An unset field in the update cannot say "remove the value", so an emptied parent or folder
    // is sent as its own clear flag. Dropping the flag would lose a move to the top level made in
    // the dialog.
    if (result->parentUuid)
        change.parentUuid = result->parentUuid;
    else
        change.clearParent = true;
    if (result->workspacePath.isEmpty())
        change.clearWorkspacePath = true;
    else
        change.workspacePath = result->workspacePath;
    std::optional<QString> failure;
    try {
        co_await self->m_state->db().updateProject(project.uuid, change);
        _rememberConfirmedFolder(*result);
        if (!(self = guard.get()))
            co_return;
        // Opens the new parent's branch so the edited Space stays in view. A successful edit shows
        // no toast; only a failure does.
        self->expandAncestors(result->parentUuid);
        co_await self->m_state->reload(true);
    } catch (const std::exception &error) {
        failure = _errorText(error);
    }
    if (failure && (self = guard.get()))
        self->m_state->toast(*failure);
}

QCoro::Task<> SpacesActions::toggleArchiveProject(Project project)
{
    ScreenGuard guard(this);
    // Goes by the Space as passed in. Any status other than Archived leads to archiving, and the
    // update carries nothing but the status.
    const bool archiving = project.status != ProjectStatus::Archived;
    ProjectUpdate change;
    change.status = archiving ? ProjectStatus::Archived : ProjectStatus::Active;
    std::optional<QString> failure;
    try {
        co_await m_state->db().updateProject(project.uuid, change);
    } catch (const std::exception &error) {
        // The tree keeps what it showed; the user learns why.
        qCWarning(lcUi) << "changing the state of a Space failed:" << error.what();
        failure = _errorText(error);
    }
    SpacesActions *self = guard.get();
    if (!self)
        co_return;
    if (failure) {
        self->m_state->toast(*failure);
        co_return;
    }
    co_await self->m_state->reload(true);
    // The direction was fixed before the first wait, so the toast names what was done even if the
    // lists have changed since.
    if ((self = guard.get()))
        self->m_state->toast(archiving ? SpaceMessages::archived(project.name) : SpaceMessages::restored(project.name));
}

QCoro::Task<> SpacesActions::deleteProject(Project project)
{
    ScreenGuard guard(this);
    // Direct children are enough for the choice of text: a deeper descendant implies a child in
    // between.
    bool hasChildren = false;
    for (const Project &other : m_state->lists().projects())
        hasChildren = hasChildren || other.parentUuid == project.uuid;
    ConfirmDialogSpec spec;
    spec.title = SpaceMessages::deleteTitle(project.name);
    spec.body = SpaceMessages::deleteBody(hasChildren);
    spec.actionText = L10n::deleteWord();
    // The Space waits in the trash and its notes stay: a warning, not a loss.
    spec.warning = true;
    const bool confirmed = co_await showConfirmDialog(m_dialogParent, spec);
    SpacesActions *self = guard.get();
    if (!confirmed || !self)
        co_return;
    std::optional<QString> failure;
    try {
        co_await self->m_state->db().deleteProject(project.uuid);
    } catch (const std::exception &error) {
        qCWarning(lcUi) << "deleting a Space failed:" << error.what();
        failure = _errorText(error);
    }
    if (!(self = guard.get()))
        co_return;
    if (failure) {
        self->m_state->toast(*failure);
        co_return;
    }
    // Checked after the deletion, so a choice made while the dialog was open counts. It is let go
    // before the reload, which would otherwise read the lists with a deleted Space still chosen.
    if (self->m_state->lists().activeProjectUuid() == project.uuid)
        self->m_state->setActiveProject(std::nullopt);
    co_await self->m_state->reload(false);
    if ((self = guard.get()))
        self->m_state->toast(SpaceMessages::movedToTrash(project.name));
}

QCoro::Task<> SpacesActions::moveProjectToParent(QString uuid, std::optional<QString> parentUuid)
{
    ScreenGuard guard(this);
    // Looked up before the move to have the name for the toast. A uuid that is not in the lists
    // ends the action silently.
    const std::optional<Project> project = _projectByUuid(uuid);
    if (!project)
        co_return;
    ProjectUpdate change;
    // No parent has to be said with the clear flag; leaving both fields unset would not ask for a
    // move.
    if (parentUuid)
        change.parentUuid = parentUuid;
    else
        change.clearParent = true;
    std::optional<QString> failure;
    SpacesActions *self = this;
    try {
        co_await m_state->db().updateProject(uuid, change);
        if (!(self = guard.get()))
            co_return;
        self->expandAncestors(parentUuid);
        co_await self->m_state->reload(true);
    } catch (const std::exception &error) {
        failure = _errorText(error);
    }
    // Both ways out of the try block meet here, and on the error path self has not been fetched
    // since the wait.
    if (!(self = guard.get()))
        co_return;
    if (failure) {
        self->m_state->toast(*failure);
        co_return;
    }
    if (!parentUuid) {
        self->m_state->toast(SpaceMessages::movedToTop(project->name));
        co_return;
    }
    // Looked up after the reload, so the toast shows the parent's current name. If the parent is
    // no longer listed, the name is empty.
    const std::optional<Project> parent = self->_projectByUuid(*parentUuid);
    self->m_state->toast(SpaceMessages::movedInto(parent ? parent->name : QString()));
}

QCoro::Task<> SpacesActions::dropNoteToProject(Note note, Project project)
{
    // An empty m_assign is ruled out along with a refused drop, since calling it would throw.
    if (!SpacesTreeRules::canDropNoteToProject(note, project.uuid) || !m_assign)
        co_return;
    ScreenGuard guard(this);
    // A refused move has shown its own reason; only a done one is confirmed.
    const bool moved = co_await m_assign(note, project.uuid);
    SpacesActions *self = guard.get();
    if (self && moved)
        self->m_state->toast(SpaceMessages::noteMovedTo(project.name));
}

QCoro::Task<> SpacesActions::runMenuAction(QString value, Project project)
{
    // Values outside this chain do nothing. "new_sub" passes the Space itself as the parent of the
    // one to create.
    if (value == QLatin1String("new_sub"))
        co_await createProject(project.uuid);
    else if (value == QLatin1String("edit"))
        co_await editProject(project);
    else if (value == QLatin1String("to_root"))
        co_await moveProjectToParent(project.uuid, std::nullopt);
    else if (value == QLatin1String("archive"))
        co_await toggleArchiveProject(project);
    else if (value == QLatin1String("delete"))
        co_await deleteProject(project);
}
