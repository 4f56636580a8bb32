/*
 * Checks what the sync service reports, which devices it contacts and when its automatic runs
 * come. SetUp gives it factories for a fake engine and a fake discovery, which it calls when it
 * comes up, so engine() and discovery() can be used only after up() or a quick sync. A start
 * schedules a run 400 ms later; tests reach it by moving the clock and then making round trips to
 * the store, which let waiting coroutines go on. Gates hold the device name or an exchange so that
 * calls overlap at a known point.
 */
#include "app/common/credential_store.h"
#include "app/common/tr.h"
#include "app/data/store/ids.h"
#include "app/data/sync/sync_rows.h"
#include "app/data/sync/trusted_devices.h"
#include "app/sync/sync_service.h"
#include "tests/data/notes_db_fixture.h"
#include "tests/support/coro_wait.h"
#include "tests/support/qt_printers.h"
#include "tests/sync/sync_service_fakes.h"

using namespace Qt::StringLiterals;

namespace {

struct Device {
    QString id;
    QString name;
    QString lastHost;
};

} // namespace

// The service over a real store, with its engine, discovery and clock
// replaced: exchanges answer from tables and time moves by hand.
class SyncServiceTest : public NotesDbFixture {
protected:
    void SetUp() override
    {
        NotesDbFixture::SetUp();
        // The instance is global and points into this fixture, so TearDown has to clear it before
        // the fixture goes.
        CredentialStore::setInstance(&m_secrets);
        openDb();
        SyncService::Parts parts;
        parts.deviceName = [this] { return deviceName(); };
        parts.makeEngine = [this](NotesDb &db, const QString &name) {
            auto engine = std::make_shared<FakeEngine>(db, name);
            engines.append(engine);
            return engine;
        };
        parts.makeDiscovery = [this](const QString &id, const QString &name, int port) {
            auto discovery = std::make_shared<FakeDiscovery>(id, name, port);
            // The answers are copied when the discovery is made, so a test has to fill them before
            // the service first comes up.
            discovery->answers = answers;
            discoveries.append(discovery);
            return discovery;
        };
        service = std::make_unique<SyncService>(parts);
    }

    void TearDown() override
    {
        // The service goes first: its factories capture this fixture, and it works with the
        // credential store and database that are taken down next.
        service.reset();
        CredentialStore::setInstance(nullptr);
        NotesDbFixture::TearDown();
    }

    QCoro::Task<QString> deviceName()
    {
        // A closed gate stops a start here, before the service has an engine or discovery.
        co_await nameGate.pass();
        co_return u"This device"_s;
    }

    NotesDb &db() { return NotesDb::instance(); }
    // The cast holds because makeEngine creates nothing but FakeEngine. The service must have an
    // engine by then.
    FakeEngine &engine() { return *static_cast<FakeEngine *>(service->engine()); }
    // The newest one, as the service may make another at a later start; the list must not be
    // empty.
    FakeDiscovery &discovery() { return *discoveries.last(); }

    void up() { TestCoro::wait(service->ensureUp()); }

    void trust(const Device &device)
    {
        TrustedDevice trusted;
        trusted.id = device.id;
        trusted.name = device.name;
        trusted.lastHost = device.lastHost;
        trusted.secret = newSecret();
        // Each device gets a later time than the one before, from 101 up. Tests expect exchanges
        // in the order of trusting.
        trusted.trustedAt = ++m_trustedAt;
        TestCoro::wait(TrustedDevices::addPeer(db(), trusted));
    }

    // Lets work that waits for the store go on: each round trip to the
    // store's worker lets the continuations queued before it run.
    bool settlesTo(const std::function<bool()> &condition)
    {
        // The limit of 50 trips turns a condition that is never met into a failed expectation
        // instead of a hang. The condition is tested before the first trip, so one that already
        // holds costs none.
        for (int trip = 0; trip < 50 && !condition(); ++trip)
            TestCoro::wait(TrustedDevices::peers(db()));
        return condition();
    }

