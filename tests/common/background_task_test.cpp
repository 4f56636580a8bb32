/*
 * Checks that runInBackground runs a job on another thread and brings its value, or its exception,
 * back to the coroutine that awaits it. TestCoro::wait drives each coroutine to its end.
 */
#include "app/common/background_task.h"
#include "tests/support/coro_wait.h"

#include <QThread>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

TEST(BackgroundTask, RunsTheJobOnAnotherThreadAndGoesOnOnTheCallersThread)
{
    QThread *const caller = QThread::currentThread();
    auto task = [caller]() -> QCoro::Task<int> {
        QThread *jobThread = nullptr;
        // Capturing by reference works because jobThread lives in the coroutine's frame, which
        // stays in place while it is suspended.
        auto job = [&jobThread] {
            jobThread = QThread::currentThread();
            return 42;
        };
        const int value = co_await runInBackground(std::move(job));
        EXPECT_NE(jobThread, caller);
        EXPECT_EQ(QThread::currentThread(), caller);
        co_return value;
    };
    EXPECT_EQ(TestCoro::wait(task()), 42);
}

TEST(BackgroundTask, HandsTheJobsExceptionToTheAwaitingCoroutine)
{
    auto failing = []() -> QCoro::Task<> {
        auto job = [] { throw std::runtime_error("disk full"); };
        co_await runInBackground(std::move(job));
    };
    try {
        TestCoro::wait(failing());
        FAIL() << "no exception";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "disk full");
    }
}

} // namespace
