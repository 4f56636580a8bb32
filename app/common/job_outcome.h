#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// What a job handed to another thread ended with: its value or the exception
// it threw. The thread runs capture(); the awaiting coroutine calls take(),
// which returns the value or rethrows the exception there.
template <typename R>
class JobOutcome {
public:
    template <typename F>
    void capture(F &&job) noexcept
    {
        try {
            if constexpr (std::is_void_v<R>)
                job();
            else
                m_value.emplace(job());
        } catch (...) {
            m_error = std::current_exception();
        }
    }

    R take()
    {
        if (m_error)
            std::rethrow_exception(m_error);
        if constexpr (!std::is_void_v<R>)
            return std::move(*m_value);
    }

private:
    using Stored = std::conditional_t<std::is_void_v<R>, bool, R>;

    std::optional<Stored> m_value;
    std::exception_ptr m_error;
};
