#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>
#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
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
            try {
                if constexpr (std::is_void_v<R>)
                    m_job();
                else
                    m_result.emplace(m_job());
            } catch (...) {
                m_error = std::current_exception();
            }
            QMetaObject::invokeMethod(
                replyTo,
                [waiting, replyTo] {
                    replyTo->deleteLater();
                    waiting.resume();
                },
                Qt::QueuedConnection);
        });
    }

    R await_resume()
    {
        if (m_error)
            std::rethrow_exception(m_error);
        if constexpr (!std::is_void_v<R>)
            return std::move(*m_result);
    }

private:
    using Stored = std::conditional_t<std::is_void_v<R>, bool, R>;

    std::function<R()> m_job;
    std::optional<Stored> m_result;
    std::exception_ptr m_error;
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
