/*
 * Runs syncing for the whole application: it brings the engine and discovery up on demand, starts
 * automatic syncs after writes, and offers quick sync, pairing and leaving the group. Public
 * actions that need the network first await ensureUp, which shares one start among its callers. A
 * generation counter, raised by shutdown, lets a suspended start notice that its period is over.
 * Quick syncs are shared too, so a caller arriving during a run gets that run's result. Code that
 * suspends holds its own shared_ptr to the engine or discovery, because a restart may replace the
 * members meanwhile.
 */
#include "app/sync/sync_service.h"

#include "app/common/clock.h"
#include "app/common/log_categories.h"
#include "app/data/store/notes_db.h"
#include "app/data/sync/trusted_devices.h"
#include "app/sync/discovery/device_name.h"
#include "app/sync/discovery/discovery.h"
#include "app/sync/quick_sync_summary.h"
#include "app/sync/sync_engine.h"

#include <QHash>
#include <QSet>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int startDelayMs = 400;
// Used after a quick sync during which an automatic one was turned away.
constexpr int rerunDelayMs = 500;

// An engine made for another store (a test that opened a new one) cannot
// serve this one.
bool _serves(SyncEngine &engine, NotesDb &db)
{
    return &engine.db() == &db && engine.ownId() == db.deviceId();
}

} // namespace

// One quick sync in progress, shared with the callers that join it.
struct SyncService::Run {
    // Once done is true, exactly one of result and failure is set, since doQuickSync has either
    // returned or thrown.
    bool done = false;
    std::optional<QuickSyncResult> result;
    std::exception_ptr failure;
};

// Sets the three functions and leaves the ports and the address at their declared defaults.
SyncService::Parts SyncService::Parts::standard()
{
    Parts parts;
    parts.deviceName = [] { return DeviceName::resolve(); };
    parts.makeEngine = [](NotesDb &db, const QString &name) { return std::make_shared<SyncEngine>(db, name); };
    parts.makeDiscovery = [](const QString &id, const QString &name, int port) {
        return std::make_shared<Discovery>(id, name, port);
    };
    return parts;
}

// The object is never deleted, so its destructor does not run at program exit.
SyncService &SyncService::instance()
{
    static SyncService *service = new SyncService(Parts::standard());
    return *service;
}

