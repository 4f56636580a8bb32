#pragma once

#include "app/common/job_outcome.h"
#include "app/data/store/sqlite_connection.h"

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
// in the order they were sent (a FIFO, not a pool). Results come back on the
// thread that created the worker (the UI thread).
//
// Jobs wait in one of two lanes. A background job starts only when no
// foreground job waits, so long background work sent as many small jobs
// (the Markdown mirror's reads) lets the screen's queries overtake it
// between two of its jobs. Within a lane the order is kept; background jobs
// are reads, whose order against the foreground's writes does not matter.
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
    enum class Lane { Foreground, Background };

    DatabaseWorker();
    ~DatabaseWorker();
    Q_DISABLE_COPY_MOVE(DatabaseWorker)

    // Runs job(connection) on the worker; the task yields its value.
    template <typename F>
    auto run(F job, Lane lane = Lane::Foreground) -> QCoro::Task<std::invoke_result_t<F &, SqliteConnection &>>;

    // Queues work whose outcome no one awaits; it runs even when the worker
    // is destroyed right after.
    void post(std::function<void(SqliteConnection &)> work, Lane lane = Lane::Foreground);

    // How many jobs sent in lane have not started yet, and how many have.
    int waiting(Lane lane);
    qint64 started(Lane lane);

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
    std::deque<std::function<void(SqliteConnection &)>> m_foreground;
    std::deque<std::function<void(SqliteConnection &)>> m_background;
    qint64 m_startedForeground = 0;
    qint64 m_startedBackground = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

// Suspends the awaiting coroutine while the job runs on the worker and
// resumes it from the owner thread's event loop.
template <typename R>
class DatabaseWorker::JobAwaiter {
public:
    JobAwaiter(DatabaseWorker &worker, std::function<R(SqliteConnection &)> job, Lane lane)
        : m_worker(worker)
        , m_job(std::move(job))
        , m_lane(lane)
    {
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_worker.post(
            [this, waiting](SqliteConnection &db) {
                m_outcome.capture([this, &db]() -> R { return m_job(db); });
                m_worker.reply([waiting] { waiting.resume(); });
            },
            m_lane);
    }

    R await_resume() { return m_outcome.take(); }

private:
    DatabaseWorker &m_worker;
    std::function<R(SqliteConnection &)> m_job;
    Lane m_lane;
    JobOutcome<R> m_outcome;
};

template <typename F>
auto DatabaseWorker::run(F job, Lane lane) -> QCoro::Task<std::invoke_result_t<F &, SqliteConnection &>>
{
    using R = std::invoke_result_t<F &, SqliteConnection &>;
    // A named awaiter: g++ 12 may destroy a temporary of a co_await
    // expression twice.
    JobAwaiter<R> awaiter(*this, std::move(job), lane);
    if constexpr (std::is_void_v<R>)
        co_await awaiter;
    else
        co_return co_await awaiter;
}
