/*
 * Runs one round of the proposal review as a coroutine: the dialog, a reload of the lists, the
 * opening of the merged note and then a bar that may offer undo. The state is fetched from its
 * guard again after each wait, because the screen can change or go away meanwhile. Only a review
 * that recorded a merge gets past the reload.
 */
#include "app/ui/proposals/proposal_review_opener.h"

#include "app/common/tr.h"
#include "app/ui/home/desktop_home_state.h"
#include "app/ui/editors/editor_pane_actions.h"
#include "app/ui/home/home_toast.h"
#include "app/ui/home/note_list_actions.h"
#include "app/ui/proposals/proposal_review_dialog.h"
#include "app/ui/widgets/screen_guard.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

constexpr int _mergeBarWidth = 340;
constexpr qint64 _mergeBarMs = 6000;

// The merge bar of host, made on first use.
HomeToast *mergeBar(QWidget *host)
{
    const QString name = u"ProposalMergeBar"_s;
    // Found by object name among direct children only, so another HomeToast of host is not taken
    // for this bar.
    if (auto *bar = host->findChild<HomeToast *>(name, Qt::FindDirectChildrenOnly))
        return bar;
    auto *bar = new HomeToast(host);
    bar->setObjectName(name);
    return bar;
}

} // namespace

QCoro::Task<> openProposalReview(DesktopHomeState *state, QWidget *host, std::optional<Project> project)
{
    ScreenGuard screen(state);
    QPointer<QWidget> hostGuard(host);
    std::optional<QString> name;
    std::optional<QString> uuid;
    if (project) {
        name = project->name;
        uuid = project->uuid;
    }
    const std::optional<ProposalReviewResult> result = co_await showProposalReviewDialog(host, name, uuid);
    if (!(state = screen.get()))
        co_return;
    // Reloads whatever the result: a review dismissed by a click beside it gives none, yet
    // proposals may have been applied in it before.
    co_await state->reload(true);
    if (!(state = screen.get()) || !hostGuard || !result || !result->lastMergedNote)
        co_return;
    const Note merged = *result->lastMergedNote;
    {
        NoteListActions opener(*state, nullptr);
        co_await opener.openNoteByUuid(merged.uuid);
    }
    if (!(state = screen.get()) || !hostGuard)
        co_return;
    const QString text = trPair(u"已合入「"_s + merged.title + u"」"_s, u"Merged into \""_s + merged.title + u"\""_s);
    HomeToast *bar = mergeBar(hostGuard);
    if (!result->lastSnapshot) {
        bar->showMessageFor(text, _mergeBarMs);
        co_return;
    }
    // The undo handler can run after this coroutine has ended, so it holds a guarded pointer to
    // the state and its own copy of the snapshot.
    QPointer<DesktopHomeState> stateGuard(state);
    bar->showWithAction(text, trPair(u"撤销"_s, u"Undo"_s), [stateGuard, snapshot = *result->lastSnapshot] {
        if (!stateGuard)
            return;
        auto actions = std::make_shared<EditorPaneActions>(*stateGuard);
        actions->restoreSnapshot(snapshot);
    }, _mergeBarMs, _mergeBarWidth);
}