    // The condition never holds, so all 50 trips are made. Used before checking that something did
    // not happen, where there is no event to wait for.
    void letWaitingWorkRun() { settlesTo([] { return false; }); }

    QuickSyncResult quickSync() { return TestCoro::wait(service->quickSync()); }

    MemoryCredentialStore m_secrets;
    qint64 m_trustedAt = 100;
    Gate nameGate;
    QList<Peer> answers;
    QList<std::shared_ptr<FakeEngine>> engines;
    QList<std::shared_ptr<FakeDiscovery>> discoveries;
    std::unique_ptr<SyncService> service;
};

TEST_F(SyncServiceTest, WithoutTrustedDevicesNothingIsProbed)
{
    up();
    const QuickSyncResult result = quickSync();
    EXPECT_FALSE(result.ok);
    // Having no devices is reported apart from failing with them: the cases of the next test
    // expect noPeers to be false even when every device fails.
    EXPECT_TRUE(result.noPeers);
    EXPECT_EQ(result.message, u"还没有绑定设备"_s);
    m_clock.advance(400); // the automatic run after the start
    letWaitingWorkRun();
    EXPECT_EQ(discovery().probes, 0);
    EXPECT_TRUE(engine().syncs.isEmpty());
}

TEST_F(SyncServiceTest, TheVerdictSumsTheDevicesAndNamesTheFirstFailure)
{
    // An empty failure means that the exchange succeeds with the report.
    struct Outcome {
        SyncReport report{};
        QString failure{};
    };
    struct Case {
        const char *name;
        bool english;
        QList<Device> devices;
        QHash<QString, Outcome> outcomes;
        bool ok;
        QString message;
        qint64 revisionRise;
    };
    const QString unnamed = u"0a1b2c3d4e5f6a7b"_s;
    // The report's numbers appear in the message as received, sent, media and version ties, and
    // zeros are left out: {3, 0, 2, 0} reads as 3 rows and 2 media, {1, 2, 0, 4} as received 1,
    // sent 2 and 4 ties. One device that succeeds makes the verdict ok and moves a failure into
    // brackets. If all fail, the first failure is the whole message, so Study is named and Laptop
    // is not. A device with no address that no probe finds counts as offline, and one without a
    // name is shown by its id.
    const Case cases[] = {
        {"up to date, one offline",
         false,
         {{u"a1"_s, u"Study"_s, u"10.0.0.2"_s}, {u"b1"_s, u"Laptop"_s, QString()}},
         {},
         true,
         u"已经一致（Laptop 不在线）"_s,
         0},
        {"unnamed device offline", false, {{unnamed, QString(), QString()}}, {}, false, unnamed + u" 不在线"_s, 0},
        {"rows and media received",
         false,
         {{u"a1"_s, u"Study"_s, u"10.0.0.2"_s}},
         {{u"a1"_s, {SyncReport{3, 0, 2, 0}}}},
         true,
         u"收下 3 条，媒体 2 个"_s,
         1},
        {"every part, in English",
         true,
         {{u"a1"_s, u"Study"_s, u"10.0.0.2"_s}, {u"b1"_s, u"Laptop"_s, u"10.0.0.3"_s}},
         {{u"a1"_s, {SyncReport{1, 2, 0, 4}}}, {u"b1"_s, {SyncReport{}, u"Peer returned 500"_s}}},
         true,
         u"received 1, sent 2, 4 version ties merged by content (Laptop: Peer returned 500)"_s,
         1},
        {"all fail",
         false,
         {{u"a1"_s, u"Study"_s, u"10.0.0.2"_s}, {u"b1"_s, u"Laptop"_s, u"10.0.0.3"_s}},
         {{u"a1"_s, {SyncReport{}, u"对方返回 500"_s}}, {u"b1"_s, {SyncReport{}, u"连接被拒绝"_s}}},
         false,
         u"Study: 对方返回 500"_s,
         0},
    };
    up();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A setting that outlives the test, so it is put back after the last case.
        setEnglishShown(c.english);
        // The service stays up through all cases, so the devices of the previous one have to be
        // removed, and the engine's tables emptied below.
        TestCoro::wait(TrustedDevices::clearSyncGroup(db()));
        for (const Device &device : c.devices)
            trust(device);
        engine().reports.clear();
        engine().failures.clear();
        for (auto it = c.outcomes.begin(); it != c.outcomes.end(); ++it) {
            engine().reports.insert(it.key(), it->report);
            if (!it->failure.isEmpty())
                engine().failures.insert(it.key(), it->failure);
        }
        // The revision keeps counting from case to case, so only its rise is compared: 1 in the
        // cases where rows arrive, 0 where none do.
        const qint64 revision = service->revision.value();
        const QuickSyncResult result = quickSync();
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_FALSE(result.noPeers);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(service->revision.value() - revision, c.revisionRise);
    }
    setEnglishShown(false);
}

