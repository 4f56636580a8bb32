/*
 * Runs the manual sync as a coroutine that tells the user its state through optional hooks. Each
 * pass shows the syncing note, waits for the quick sync, and ends in a verdict, or in pairing when
 * there are no peers. A new pairing starts another pass. The screen guard is checked after the
 * sync wait and before each pass.
 */
#include "app/ui/shell/sidebar_sync.h"

#include "app/common/tr.h"
#include "app/sync/sync_service.h"
#include "app/ui/home/desktop_home_state.h"
#include "app/ui/widgets/screen_guard.h"

namespace {

QString _syncingText()
{
    return trPair(QStringLiteral("正在同步…"), QStringLiteral("Syncing…"));
}

} // namespace

QCoro::Task<> SidebarSync::syncNow(DesktopHomeState &state, Hooks hooks)
{
    ScreenGuard screen(&state);
    // Stored in the by-value hooks, which live in the coroutine frame, so the function outlasts
    // the waits.
    if (!hooks.quickSync)
        hooks.quickSync = [] { return SyncService::instance().quickSync(); };
    // Pairing a device starts the sync again from the beginning.
    while (screen) {
        if (hooks.showSnack)
            hooks.showSnack(_syncingText(), syncingSnackMs);
        const QuickSyncResult result = co_await hooks.quickSync();
        if (!screen)
            co_return;
        if (hooks.hideSnack)
            hooks.hideSnack();
        if (result.noPeers && hooks.pairDevice) {
            const bool paired = co_await hooks.pairDevice();
            if (!paired)
                co_return;
            continue;
        }
        if (hooks.showSnack)
            hooks.showSnack(result.message, verdictSnackMs);
        if (DesktopHomeState *shown = screen.get(); shown && result.ok)
            co_await shown->reload(true);
        co_return;
    }
}