SyncService::SyncService(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
{
}

// The hook calls into this object and must not outlive it. It is removed only if this service
// installed it, since the database has a single hook that may belong to someone else.
SyncService::~SyncService()
{
    if (m_ownsWriteHook)
        NotesDb::instance().setOnChange({});
    if (m_engine)
        m_engine->stop();
}

// ---- Up and down ----

QCoro::Task<void> SyncService::ensureUp()
{
    // A caller belongs to the up period it arrived in: once a shutdown ends
    // that period, it stops asking.
    const quint64 generation = m_generation;
    // A caller that waited out someone else's start checks again: if that start failed, it tries
    // one itself. If a shutdown came in between, the generations differ and it returns without the
    // service being up.
    while (!m_up && generation == m_generation) {
        if (m_starting) {
            co_await qCoro(this, &SyncService::startSettled);
            continue;
        }
        // Set before the first suspension, so that callers arriving during the start wait for it
        // instead of starting a second one.
        m_starting = true;
        std::exception_ptr failure;
        try {
            co_await start(generation);
        } catch (...) {
            failure = std::current_exception(); // passed on below, once the start has settled
        }
        // Cleared before the signal, because waiting callers look at it again when they resume and
        // would otherwise go back to waiting.
        m_starting = false;
        Q_EMIT startSettled();
        if (failure)
            std::rethrow_exception(failure);
        // Leaves even if m_up is still false, which happens when a shutdown cut the start short.
        break;
    }
}

// A shutdown can run during any suspension here, so stale() is asked before going on to the next
// stage. m_up and the write hook are set last, after the final check.
QCoro::Task<void> SyncService::start(quint64 generation)
{
    const auto stale = [this, generation] { return generation != m_generation; };
    const QString name = co_await m_parts.deviceName();
    if (stale())
        co_return;
    NotesDb &db = NotesDb::instance();
    // One engine serves every up period: handlers of a stopped service may
    // still be waiting (for the user's answer to a pairing), and they keep
    // working on the engine they started on.
    if (!m_engine || !_serves(*m_engine, db))
        m_engine = m_parts.makeEngine(db, name);
    // Done on every start, so a reused engine gets the current callbacks as well.
    installEngineCallbacks();
    // Failing to listen does not stop the start: this device can still open exchanges itself.
    try {
        m_engine->start(m_parts.httpPort, m_parts.httpAddress);
    } catch (const std::exception &error) {
        qCInfo(lcSync) << "the sync service runs as a client only:" << error.what();
    }
    // Without any trusted device, leftover group data is cleared before discovery begins.
    try {
        if ((co_await TrustedDevices::peers(db)).isEmpty())
            co_await TrustedDevices::clearSyncGroup(db);
    } catch (...) {
        // If the start is stale, the shutdown that ended its period stops the engine itself.
        if (!stale())
            m_engine->stop();
        throw;
    }
    if (stale())
        co_return;

    // Made after the engine has started, because discovery is given the engine's port.
    std::shared_ptr<Discovery> discovery = m_parts.makeDiscovery(db.deviceId(), name, m_engine->port());
    // Stored before the wait, so a shutdown during discovery's start finds it and can stop it.
    m_discovery = discovery;
    co_await discovery->start();
    if (stale()) {
        // The shutdown may have called stop() before start() had finished, so it is stopped again
        // now.
        co_await discovery->stop();
        co_return;
    }
    db.setOnChange([this](int delayMs) { scheduleAutoSync(delayMs); });
    m_ownsWriteHook = true;
    // Must come before the call below, since scheduleAutoSync ignores requests while the service
    // is down.
    m_up = true;
    scheduleAutoSync(startDelayMs);
}

QCoro::Task<void> SyncService::shutdown()
{
    // Raised before anything suspends, so starts in progress and callers waiting for them see at
    // once that their period has ended.
    ++m_generation;
    m_up = false;
    if (m_autoSync)
        m_autoSync->cancel();
    m_rerun = false;
    if (m_ownsWriteHook) {
        NotesDb::instance().setOnChange({});
        m_ownsWriteHook = false;
    }
    if (std::shared_ptr<Discovery> discovery = m_discovery)
        co_await discovery->stop();
    // The engine is stopped but kept, and the next start can use it again.
    if (m_engine)
        m_engine->stop();
}

void SyncService::installEngineCallbacks()
{
    m_engine->onChanged = [this] { bumpRevision(); };
    m_engine->onSynced = [this] { markSynced(); };
    m_engine->onPeersChanged = [this] { handlePeersChanged(); };
    m_engine->onPairRequest = m_onPairRequest;
    m_engine->onPairFailed = [this](const QString &message) { Q_EMIT pairingFailed(message); };
    m_engine->onClipAuth = m_onClipAuthRequest;
}

void SyncService::setOnPairRequest(PairCallback callback)
{
    // Kept here as well as passed on, so that an engine made later receives it in
    // installEngineCallbacks.
    m_onPairRequest = std::move(callback);
    if (m_engine)
        m_engine->onPairRequest = m_onPairRequest;
}

void SyncService::setOnClipAuthRequest(ClipAuthCallback callback)
{
    m_onClipAuthRequest = std::move(callback);
    if (m_engine)
        m_engine->onClipAuth = m_onClipAuthRequest;
}

// ---- Automatic sync ----

void SyncService::scheduleAutoSync(int delayMs)
{
    if (!m_up)
        return;
    // Made from the clock of the moment, so a test's clock drives it.
    m_autoSync = Clock::instance().createTimer();
    // The returned task is dropped. A QCoro task starts at once and runs on without being awaited,
    // so runSilentSync has to handle its own failures.
    m_autoSync->start(delayMs, [this] { runSilentSync(); });
}

bool SyncService::autoSyncPending() const
{
    return m_autoSync && m_autoSync->isActive();
}

QCoro::Task<void> SyncService::runSilentSync()
{
    if (!m_up)
        co_return;
    // The run in progress may have read the store before the change that led here, so another one
    // is requested; quickSync schedules it when the current run ends.
    if (m_running) {
        m_rerun = true;
        co_return;
    }
    try {
        if ((co_await TrustedDevices::peers(NotesDb::instance())).isEmpty())
            co_return;
        co_await quickSync();
    } catch (const std::exception &error) {
        // Nobody asked for this run; the next change schedules another.
        qCInfo(lcSync) << "an automatic sync failed:" << error.what();
    }
}

// ---- Quick sync ----

QCoro::Task<QuickSyncResult> SyncService::quickSync(std::function<void(const QString &step)> onStep)
{
    // A joining caller holds the run itself, so it can read the outcome after m_running has been
    // reset. It waits in a loop on that run's own flag, and its onStep is not called.
    if (std::shared_ptr<Run> running = m_running) {
        while (!running->done)
            co_await qCoro(this, &SyncService::quickSyncSettled);
        if (running->failure)
            std::rethrow_exception(running->failure);
        co_return QuickSyncResult(*running->result);
    }
    auto run = std::make_shared<Run>();
    // Set before the first suspension, so that later callers join this run.
    m_running = run;
    try {
        run->result = co_await doQuickSync(std::move(onStep));
    } catch (...) {
        run->failure = std::current_exception(); // handed to every caller below
    }
    // The run is marked done and detached before the signal: resumed callers then leave their
    // loop, and a new call begins a new run instead of joining a finished one.
    run->done = true;
    m_running.reset();
    // If the service went down meanwhile, no follow-up is scheduled.
    if (m_rerun && m_up) {
        m_rerun = false;
        scheduleAutoSync(rerunDelayMs);
    }
    Q_EMIT quickSyncSettled();
    if (run->failure)
        std::rethrow_exception(run->failure);
    // A copy: callers that joined read the shared result after this one.
    co_return QuickSyncResult(*run->result);
}

QCoro::Task<QuickSyncResult> SyncService::doQuickSync(std::function<void(const QString &)> onStep)
{
    co_await ensureUp();
    NotesDb &db = NotesDb::instance();
    // A snapshot: the exchanges below can change the stored list, which is why it is read again
    // after the loop.
    const QList<TrustedDevice> devices = co_await TrustedDevices::peers(db);
    if (devices.isEmpty())
        co_return QuickSyncSummary::noTrustedDevices();
    if (onStep)
        onStep(QuickSyncSummary::lookingText());
    QHash<QString, Peer> answered;
    // Keyed by device id; if a device answers more than once, the last answer is used.
    for (const Peer &peer : co_await probe())
        answered.insert(peer.device, peer);

    // The engine of this run, even if the service restarts meanwhile.
    const std::shared_ptr<SyncEngine> engine = m_engine;
    QuickSyncSummary summary;
    QSet<QString> tried;
    for (const TrustedDevice &device : devices) {
        tried.insert(device.id);
        // Devices are handled one after another. For one that did not answer, value() gives a
        // default Peer, so syncOne goes by the host and not by whether the optional is set.
        co_await syncOne(engine, device, answered.value(device.id), true, summary, onStep);
    }
    // Devices that became trusted during the run (an exchange merged the
    // group's members) are tried quietly.
    for (const TrustedDevice &device : co_await TrustedDevices::peers(db)) {
        if (!tried.contains(device.id))
            co_await syncOne(engine, device, answered.value(device.id), false, summary, onStep);
    }
    if (summary.receivedAnything())
        bumpRevision();
    co_return summary.result();
}

QCoro::Task<void> SyncService::syncOne(std::shared_ptr<SyncEngine> engine, TrustedDevice device,
                                       std::optional<Peer> answered, bool reportFailures,
                                       QuickSyncSummary &summary, std::function<void(const QString &)> onStep)
{
    const QString name = QuickSyncSummary::nameOf(device.name, device.id);
    const bool found = answered && !answered->host.isEmpty();
    // The address from the current probe is preferred, otherwise the last known one is tried with
    // the configured port. A device with neither is reported as offline, or passed over if
    // failures are not to be reported.
    const QString host = found ? answered->host : device.lastHost;
    const std::optional<int> port = found ? std::optional<int>(answered->port) : m_parts.peerPort;
    if (host.isEmpty() || !engine) {
        if (reportFailures)
            summary.addFailure(QuickSyncSummary::offlineText(name));
        co_return;
    }
    if (onStep)
        onStep(QuickSyncSummary::syncingText(name));
    try {
        summary.addSynced(co_await engine->syncWith(device, host, port));
    } catch (const std::exception &error) {
        qCInfo(lcSync) << "the exchange with" << device.id << "failed:" << error.what();
        if (reportFailures)
            summary.addFailure(name + u": "_s + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<QList<Peer>> SyncService::probe()
{
    // Kept alive by this call even if a restart replaces it meanwhile.
    if (const std::shared_ptr<Discovery> discovery = m_discovery)
        co_return co_await discovery->probe();
    co_return QList<Peer>();
}

// ---- Pairing and the group ----

QCoro::Task<QString> SyncService::requestPair(Peer peer, QString code)
{
    co_await ensureUp();
    const std::shared_ptr<SyncEngine> engine = m_engine;
    co_return co_await engine->requestPair(std::move(peer), std::move(code));
}

QCoro::Task<QList<TrustedDevice>> SyncService::peers()
{
    return TrustedDevices::peers(NotesDb::instance());
}

QCoro::Task<void> SyncService::unpair(QString deviceId)
{
    co_await ensureUp();
    NotesDb &db = NotesDb::instance();
    // Read before the removal below, because the notice needs the device's data.
    const std::optional<TrustedDevice> device = co_await TrustedDevices::peerById(db, deviceId);
    if (const std::shared_ptr<SyncEngine> engine = m_engine; device && engine) {
        bool told = false;
        // The last known address is tried first, and the probe runs only if that did not reach the
        // device. A notice that reports false does not prevent the removal.
        if (!device->lastHost.isEmpty())
            told = co_await engine->notifyEvictPeer(*device, device->lastHost, m_parts.peerPort);
        // Not reached where it was last seen: wherever it answers now.
        QList<Peer> answered;
        if (!told)
            answered = co_await probe();
        for (const Peer &peer : answered) {
            if (peer.device == deviceId) {
                co_await engine->notifyEvictPeer(*device, peer.host, peer.port);
                break;
            }
        }
    }
    co_await TrustedDevices::removePeer(db, deviceId);
    handlePeersChanged();
}

QCoro::Task<void> SyncService::leaveGroup()
{
    co_await ensureUp();
    NotesDb &db = NotesDb::instance();
    const QList<TrustedDevice> devices = co_await TrustedDevices::peers(db);
    if (const std::shared_ptr<SyncEngine> engine = m_engine; !devices.isEmpty() && engine) {
        // Taken once, so every notice carries the same leaving time.
        const qint64 leftAt = Clock::instance().nowMs();
        QHash<QString, Peer> answered;
        for (const Peer &peer : co_await probe())
            answered.insert(peer.device, peer);
        // Every notice starts at once; then all are awaited.
        std::vector<QCoro::Task<bool>> notices;
        for (const TrustedDevice &device : devices) {
            const auto found = answered.constFind(device.id);
            const QString host = found != answered.constEnd() ? found->host : device.lastHost;
            // A device that neither answered nor has a last known host gets no notice.
            if (host.isEmpty())
                continue;
            const std::optional<int> port =
                found != answered.constEnd() ? std::optional<int>(found->port) : m_parts.peerPort;
            notices.push_back(engine->postGroupControl(device, host, u"/group/leave"_s, port,
                                                       WireJson::Json{{"left_at", leftAt}}));
        }
        // All notices are waited for before the group is cleared, and their results are not used.
        for (QCoro::Task<bool> &notice : notices)
            co_await notice;
    }
    co_await TrustedDevices::clearSyncGroup(db);
    handlePeersChanged();
}

QCoro::Task<QList<Peer>> SyncService::discoverDevices()
{
    co_await ensureUp();
    co_return co_await probe();
}

// ---- The engine's callbacks ----

void SyncService::bumpRevision()
{
    revision.setValue(revision.value() + 1);
}

void SyncService::markSynced()
{
    lastSyncAt.setValue(Clock::instance().nowMs());
}

void SyncService::handlePeersChanged()
{
    // Observers are told at once; the refresh then runs on as a dropped task and catches its own
    // errors.
    peersRevision.setValue(peersRevision.value() + 1);
    refreshAfterPeersChanged();
}

QCoro::Task<void> SyncService::refreshAfterPeersChanged()
{
    try {
        // With no trusted device left, the last sync time no longer applies and is cleared.
        // Otherwise a sync is scheduled, which has no effect while the service is down.
        if ((co_await TrustedDevices::peers(NotesDb::instance())).isEmpty())
            lastSyncAt.setValue(std::nullopt);
        else
            scheduleAutoSync(startDelayMs);
    } catch (const std::exception &error) {
        qCWarning(lcSync) << "the trusted devices could not be read after a change:" << error.what();
    }
}
