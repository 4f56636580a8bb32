/*
 * Checks how application states turn into lifecycle events, and how those events start and stop
 * the shared SyncService. The watcher starts sync after its first paint; later Paused and Detached
 * stop it, and Resumed starts it again. Starting is asynchronous, so the tests let a running start
 * settle before they read isUp. TearDown shuts the shared instance down so that it does not run on
 * into the next test.
 */
#include "app/sync/sync_service.h"
#include "app/ui/sync/sync_lifecycle.h"
#include "tests/ui/home_fixture.h"

#include <QLabel>
#include <QTest>
#include <qcoro/qcorosignal.h>

namespace {

// Waits for the start the watcher set off, if one runs.
QCoro::Task<> startSettled(SyncService &sync)
{
    // Without this check the coroutine would wait for a signal that may never come when no start
    // is under way.
    if (sync.isStarting())
        co_await qCoro(&sync, &SyncService::startSettled);
}

using Lifecycle = SyncLifecycle::Lifecycle;

class SyncLifecycleTest : public HomeFixture {
protected:
    void TearDown() override
    {
        TestCoro::wait(SyncService::instance().shutdown());
        HomeFixture::TearDown();
    }
};

TEST_F(SyncLifecycleTest, PlatformStatesMapOntoTheLifecycle)
{
    struct Case {
        Qt::ApplicationState state;
        // Decides the outcome for the Active state: it counts as Resumed after a pause, and
        // otherwise as Inactive.
        bool wasPaused;
        Lifecycle lifecycle;
    };
    const Case cases[] = {
        {Qt::ApplicationActive, false, Lifecycle::Inactive}, // focus back: nothing to resume
        {Qt::ApplicationActive, true, Lifecycle::Resumed},
        {Qt::ApplicationInactive, false, Lifecycle::Inactive},
        {Qt::ApplicationHidden, false, Lifecycle::Hidden}, // sync goes on
        {Qt::ApplicationSuspended, false, Lifecycle::Paused},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SyncLifecycle::lifecycleFor(c.state, c.wasPaused), c.lifecycle) << int(c.state) << c.wasPaused;
}

TEST_F(SyncLifecycleTest, SyncRunsWhileTheApplicationIsInUse)
{
    SyncService &sync = SyncService::instance();
    // The instance is shared by the process, so it is stopped first to make sure that the start
    // seen below comes from the watcher.
    TestCoro::wait(sync.shutdown());
    auto *child = new QLabel(QStringLiteral("home"));
    auto watcher = std::make_unique<SyncLifecycle>(child);
    QCoreApplication::processEvents();
    EXPECT_FALSE(sync.isUp() || sync.isStarting()) << "started before its first paint";
    watcher->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sync.isUp() || sync.isStarting(); }, 30000));
    TestCoro::wait(startSettled(sync));
    EXPECT_TRUE(sync.isUp()); // started once it painted
    EXPECT_EQ(child->parentWidget(), watcher.get());

    struct Step {
        Lifecycle event;
        bool up;
    };
    // The steps run in order on one service, so each starts from the state the last one left. The
    // second Inactive follows Paused and expects sync to stay down: only Resumed brings it back.
    const Step steps[] = {
        {Lifecycle::Inactive, true},  {Lifecycle::Hidden, true},  {Lifecycle::Paused, false},
        {Lifecycle::Inactive, false}, {Lifecycle::Resumed, true}, {Lifecycle::Detached, false},
        {Lifecycle::Resumed, true},
    };
    for (const Step &step : steps) {
        watcher->handleLifecycle(step.event);
        TestCoro::wait(startSettled(sync));
        EXPECT_EQ(sync.isUp(), step.up) << int(step.event);
    }

    // Going away does not stop sync.
    watcher.reset();
    EXPECT_TRUE(sync.isUp());
}

} // namespace
