#pragma once

#include "app/common/value_notifier.h"
#include "app/data/sync/trusted_device.h"
#include "app/sync/pairing/pair_request.h"
#include "app/sync/pairing/peer.h"
#include "app/sync/quick_sync_result.h"

#include <QCoro/QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Discovery;
class NotesDb;
class OneShotTimer;
class QuickSyncSummary;
class SyncEngine;

// The one synchronisation service of the process. While up it runs the
// sync engine's HTTP service and the discovery socket, and an automatic
// quick sync shortly after local changes (the store's write hook) and after
// the trusted devices change. It offers the screens the quick sync, pairing,
// unpairing, leaving the group and scanning the network, and tells the rest
// of the application through three notifiers when data arrived, when the
// last exchange completed and when the trusted devices changed.
//
// Starting and stopping may overlap (launch, resume, pause, a quick sync
// that brings the service up): one start runs at a time, later callers join
// it, and a shutdown during a start makes that start give up, so no second
// engine or socket ever runs and a stopped service is never marked up.
class SyncService : public QObject {
    Q_OBJECT
public:
    // What the service is made of; tests replace the network side.
    struct Parts {
        std::function<QCoro::Task<QString>()> deviceName;
        std::function<std::shared_ptr<SyncEngine>(NotesDb &db, const QString &deviceName)> makeEngine;
        std::function<std::shared_ptr<Discovery>(const QString &deviceId, const QString &deviceName, int httpPort)>
            makeDiscovery;
        quint16 httpPort = 47821;
        QHostAddress httpAddress = QHostAddress::AnyIPv4;
        // The port of a device that did not answer the probe; the engine's
        // default when none.
        std::optional<int> peerPort;

        static Parts standard();
    };

    static SyncService &instance();
    // A service of its own (tests); instance() uses the standard parts.
    explicit SyncService(Parts parts, QObject *parent = nullptr);
    ~SyncService() override;

    bool isUp() const { return m_up; }
    // A start is in progress (startSettled follows).
    bool isStarting() const { return m_starting; }

    // Brings the service up; does nothing while up, joins a start in
    // progress. A failure before the service is up (reading the store)
    // reaches the caller and leaves it down; a port that cannot be bound
    // does not: the device then syncs as a client only.
    QCoro::Task<void> ensureUp();
    // Cancels the pending automatic sync, removes the write hook, closes
    // the discovery socket and the HTTP service. A running quick sync is
    // not interrupted.
    QCoro::Task<void> shutdown();

    // Restarts the one automatic-sync timer (2500 ms when no delay is given).
    // Does nothing while the service is down.
    void scheduleAutoSync(int delayMs = 2500);
    bool autoSyncPending() const;

    // One quick sync with every trusted device: one probe of the network,
    // then an exchange with each device in turn. A call while one runs gets
    // that run's result (or failure) and no progress texts.
    QCoro::Task<QuickSyncResult> quickSync(std::function<void(const QString &step)> onStep = {});
    // Pairs with peer, showing code; the new device's display name.
    QCoro::Task<QString> requestPair(Peer peer, QString code);
    // The active trusted devices, oldest trust first.
    QCoro::Task<QList<TrustedDevice>> peers();
    // Tells the device it was removed (when it can be reached), then removes
    // it here in any case.
    QCoro::Task<void> unpair(QString deviceId);
    // Tells every reachable trusted device that this one leaves, then
    // forgets the group in any case.
    QCoro::Task<void> leaveGroup();
    // One probe of the local network.
    QCoro::Task<QList<Peer>> discoverDevices();

    using PairCallback = std::function<QCoro::Task<bool>(PairRequest request)>;
    using ClipAuthCallback = std::function<QCoro::Task<bool>(QString origin)>;
    // Installed by the home screen; take effect at once, also in a running
    // engine.
    void setOnPairRequest(PairCallback callback);
    void setOnClipAuthRequest(ClipAuthCallback callback);
    const PairCallback &onPairRequest() const { return m_onPairRequest; }
    const ClipAuthCallback &onClipAuthRequest() const { return m_onClipAuthRequest; }

    // The engine of the latest start (stopped after a shutdown), if any.
    SyncEngine *engine() const { return m_engine.get(); }

    // +1 whenever data from outside was written here.
    ValueNotifier<qint64> revision{0};
    // Time of the latest exchange with a trusted device; emptied when no
    // trusted device is left.
    ValueNotifier<std::optional<qint64>> lastSyncAt;
    // +1 whenever the trusted devices may have changed.
    ValueNotifier<qint64> peersRevision{0};

Q_SIGNALS:
    void startSettled();
    void quickSyncSettled();
    // A pairing the user allowed on this device ended without a pair;
    // message says why, for the user.
    void pairingFailed(const QString &message);

private:
    struct Run;

    QCoro::Task<void> start(quint64 generation);
    QCoro::Task<QuickSyncResult> doQuickSync(std::function<void(const QString &)> onStep);
    QCoro::Task<void> syncOne(std::shared_ptr<SyncEngine> engine, TrustedDevice device,
                              std::optional<Peer> answered, bool reportFailures, QuickSyncSummary &summary,
                              std::function<void(const QString &)> onStep);
    QCoro::Task<QList<Peer>> probe();
    QCoro::Task<void> runSilentSync();
    QCoro::Task<void> refreshAfterPeersChanged();

    void bumpRevision();
    void markSynced();
    void handlePeersChanged();
    void installEngineCallbacks();

    Parts m_parts;
    std::shared_ptr<SyncEngine> m_engine;
    std::shared_ptr<Discovery> m_discovery;
    bool m_up = false;
    bool m_starting = false;
    // Grows with every shutdown: a start or a caller from an earlier up
    // period sees that it is stale.
    quint64 m_generation = 0;
    bool m_ownsWriteHook = false;
    PairCallback m_onPairRequest;
    ClipAuthCallback m_onClipAuthRequest;
    std::shared_ptr<Run> m_running;
    std::unique_ptr<OneShotTimer> m_autoSync;
    bool m_rerun = false;
};