TEST_F(SyncServiceTest, TheProbedAddressWinsAndItsPortIsUsedOnlyForDevicesThatAnswered)
{
    // a1 is found at an address other than the one on record, while b1 does not answer and keeps
    // its recorded address, without a port.
    answers = {Peer{u"a1"_s, u"Study"_s, u"192.168.1.5"_s, 47900}};
    trust({u"a1"_s, u"Study"_s, u"10.0.0.2"_s});
    trust({u"b1"_s, u"Laptop"_s, u"10.0.0.3"_s});
    QStringList steps;
    // No call to up() comes before this: the quick sync starts the service itself.
    TestCoro::wait(service->quickSync([&steps](const QString &step) { steps.append(step); }));
    ASSERT_EQ(engine().syncs.size(), 2);
    EXPECT_EQ(engine().syncs[0].host, u"192.168.1.5"_s);
    EXPECT_EQ(engine().syncs[0].port, 47900);
    EXPECT_EQ(engine().syncs[1].host, u"10.0.0.3"_s);
    EXPECT_EQ(engine().syncs[1].port, std::nullopt);
    EXPECT_EQ(steps, (QStringList{u"正在找设备…"_s, u"和 Study 对齐…"_s, u"和 Laptop 对齐…"_s}));
    EXPECT_EQ(discovery().probes, 1);
}

TEST_F(SyncServiceTest, DevicesTrustedDuringARunAreTriedQuietly)
{
    trust({u"a1"_s, u"Study"_s, u"10.0.0.2"_s});
    up();
    // The exchange with a1 merges the group: two members join, one of them
    // without any address and one that fails.
    engine().duringExchange = [this](QString device) -> QCoro::Task<> {
        // Without this check the exchange with d1 would add both members a second time.
        if (device == u"a1"_s) {
            trust({u"c1"_s, u"Phone"_s, QString()});
            trust({u"d1"_s, u"Tablet"_s, u"10.0.0.9"_s});
        }
        co_return;
    };
    engine().failures.insert(u"d1"_s, u"对方返回 500"_s);
    const QuickSyncResult result = quickSync();
    EXPECT_TRUE(result.ok);
    // The message mentions neither the missing address of c1 nor the failure of d1, though for
    // devices known at the start both would appear in brackets.
    EXPECT_EQ(result.message, u"已经一致"_s);
    // The calls are a1 and d1; c1 has no address to try.
    ASSERT_EQ(engine().syncs.size(), 2);
    EXPECT_EQ(engine().syncs[1].device, u"d1"_s);
}

