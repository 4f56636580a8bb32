/*
 * Keeps time as a plain number that moves inside advance(), which also runs the callbacks that
 * come due. Starting a timer puts a Pending entry with its due time into the shared State, and
 * cancelling takes that entry out. The clock holds State by a shared pointer and its timers by
 * weak ones, so a timer that outlives the clock does nothing.
 */
#include "app/common/fake_clock.h"

#include <algorithm>
#include <vector>

struct FakeClock::State {
    struct Pending {
        quint64 timerId;
        qint64 dueMs;
        quint64 sequence; // start order, to break ties between equal due times
        std::function<void()> callback;
    };

    qint64 nowMs = 0;
    quint64 nextTimerId = 1;
    quint64 nextSequence = 0;
    // At most one entry per timer id, because restart() cancels before it adds. Unsorted, so
    // advance() has to search for the earliest.
    std::vector<Pending> pending;

    void cancel(quint64 timerId)
    {
        std::erase_if(pending, [&](const Pending &entry) { return entry.timerId == timerId; });
    }

    bool isPending(quint64 timerId) const
    {
        return std::any_of(pending.begin(), pending.end(),
                           [&](const Pending &entry) { return entry.timerId == timerId; });
    }
};

namespace {

class FakeOneShotTimer final : public OneShotTimer {
public:
    explicit FakeOneShotTimer(const std::shared_ptr<FakeClock::State> &state)
        : m_state(state)
        , m_id(state->nextTimerId++)
    {
    }

    ~FakeOneShotTimer() override { cancel(); }

    void start(qint64 delayMs, std::function<void()> callback) override
    {
        m_delayMs = qMax<qint64>(0, delayMs);
        m_callback = std::move(callback);
        restart();
    }

    void restart() override
    {
        const auto state = m_state.lock();
        // No callback is stored before the first start(), so an earlier restart() schedules
        // nothing.
        if (!state || !m_callback)
            return;
        state->cancel(m_id);
        state->pending.push_back({m_id, state->nowMs + m_delayMs, state->nextSequence++, m_callback});
    }

    void cancel() override
    {
        if (const auto state = m_state.lock())
            state->cancel(m_id);
    }

    bool isActive() const override
    {
        const auto state = m_state.lock();
        return state && state->isPending(m_id);
    }

private:
    std::weak_ptr<FakeClock::State> m_state;
    const quint64 m_id;
    qint64 m_delayMs = 0;
    std::function<void()> m_callback;
};

} // namespace

FakeClock::FakeClock(qint64 startMs)
    : m_state(std::make_shared<State>())
{
    m_state->nowMs = startMs;
}

FakeClock::~FakeClock() = default;

qint64 FakeClock::nowMs() const
{
    return m_state->nowMs;
}

std::unique_ptr<OneShotTimer> FakeClock::createTimer()
{
    return std::make_unique<FakeOneShotTimer>(m_state);
}

void FakeClock::advance(qint64 ms)
{
    // Hold the state: a callback may delete this clock.
    const std::shared_ptr<State> state = m_state;
    const qint64 target = state->nowMs + qMax<qint64>(0, ms);
    // Searches afresh on each pass, since a callback may add or remove entries. From 1000,
    // advance(700) has target 1700: a callback run at 1300 that starts a 200 ms timer sees it fire
    // at 1500, while a 500 ms one (1800) stays pending.
    for (;;) {
        const auto next = std::min_element(state->pending.begin(), state->pending.end(),
                                           [](const State::Pending &a, const State::Pending &b) {
                                               return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.sequence < b.sequence;
                                           });
        if (next == state->pending.end() || next->dueMs > target)
            break;
        // Copied out and erased before the call, so the callback may restart or destroy its own
        // timer; isActive() is already false while it runs.
        const State::Pending due = *next;
        state->pending.erase(next);
        state->nowMs = std::max(state->nowMs, due.dueMs);
        due.callback();
    }
    state->nowMs = target;
}

int FakeClock::pendingTimers() const
{
    return int(m_state->pending.size());
}
