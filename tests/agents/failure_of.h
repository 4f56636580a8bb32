#pragma once

#include "app/common/app_error.h"
#include "tests/support/coro_wait.h"

#include <QString>

// The message of the AppError a task ends with, or "" when it succeeds.
inline QString failureOf(QCoro::Task<> task)
{
    try {
        TestCoro::wait(std::move(task));
    } catch (const AppError &e) {
        return e.message();
    }
    return {};
}
