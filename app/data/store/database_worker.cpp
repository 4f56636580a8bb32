/*
 * Runs queued jobs one at a time on a thread of its own, picking the foreground queue first, and
 * sends replies through the owner thread's event loop. The mutex guards the queues, the counters
 * and the stop flag.
 */
#include "app/data/store/database_worker.h"

// m_thread is the last member declared, so everything loop() uses exists before the thread starts.
DatabaseWorker::DatabaseWorker()
    : m_thread([this] { loop(); })
{
}

DatabaseWorker::~DatabaseWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void DatabaseWorker::post(std::function<void(SqliteConnection &)> work, Lane lane)
{
    {
        std::lock_guard lock(m_mutex);
        (lane == Lane::Foreground ? m_foreground : m_background).push_back(std::move(work));
    }
    m_wake.notify_one();
}

int DatabaseWorker::waiting(Lane lane)
{
    std::lock_guard lock(m_mutex);
    return int((lane == Lane::Foreground ? m_foreground : m_background).size());
}

qint64 DatabaseWorker::started(Lane lane)
{
    std::lock_guard lock(m_mutex);
    return lane == Lane::Foreground ? m_startedForeground : m_startedBackground;
}

void DatabaseWorker::reply(std::function<void()> callback)
{
    QMetaObject::invokeMethod(&m_replyContext, std::move(callback), Qt::QueuedConnection);
}

void DatabaseWorker::loop()
{
    for (;;) {
        std::function<void(SqliteConnection &)> work;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_foreground.empty() || !m_background.empty(); });
            const bool foreground = !m_foreground.empty();
            auto &queue = foreground ? m_foreground : m_background;
            // The wait ends with both queues empty only when stopping, so jobs sent before
            // destruction still run.
            if (queue.empty())
                return;
            work = std::move(queue.front());
            queue.pop_front();
            ++(foreground ? m_startedForeground : m_startedBackground);
        }
        // Run without the lock, so that post() does not wait for a long job.
        work(m_connection);
    }
}