TEST_F(SyncServiceTest, ASecondCallerSharesTheRunningQuickSync)
{
    trust({u"a1"_s, u"Study"_s, u"10.0.0.2"_s});
    up();
    engine().reports.insert(u"a1"_s, SyncReport{1, 0, 0, 0});
    // Holds the first run inside its exchange, so the second call is certain to find it running.
    engine().exchanges.close();
    QStringList firstSteps;
    QStringList secondSteps;
    QCoro::Task<QuickSyncResult> first =
        service->quickSync([&firstSteps](const QString &step) { firstSteps.append(step); });
    // Waits until the exchange has been recorded; a second call made earlier might meet the first
    // at some other stage.
    ASSERT_TRUE(settlesTo([this] { return engine().syncs.size() == 1; }));
    QCoro::Task<QuickSyncResult> second =
        service->quickSync([&secondSteps](const QString &step) { secondSteps.append(step); });
    engine().exchanges.open();
    const QuickSyncResult one = TestCoro::wait(std::move(first));
    const QuickSyncResult two = TestCoro::wait(std::move(second));
    EXPECT_EQ(one.message, u"收下 1 条"_s);
    EXPECT_EQ(two.message, one.message);
    EXPECT_EQ(two.ok, one.ok);
    EXPECT_EQ(engine().syncs.size(), 1);
    // The two steps are the search and the exchange with the one device. The second caller gets
    // the result but none of the steps.
    EXPECT_EQ(firstSteps.size(), 2);
    EXPECT_TRUE(secondSteps.isEmpty());
}

TEST_F(SyncServiceTest, WritesDuringAQuickSyncRunItAgainHalfASecondAfterIt)
{
    trust({u"a1"_s, u"Study"_s, u"10.0.0.2"_s});
    up();
    // Closed before the clock moves, or the run could finish before the write below is made.
    engine().exchanges.close();
    m_clock.advance(400); // the run after the start, held in its exchange
    ASSERT_TRUE(settlesTo([this] { return engine().syncs.size() == 1; }));

    TestCoro::wait(db().createDoc(u"# Typed meanwhile"_s)); // the write hook: a run in 2500 ms
    m_clock.advance(2500);
    letWaitingWorkRun();
    // The run due after the write comes while the first is still held, so it must not start an
    // exchange beside it.
    EXPECT_EQ(engine().syncs.size(), 1) << "folded into a re-run";

    engine().exchanges.open();
    // The clock may move only once the re-run is scheduled; moved earlier, it would not count
    // towards the half second.
    ASSERT_TRUE(settlesTo([this] { return service->autoSyncPending(); }));
    // One millisecond short of the 500, to show that the run does not come early; the single step
    // below completes it.
    m_clock.advance(499);
    letWaitingWorkRun();
    EXPECT_EQ(engine().syncs.size(), 1);
    m_clock.advance(1);
    EXPECT_TRUE(settlesTo([this] { return engine().syncs.size() == 2; }));
}

TEST_F(SyncServiceTest, AShutdownDropsThePendingRunAndTheNextStartSyncsSoon)
{
    trust({u"a1"_s, u"Study"_s, u"10.0.0.2"_s});
    up();
    EXPECT_TRUE(service->autoSyncPending());
    // The run scheduled by the start is still pending here, as the clock has not moved since.
    TestCoro::wait(service->shutdown());
    EXPECT_FALSE(service->autoSyncPending());
    EXPECT_FALSE(engine().running);
    EXPECT_FALSE(discovery().open);
    m_clock.advance(10000);
    // A write normally schedules a run after 2500 ms. The 10,000 ms on either side exceed both
    // that delay and the 400 ms of a start, so a timer left over or newly set would have fired.
    TestCoro::wait(db().createDoc(u"# Written while down"_s));
    m_clock.advance(10000);
    letWaitingWorkRun();
    EXPECT_TRUE(engine().syncs.isEmpty());

    up();
    // The 400 ms count anew from this start: nothing at 399, the exchange at 400.
    m_clock.advance(399);
    letWaitingWorkRun();
    EXPECT_TRUE(engine().syncs.isEmpty());
    m_clock.advance(1);
    EXPECT_TRUE(settlesTo([this] { return engine().syncs.size() == 1; }));
    EXPECT_EQ(engines.size(), 1) << "one engine serves every up period";
}

