/*
 * Tests one-shot timers on two clocks: a fake one whose time moves only in advance(), and the
 * system one, driven by the event loop. With the fake clock, callbacks run inside advance() and
 * read the time of their own shot from nowMs(), so the tests can expect exact milliseconds. The
 * process-wide clock can be swapped for a fake and has to be put back.
 */
#include "app/common/clock.h"
#include "app/common/fake_clock.h"

#include <QDateTime>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(FakeClock, RestartedDebounceFiresOnceAfterTheLastStart)
{
    FakeClock clock(10'000);
    const auto timer = clock.createTimer();
    std::vector<qint64> firedAt;
    // Starting a timer that is already pending replaces its shot, which is what makes this a
    // debounce.
    const auto edit = [&] { timer->start(700, [&] { firedAt.push_back(clock.nowMs()); }); };

    edit();
    clock.advance(500);
    edit(); // typing again before the first shot moves it
    // The clock now reads 11'000. The first edit's shot, due at 10'700, has been dropped; the
    // second, made at 10'500, is due at 11'200.
    clock.advance(500);
    EXPECT_TRUE(firedAt.empty());
    EXPECT_TRUE(timer->isActive());

    clock.advance(200);
    EXPECT_EQ(firedAt, std::vector<qint64>{11'200});
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(clock.nowMs(), 11'200);

    clock.advance(5'000);
    EXPECT_EQ(firedAt.size(), 1u);

    // restart() re-arms with the last delay and callback.
    timer->restart();
    // Restarted at 16'200 with the delay of 700, the timer is due at 16'900; this stops one
    // millisecond short.
    clock.advance(699);
    EXPECT_EQ(firedAt.size(), 1u);
    clock.advance(1);
    EXPECT_EQ(firedAt, (std::vector<qint64>{11'200, 16'900}));
}

TEST(FakeClock, CancelledTimerNeverFires)
{
    FakeClock clock;
    const auto timer = clock.createTimer();
    int fired = 0;
    timer->start(100, [&] { ++fired; });
    timer->cancel();
    EXPECT_FALSE(timer->isActive());
    clock.advance(1'000);
    EXPECT_EQ(fired, 0);

    // Destroying a pending timer cancels it too.
    auto dropped = clock.createTimer();
    dropped->start(10, [&] { ++fired; });
    dropped.reset();
    EXPECT_EQ(clock.pendingTimers(), 0);
    clock.advance(100);
    EXPECT_EQ(fired, 0);
}

TEST(FakeClock, FiresInTimeOrderWithTheTimeOfEachShot)
{
    FakeClock clock(1'000);
    std::vector<std::unique_ptr<OneShotTimer>> timers;
    QStringList order;
    // The name is captured by value because the parameter is gone when the shot fires.
    const auto add = [&](const QString &name, qint64 delay) {
        timers.push_back(clock.createTimer());
        timers.back()->start(delay,
                             [&clock, &order, name] { order << QStringLiteral("%1@%2").arg(name).arg(clock.nowMs()); });
    };
    add(QStringLiteral("mirror"), 600);
    add(QStringLiteral("sync"), 2'500);
    add(QStringLiteral("save"), 300);
    add(QStringLiteral("toast"), 300); // same time as save, started later

    // A shot that starts another timer due within the same advance.
    auto chained = clock.createTimer();
    auto follow = clock.createTimer();
    // The follow-up is started at 1'400 and due at 1'500, before mirror at 1'600, so advance() has
    // to look for the next due timer again after every shot.
    chained->start(400, [&] {
        order << QStringLiteral("chained@%1").arg(clock.nowMs());
        follow->start(100, [&] { order << QStringLiteral("follow@%1").arg(clock.nowMs()); });
    });

    clock.advance(1'000);
    EXPECT_EQ(order,
              QStringList({QStringLiteral("save@1300"), QStringLiteral("toast@1300"), QStringLiteral("chained@1400"),
                           QStringLiteral("follow@1500"), QStringLiteral("mirror@1600")}));
    EXPECT_EQ(clock.nowMs(), 2'000);
    // Only sync is left, due at 3'500.
    EXPECT_EQ(clock.pendingTimers(), 1);

    // Ends exactly on sync's due time: a shot due at the end of an advance still fires.
    clock.advance(1'500);
    EXPECT_EQ(order.last(), QStringLiteral("sync@3500"));
}

TEST(FakeClock, TimerMayDeleteItselfAndOutliveTheClock)
{
    auto clock = std::make_unique<FakeClock>();
    auto timer = clock->createTimer();
    int fired = 0;
    timer->start(5, [&] {
        ++fired;
        // Destroys the timer from inside its own callback, so the clock must not touch it once the
        // callback returns.
        timer.reset();
    });
    clock->advance(10);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer);

    auto orphan = clock->createTimer();
    orphan->start(5, [&] { ++fired; });
    clock.reset();
    EXPECT_FALSE(orphan->isActive());
    // With its clock gone, a timer still accepts start() and cancel(), but nothing fires.
    orphan->start(5, [&] { ++fired; });
    orphan->cancel();
    EXPECT_EQ(fired, 1);
}

TEST(Clock, InstanceIsTheSystemClockUnlessReplaced)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const qint64 now = Clock::instance().nowMs();
    EXPECT_GE(now, before);
    EXPECT_LE(now, QDateTime::currentMSecsSinceEpoch());

    FakeClock fake(42);
    Clock::setInstance(&fake);
    EXPECT_EQ(Clock::instance().nowMs(), 42);
    // Null brings the system clock back. This has to happen before the fake goes out of scope, or
    // the instance would point at a dead object.
    Clock::setInstance(nullptr);
    EXPECT_GE(Clock::instance().nowMs(), before);
}

TEST(SystemClock, TimerFiresOnceFromTheEventLoopAndCancels)
{
    SystemClock clock;
    const auto timer = clock.createTimer();
    int fired = 0;

    // A delay of 0 is due at the next pass of the event loop, so one processEvents() is enough to
    // expose a shot that was not cancelled.
    timer->start(0, [&] { ++fired; });
    timer->cancel();
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 0);

    timer->start(0, [&] { ++fired; });
    timer->restart(); // replaces the pending shot
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired > 0; }));
    // One more pass gives a wrongly kept first shot the chance to show itself.
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isActive());
}

} // namespace
