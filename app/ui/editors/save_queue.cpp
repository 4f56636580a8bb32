#include "app/ui/editors/save_queue.h"

#include <coroutine>
#include <deque>
#include <exception>

struct SaveQueue::Lane {
    bool busy = false;
    int jobs = 0;
    std::deque<std::coroutine_handle<>> waiting;
};

namespace {

// Suspends a job until its lane hands it the turn.
class Turn {
public:
    explicit Turn(SaveQueue::Lane *lane)
        : m_lane(lane)
    {
    }
    bool await_ready() const noexcept { return !m_lane->busy; }
    void await_suspend(std::coroutine_handle<> waiter) { m_lane->waiting.push_back(waiter); }
    void await_resume() const noexcept {}

private:
    SaveQueue::Lane *m_lane;
};

} // namespace

SaveQueue::~SaveQueue() = default;

std::shared_ptr<SaveQueue::Lane> SaveQueue::_laneFor(const QString &key)
{
    for (auto it = m_lanes.begin(); it != m_lanes.end();) {
        if (it.value().expired())
            it = m_lanes.erase(it);
        else
            ++it;
    }
    if (std::shared_ptr<Lane> lane = m_lanes.value(key).lock())
        return lane;
    auto lane = std::make_shared<Lane>();
    m_lanes.insert(key, lane);
    return lane;
}

int SaveQueue::pending(const QString &key) const
{
    const std::shared_ptr<Lane> lane = m_lanes.value(key).lock();
    return lane ? lane->jobs : 0;
}

QCoro::Task<> SaveQueue::run(QString key, Job job)
{
    // Only the lane is used after a suspension: the queue may be gone.
    const std::shared_ptr<Lane> lane = _laneFor(key);
    ++lane->jobs;
    Turn turn(lane.get());
    co_await turn;
    lane->busy = true;
    // Held only to pass the turn on before the failure goes to the caller,
    // who logs or shows it.
    std::exception_ptr failure;
    try {
        co_await job();
    } catch (...) {
        failure = std::current_exception();
    }
    --lane->jobs;
    if (lane->waiting.empty()) {
        lane->busy = false;
    } else {
        // The lane stays busy: the turn passes straight to the next job.
        const std::coroutine_handle<> next = lane->waiting.front();
        lane->waiting.pop_front();
        next.resume();
    }
    if (failure)
        std::rethrow_exception(failure);
}
