#pragma once

#include "app/common/job_outcome.h"
#include "app/data/sqlite_connection.h"

#include <QObject>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <functional>
#include <mutex>
#include <qcoro/qcorotask.h>
#include <thread>
#include <type_traits>

// One dedicated thread that owns one SQLite connection and runs jobs on it
// strictly in the order they were sent (a FIFO, not a pool). Results come
// back on the thread that created the worker (the UI thread).
//
//     const int count = co_await worker.run([](SqliteConnection &db) {
//         return db.rawQuery(u"SELECT COUNT(*) AS c FROM notes"_s).first()[u"c"_s].toInt();
//     });
//
// A job's exception is rethrown to the awaiting coroutine. Destroying the
// worker runs the jobs already sent, then joins the thread and closes the
// connection; replies still on their way are dropped.
class DatabaseWorker {
public:
    DatabaseWorker();
    ~DatabaseWorker();
    Q_DISABLE_COPY_MOVE(DatabaseWorker)

    // Runs job(connection) on the worker; the task yields its value.
    template <typename F>
    auto run(F job) -> QCoro::Task<std::invoke_result_t<F &, SqliteConnection &>>;

    // Queues work whose outcome no one awaits; it runs even when the worker
    // is destroyed right after.
    void post(std::function<void(SqliteConnection &)> work);

private:
    template <typename R>
    class JobAwaiter;

    // Queues a call on the worker's owner thread.
    void reply(std::function<void()> callback);
    void loop();

    QObject m_replyContext;
    SqliteConnection m_connection;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void(SqliteConnection &)>> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

// Suspends the awaiting coroutine while the job runs on the worker and
// resumes it from the owner thread's event loop.
template <typename R>
class DatabaseWorker::JobAwaiter {
public:
    JobAwaiter(DatabaseWorker &worker, std::function<R(SqliteConnection &)> job)
        : m_worker(worker)
        , m_job(std::move(job))
    {
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_worker.post([this, waiting](SqliteConnection &db) {
            m_outcome.capture([this, &db]() -> R { return m_job(db); });
            m_worker.reply([waiting] { waiting.resume(); });
        });
    }

    R await_resume() { return m_outcome.take(); }

private:
    DatabaseWorker &m_worker;
    std::function<R(SqliteConnection &)> m_job;
    JobOutcome<R> m_outcome;
};

template <typename F>
auto DatabaseWorker::run(F job) -> QCoro::Task<std::invoke_result_t<F &, SqliteConnection &>>
{
    using R = std::invoke_result_t<F &, SqliteConnection &>;
    // A named awaiter: g++ 12 may destroy a temporary of a co_await
    // expression twice.
    JobAwaiter<R> awaiter(*this, std::move(job));
    if constexpr (std::is_void_v<R>)
        co_await awaiter;
    else
        co_return co_await awaiter;
}