TEST_F(SyncServiceTest, OverlappingStartsAndShutdownsLeaveOneServiceOrNone)
{
    // Two callers and a shutdown while the start waits for the name.
    nameGate.close();
    QCoro::Task<> first = service->ensureUp();
    QCoro::Task<> second = service->ensureUp();
    EXPECT_TRUE(service->isStarting());
    // The name is still held back, so this wait can end only if a shutdown does not wait for the
    // start in progress.
    TestCoro::wait(service->shutdown());
    nameGate.open();
    TestCoro::wait(std::move(first));
    TestCoro::wait(std::move(second));
    EXPECT_FALSE(service->isUp());
    // The start noticed the shutdown once it had the name, and gave up before making anything.
    EXPECT_TRUE(discoveries.isEmpty());
    EXPECT_TRUE(engines.isEmpty());

    // A resume while that kind of start is still on its way: it waits for
    // the stale start to give up, then starts once.
    nameGate.close();
    QCoro::Task<> launch = service->ensureUp();
    TestCoro::wait(service->shutdown());
    // Both calls are made while the first start is stale but not finished, so they have to share a
    // single new start.
    QCoro::Task<> resume = service->ensureUp();
    QCoro::Task<> scan = service->ensureUp();
    nameGate.open();
    TestCoro::wait(std::move(launch));
    TestCoro::wait(std::move(resume));
    TestCoro::wait(std::move(scan));
    EXPECT_TRUE(service->isUp());
    ASSERT_EQ(engines.size(), 1);
    // Three callers asked, yet the engine was started once: the stale start never reached it.
    EXPECT_EQ(engines[0]->starts, 1);
    EXPECT_TRUE(engines[0]->running);
    ASSERT_EQ(discoveries.size(), 1);
    EXPECT_TRUE(discoveries[0]->open);

    // A shutdown after the store was read but before discovery opened.
    TestCoro::wait(service->shutdown());
    QCoro::Task<> again = service->ensureUp();
    TestCoro::wait(service->shutdown());
    TestCoro::wait(std::move(again));
    EXPECT_FALSE(service->isUp());
    // The engine from the earlier start is the one to check, since it is kept across shutdowns.
    EXPECT_FALSE(engines[0]->running);
    // The interrupted start may or may not have made a discovery of its own, so every one made so
    // far has to be closed.
    for (const auto &discovery : discoveries)
        EXPECT_FALSE(discovery->open);
}

