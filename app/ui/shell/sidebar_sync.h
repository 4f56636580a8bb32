#pragma once

#include "app/sync/quick_sync_result.h"

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class DesktopHomeState;

// The sync row's manual sync: a "Syncing…" note while the quick sync runs,
// then either the pairing dialog (no trusted device yet) or the verdict, and
// a reload after a successful exchange.
class SidebarSync {
public:
    SidebarSync() = delete;

    struct Hooks {
        // Shows a plain snack bar for durationMs (replacing the one shown).
        std::function<void(const QString &text, int durationMs)> showSnack;
        std::function<void()> hideSnack;
        // Opens the pairing dialog; true when a device was newly paired. When
        // empty, the "no trusted device" verdict is shown as text instead.
        std::function<QCoro::Task<bool>()> pairDevice;
        // SyncService::quickSync when empty.
        std::function<QCoro::Task<QuickSyncResult>()> quickSync;
    };

    static constexpr int syncingSnackMs = 20000;
    static constexpr int verdictSnackMs = 3000;

    // Runs the manual sync for the home screen behind state. Steps after a
    // wait stop silently once the screen is gone. A failure the sync service
    // throws reaches the caller and leaves the "Syncing…" note to expire.
    static QCoro::Task<> syncNow(DesktopHomeState &state, Hooks hooks);
};
