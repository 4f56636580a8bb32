/*
 * Supplies the system time and QTimer-based one-shot timers, and holds the switch that puts
 * another clock in their place.
 */
#include "app/common/clock.h"

#include <QDateTime>
#include <QTimer>

namespace {

class QtOneShotTimer final : public OneShotTimer {
public:
    QtOneShotTimer()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            // A copy, because the callback may replace or delete this timer.
            const std::function<void()> callback = m_callback;
            if (callback)
                callback();
        });
    }

    void start(qint64 delayMs, std::function<void()> callback) override
    {
        // A negative delay counts as 0; even then the callback runs from the event loop, not
        // inside start().
        m_delayMs = qMax<qint64>(0, delayMs);
        m_callback = std::move(callback);
        m_timer.start(std::chrono::milliseconds(m_delayMs));
    }

    void restart() override
    {
        if (m_callback)
            m_timer.start(std::chrono::milliseconds(m_delayMs));
    }

    // Keeps the delay and callback, so restart() still works after a cancel.
    void cancel() override { m_timer.stop(); }

    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    qint64 m_delayMs = 0;
    std::function<void()> m_callback;
};

// Not owned: the installed clock must stay alive until another one or null replaces it.
Clock *g_installed = nullptr;

} // namespace

qint64 SystemClock::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

std::unique_ptr<OneShotTimer> SystemClock::createTimer()
{
    return std::make_unique<QtOneShotTimer>();
}

Clock &Clock::instance()
{
    static SystemClock system;
    // Looked up on each call, so a swap affects later calls but not timers already created.
    return g_installed ? *g_installed : system;
}

void Clock::setInstance(Clock *clock)
{
    g_installed = clock;
}
