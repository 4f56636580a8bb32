/*
 * Debounces an editor's edits into saves and runs the saves of one key one at a time. edited()
 * stores a job and restarts the timer; the timer, flush() or close() then passes the job to
 * _save(), which goes through SaveQueue::run() and updates the status afterwards. The coroutines
 * hold Shared and their Lane by shared_ptr, so a save can finish after the Autosave or the queue
 * is destroyed.
 */
#include "app/ui/desktop/autosave.h"

#include "app/common/app_error.h"
#include "app/common/tr.h"

#include <QDateTime>
#include <coroutine>
#include <deque>
#include <exception>

using namespace Qt::StringLiterals;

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

QString _messageOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AppError &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return trPair(u"未知错误"_s, u"Unknown error"_s);
}

} // namespace

SaveQueue::~SaveQueue() = default;

std::shared_ptr<SaveQueue::Lane> SaveQueue::_laneFor(const QString &key)
{
    // Lanes are held weakly and die with their last job, so dead entries are removed first;
    // otherwise the hash would keep one for every key ever saved.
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
    // Counted before the wait, so pending() includes queued jobs: after three calls for one key it
    // is 3 while the first job runs and two handles wait.
    ++lane->jobs;
    Turn turn(lane.get());
    co_await turn;
    lane->busy = true;
    std::exception_ptr failure;
    try {
        co_await job();
    } catch (...) {
        // Held until the lane has been handed on; leaving here would keep busy set and the waiting
        // jobs suspended for good.
        failure = std::current_exception();
    }
    --lane->jobs;
    if (lane->waiting.empty()) {
        lane->busy = false;
    } else {
        // The lane stays busy: the turn passes straight to the next job.
        const std::coroutine_handle<> next = lane->waiting.front();
        lane->waiting.pop_front();
        // Runs the next job inside this call until it first suspends, so it starts before this
        // job's caller learns the result.
        next.resume();
    }
    if (failure)
        std::rethrow_exception(failure);
}

// What a save in flight needs once its editor may be gone.
struct Autosave::Shared {
    QString key;
    std::shared_ptr<SaveQueue> queue;
    bool open = true;
    // A count, since flush() can start a second save while the first still runs; isSaving() turns
    // false when both have ended.
    int saving = 0;
    QString savedTime;
    std::function<void()> onStatusChanged;
    std::function<void(const QString &)> reportFailure;

    void notify() const
    {
        if (open && onStatusChanged)
            onStatusChanged();
    }
};

namespace {

QCoro::Task<> _save(std::shared_ptr<Autosave::Shared> shared, Autosave::Job job)
{
    ++shared->saving;
    shared->notify();
    std::exception_ptr failure;
    try {
        co_await shared->queue->run(shared->key, std::move(job));
    } catch (...) {
        failure = std::current_exception();
    }
    --shared->saving;
    if (!failure) {
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(Clock::instance().nowMs()).toLocalTime();
        shared->savedTime = now.toString(u"HH:mm:ss"_s);
    } else if (!shared->open && shared->reportFailure) {
        shared->reportFailure(saveFailedMessage(_messageOf(failure)));
    }
    shared->notify();
}

} // namespace

Autosave::Autosave(qint64 delayMs, QString key, std::shared_ptr<SaveQueue> queue)
    : m_delayMs(delayMs)
    , m_timer(Clock::instance().createTimer())
    , m_shared(std::make_shared<Shared>())
{
    m_shared->key = std::move(key);
    m_shared->queue = queue ? std::move(queue) : std::make_shared<SaveQueue>();
}

Autosave::~Autosave()
{
    close();
}

void Autosave::setOnStatusChanged(std::function<void()> callback)
{
    m_shared->onStatusChanged = std::move(callback);
}

void Autosave::setFailureReporter(std::function<void(const QString &)> reporter)
{
    m_shared->reportFailure = std::move(reporter);
}

void Autosave::edited(Job job)
{
    if (!m_shared->open)
        return;
    m_pending = std::move(job);
    m_timer->start(m_delayMs, [this] { flush(); });
}

void Autosave::cancel()
{
    m_timer->cancel();
    m_pending = nullptr;
}

QCoro::Task<> Autosave::flush()
{
    m_timer->cancel();
    if (!m_pending)
        return []() -> QCoro::Task<> { co_return; }();
    Job job = std::move(m_pending);
    // A moved-from std::function is in an unspecified state; clearing it makes hasPending() false
    // and keeps a second flush() from running a stale job.
    m_pending = nullptr;
    return _save(m_shared, std::move(job));
}

void Autosave::close()
{
    if (!m_shared->open)
        return;
    // Cleared before flush(), because _save() calls notify() before it first suspends and the
    // status callback must not run for a leaving editor. The failure reporter is kept for that
    // last save.
    m_shared->open = false;
    m_shared->onStatusChanged = nullptr;
    flush();
}

bool Autosave::isSaving() const
{
    return m_shared->saving > 0;
}

QString Autosave::savedTime() const
{
    return m_shared->savedTime;
}

QString saveFailedMessage(const QString &cause)
{
    return trPair(u"保存失败："_s, u"Save failed: "_s) + cause;
}

QString memoStatusText(bool saving, const QString &savedTime)
{
    if (saving)
        return trPair(u"保存中…"_s, u"Saving…"_s);
    if (!savedTime.isEmpty())
        return trPair(u"已保存 "_s, u"Saved "_s) + savedTime;
    return trPair(u"已同步"_s, u"Synced"_s);
}

QString docStatusText(bool saving, const QString &savedTime, const QString &source)
{
    if (saving)
        return trPair(u"保存中…"_s, u"Saving…"_s);
    // Counts code points, not UTF-16 units: a letter followed by an emoji outside the BMP has a
    // QString size() of 3 but counts as 2 here.
    const QString count = QString::number(source.toUcs4().size());
    const QString chars = trPair(count + u" 字"_s, count + u" chars"_s);
    if (savedTime.isEmpty())
        return chars;
    return trPair(u"已保存 "_s, u"Saved "_s) + savedTime + u" · "_s + chars;
}
