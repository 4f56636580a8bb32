#pragma once

#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

// One piece of work that several callers wait for together: the first
// caller starts it, later callers join the same run while it is pending and
// then see its outcome (success, or the same exception rethrown). UI thread
// only.
//
//     std::shared_ptr<SharedLoad> load = SharedLoad::start([]() -> QCoro::Task<> { ... });
//     co_await load->wait();
class SharedLoad : public QObject {
    Q_OBJECT
public:
    using Work = std::function<QCoro::Task<>()>;

    // Starts work at once (it runs up to its first wait before this returns).
    static std::shared_ptr<SharedLoad> start(Work work)
    {
        auto load = std::shared_ptr<SharedLoad>(new SharedLoad());
        _run(load, std::move(work));
        return load;
    }

    bool isPending() const { return !m_settled; }
    bool failed() const { return m_settled && m_error; }

    // Waits for the run's end; rethrows its failure.
    QCoro::Task<> wait()
    {
        // The run may settle (and its owner drop it) while we wait.
        std::shared_ptr<SharedLoad> self = m_self.lock();
        if (!m_settled)
            co_await qCoro(this, &SharedLoad::settled);
        if (m_error)
            std::rethrow_exception(m_error);
    }

Q_SIGNALS:
    void settled();

private:
    SharedLoad() = default;

    static QCoro::Task<> _run(std::shared_ptr<SharedLoad> load, Work work)
    {
        load->m_self = load;
        try {
            QCoro::Task<> task = work();
            co_await std::move(task);
        } catch (...) {
            load->m_error = std::current_exception();
        }
        load->m_settled = true;
        Q_EMIT load->settled();
    }

    std::weak_ptr<SharedLoad> m_self;
    bool m_settled = false;
    std::exception_ptr m_error;
};