TEST_F(SyncServiceTest, UnpairingTellsTheDeviceWhereverItCanBeFound)
{
    answers = {Peer{u"b1"_s, u"Laptop"_s, u"192.168.1.9"_s, 47900}};
    trust({u"a1"_s, u"Study"_s, u"10.0.0.2"_s});
    trust({u"b1"_s, u"Laptop"_s, QString()});
    TestCoro::wait(SyncRows::metaSet(db(), u"group_id"_s, u"g1"_s));
    up();
    engine().reachable = {u"10.0.0.2"_s};
    // Set by hand as a marker: it must survive while a device remains and be cleared with the last
    // one.
    service->lastSyncAt.setValue(5000);
    m_clock.advance(400); // let the start's run pass
    letWaitingWorkRun();
    // Taken after the start's own run, which probes too, so that the counts below concern the
    // unpairing alone.
    const int probesBefore = discovery().probes;

    // No address on record: found by a probe.
    TestCoro::wait(service->unpair(u"b1"_s));
    // The probed host is not among the reachable ones, so the notice is recorded but not
    // delivered; the device is dropped all the same.
    ASSERT_EQ(engine().evictions.size(), 1);
    EXPECT_EQ(engine().evictions[0].host, u"192.168.1.9"_s);
    EXPECT_EQ(engine().evictions[0].port, 47900);
    EXPECT_EQ(discovery().probes, probesBefore + 1);
    EXPECT_EQ(service->peersRevision.value(), 1);
    EXPECT_TRUE(settlesTo([this] { return service->autoSyncPending(); })) << "one device left: a run in 400 ms";
    EXPECT_EQ(service->lastSyncAt.value(), 5000);

    // Told at its last address: no probe. The last device leaves no group.
    TestCoro::wait(service->unpair(u"a1"_s));
    ASSERT_EQ(engine().evictions.size(), 2);
    EXPECT_EQ(engine().evictions[1].host, u"10.0.0.2"_s);
    // The clock has not moved since the first unpairing, so the run it scheduled cannot have added
    // a probe either.
    EXPECT_EQ(discovery().probes, probesBefore + 1);
    EXPECT_TRUE(settlesTo([this] { return !service->lastSyncAt.value().has_value(); }));
    EXPECT_TRUE(TestCoro::wait(TrustedDevices::peers(db())).isEmpty());
    // The group id was stored at the top of the test, so its absence shows that it was removed.
    EXPECT_FALSE(TestCoro::wait(SyncRows::metaGet(db(), u"group_id"_s)).has_value());
}

TEST_F(SyncServiceTest, LeavingTheGroupTellsEveryDeviceWithAnAddress)
{
    answers = {Peer{u"c1"_s, u"Phone"_s, u"192.168.1.7"_s, 47900}};
    trust({u"a1"_s, u"Study"_s, u"10.0.0.2"_s});
    trust({u"b1"_s, u"Laptop"_s, QString()});
    trust({u"c1"_s, u"Phone"_s, u"10.0.0.4"_s});
    up();
    service->lastSyncAt.setValue(5000);
    TestCoro::wait(service->leaveGroup());
    // b1 has no address on record and does not answer the probe, so it cannot be told, and leaving
    // goes ahead without it.
    ASSERT_EQ(engine().leaves.size(), 2);
    EXPECT_EQ(engine().leaves[0].device, u"a1"_s);
    EXPECT_EQ(engine().leaves[0].port, std::nullopt);
    EXPECT_EQ(engine().leaves[1].host, u"192.168.1.7"_s);
    EXPECT_EQ(engine().leaves[1].port, 47900);
    // The clock stands still during the test, so the time of leaving can be compared exactly.
    EXPECT_EQ(engine().leaves[1].payload, (WireJson::Json{{"left_at", m_clock.nowMs()}}));
    EXPECT_TRUE(TestCoro::wait(TrustedDevices::peers(db())).isEmpty());
    EXPECT_TRUE(settlesTo([this] { return !service->lastSyncAt.value().has_value(); }));
}

TEST_F(SyncServiceTest, CallbacksReachTheRunningEngineAtOnce)
{
    up();
    EXPECT_FALSE(engine().onPairRequest);
    // The engine already exists, so the service has to pass the callback on now and not merely at
    // the next start.
    service->setOnPairRequest([](PairRequest) -> QCoro::Task<bool> { co_return true; });
    service->setOnClipAuthRequest([](QString) -> QCoro::Task<bool> { co_return false; });
    EXPECT_TRUE(engine().onPairRequest);
    EXPECT_TRUE(engine().onClipAuth);
    // Clearing must reach the engine as well, or it would go on calling the old handler.
    service->setOnPairRequest(nullptr);
    EXPECT_FALSE(engine().onPairRequest);

    // The engine's own callbacks drive the notifiers.
    engine().notifyChanged();
    EXPECT_EQ(service->revision.value(), 1);
    engine().notifySynced();
    // The notifier takes its time from the test's clock, which has not moved.
    EXPECT_EQ(service->lastSyncAt.value(), m_clock.nowMs());
}
