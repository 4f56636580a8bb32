#pragma once

#include <exception>
#include <qcoro/qcorotask.h>

// Runs coroutine tasks to their end from a test.
namespace TestCoro {

// How a task ended. (A task cannot yield a bare std::exception_ptr: QCoro
// keeps its own one beside the value.)
struct Outcome {
    std::exception_ptr error;
};

// QCoro::waitFor never returns when the task throws; these wrappers hand the
// exception out instead so the test can see it.
template <typename T>
QCoro::Task<Outcome> catching(QCoro::Task<T> task, T &result)
{
    try {
        result = co_await std::move(task);
    } catch (...) {
        co_return Outcome{std::current_exception()};
    }
    co_return Outcome{};
}

inline QCoro::Task<Outcome> catchingVoid(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        co_return Outcome{std::current_exception()};
    }
    co_return Outcome{};
}

// Runs the task to its end in a nested event loop; rethrows its exception.
inline void wait(QCoro::Task<> task)
{
    if (const Outcome outcome = QCoro::waitFor(catchingVoid(std::move(task))); outcome.error)
        std::rethrow_exception(outcome.error);
}

template <typename T>
T wait(QCoro::Task<T> task)
{
    T result{};
    if (const Outcome outcome = QCoro::waitFor(catching(std::move(task), result)); outcome.error)
        std::rethrow_exception(outcome.error);
    return result;
}

} // namespace TestCoro
