#pragma once

#include "app/common/clock.h"

#include <memory>

// A clock for tests: time stands still until advance() moves it, and timers
// fire only inside advance(), so a test drives debounces without sleeping.
//
//     FakeClock clock(1000);
//     Clock::setInstance(&clock);
//     ... code under test starts timers ...
//     clock.advance(700); // fires every timer due by then, in time order
//
// Single-threaded: use it from the test's thread only.
class FakeClock final : public Clock {
public:
    explicit FakeClock(qint64 startMs = 0);
    ~FakeClock() override;

    qint64 nowMs() const override;
    std::unique_ptr<OneShotTimer> createTimer() override;

    // Moves time forward by ms (negative counts as 0). Each timer due by the
    // new time fires in order of its due time (equal times: in the order they
    // were started), with nowMs() reading its due time while it runs. Timers
    // that callbacks start fire in the same call when due by the new time.
    void advance(qint64 ms);
    // Number of timers waiting to fire.
    int pendingTimers() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
