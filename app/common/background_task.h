#pragma once

#include "app/common/job_outcome.h"

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>
#include <coroutine>
#include <functional>
#include <qcoro/qcorotask.h>
#include <type_traits>

// Runs job() on a thread of the global thread pool; the awaiting coroutine
// resumes on its own thread's event loop with job's value, or with job's
// exception rethrown. For work that would hold up the interface (many files,
// much text); job must own everything it reads. The application waits for the
// pool's jobs when it ends, so a job never outlives the statics it uses.
//
//     auto job = [files] { return writeAll(files); };
//     const Stats stats = co_await runInBackground(std::move(job));
//
// Pass a named job, as above: g++ 12 may destroy a temporary of a co_await
// expression twice, which frees what a lambda captured twice.
template <typename F>
auto runInBackground(F job) -> QCoro::Task<std::invoke_result_t<F &>>;

namespace BackgroundTask {

template <typename R>
class Awaiter {
public:
    explicit Awaiter(std::function<R()> job)
        : m_job(std::move(job))
    {
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        // The reply is posted to an object of the awaiting thread, so the
        // coroutine goes on there.
        auto *replyTo = new QObject;
        QThreadPool::globalInstance()->start([this, waiting, replyTo] {
            m_outcome.capture(m_job);
            QMetaObject::invokeMethod(
                replyTo,
                [waiting, replyTo] {
                    replyTo->deleteLater();
                    waiting.resume();
                },
                Qt::QueuedConnection);
        });
    }

    R await_resume() { return m_outcome.take(); }

private:
    std::function<R()> m_job;
    JobOutcome<R> m_outcome;
};

} // namespace BackgroundTask

template <typename F>
auto runInBackground(F job) -> QCoro::Task<std::invoke_result_t<F &>>
{
    using R = std::invoke_result_t<F &>;
    // A named awaiter: g++ 12 may destroy a temporary of a co_await
    // expression twice.
    BackgroundTask::Awaiter<R> awaiter(std::move(job));
    if constexpr (std::is_void_v<R>)
        co_await awaiter;
    else
        co_return co_await awaiter;
}
