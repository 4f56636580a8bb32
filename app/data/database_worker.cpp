/*
 * Runs jobs on one thread: post() appends under the mutex and wakes loop(), which takes them from
 * the front, while reply() queues callbacks to the thread m_replyContext lives in.
 */
#include "app/data/database_worker.h"

// m_thread is declared last, so loop() starts with the queue, mutex and connection already built.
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

void DatabaseWorker::post(std::function<void(SqliteConnection &)> work)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(work));
    }
    m_wake.notify_one();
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
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // Empty here means stopping; jobs still queued run first.
            if (m_queue.empty())
                return;
            work = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Runs unlocked, so post() need not wait for a running job.
        work(m_connection);
    }
}
