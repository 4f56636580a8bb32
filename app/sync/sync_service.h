#pragma once

#include "app/common/value_notifier.h"
#include "app/sync/pair_request.h"
#include "app/sync/quick_sync_result.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

// The one synchronisation service of the process. Reaching it creates its
// notifiers and starts nothing. Peer-to-peer exchange arrives later; until
// then it tracks whether it is up and owns the automatic-sync timer that the
// store's write hook restarts.
class SyncService : public QObject {
    Q_OBJECT
public:
    static SyncService &instance();

    bool isUp() const { return m_up; }

    // Starts the service once (a second call while up does nothing) and
    // installs the automatic-sync scheduler as the store's write hook.
    QCoro::Task<void> ensureUp();
    // Cancels the pending automatic sync, removes its write hook and marks
    // the service down.
    QCoro::Task<void> shutdown();
    // One quick sync with every reachable trusted device. Until devices can
    // pair there is never one, so the verdict is always "no trusted device".
    QCoro::Task<QuickSyncResult> quickSync();

    // Restarts the one automatic-sync timer (2500 ms when no delay is given).
    // Does nothing while the service is down.
    void scheduleAutoSync(int delayMs = 2500);
    bool autoSyncPending() const { return m_autoSync.isActive(); }

    // Incremented whenever data that arrived from outside was written.
    ValueNotifier<qint64> revision;
    // Time of the last completed exchange with any device, if any.
    ValueNotifier<std::optional<qint64>> lastSyncAt;

    // Asked with the requesting origin when the browser extension wants the
    // clip token; true hands it out. Empty when no screen can ask the user.
    std::function<QCoro::Task<bool>(QString origin)> onClipAuthRequest;
    // Asked when another device wants to pair; true allows it.
    std::function<QCoro::Task<bool>(PairRequest request)> onPairRequest;

private:
    SyncService();

    bool m_up = false;
    bool m_ownsWriteHook = false;
    QTimer m_autoSync;
};
