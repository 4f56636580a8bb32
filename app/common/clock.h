#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

// A timer that fires once. start() while active replaces the pending shot:
// calling it on every keystroke gives a debounce that fires once, delayMs
// after the last call. The callback runs on the thread that owns the timer
// and may start, cancel or delete the timer itself.
class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;

    virtual void start(qint64 delayMs, std::function<void()> callback) = 0;
    // Starts again with the last delay and callback; does nothing if the
    // timer was never started.
    virtual void restart() = 0;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

// Wall time and timers from one source, so that tests can move time by hand.
// Code asks Clock::instance() unless it was handed a clock of its own.
class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds since 1970-01-01T00:00:00Z.
    virtual qint64 nowMs() const = 0;
    // A new, inactive timer driven by this clock. The timer may outlive the
    // clock; it then never fires.
    virtual std::unique_ptr<OneShotTimer> createTimer() = 0;

    // The process-wide clock: the system one unless a test installed another.
    static Clock &instance();
    // Installs clock as the process-wide one (not owned); null restores the
    // system clock. Call on the main thread while no timer is pending.
    static void setInstance(Clock *clock);
};

// The real clock: QDateTime for the time and QTimer for timers (so timers
// need a running event loop on their thread).
class SystemClock final : public Clock {
public:
    qint64 nowMs() const override;
    std::unique_ptr<OneShotTimer> createTimer() override;
};
