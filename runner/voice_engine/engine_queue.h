#pragma once

#include <QString>
#include <functional>

class QObject;
class QThread;

// One dedicated worker thread that runs posted jobs one at a time, in the
// order they were posted. Destroying the queue lets the jobs already posted
// finish, then joins the thread.
class EngineQueue {
public:
    explicit EngineQueue(const QString &label);
    ~EngineQueue();
    EngineQueue(const EngineQueue &) = delete;
    EngineQueue &operator=(const EngineQueue &) = delete;

    // May be called from any thread; returns at once.
    void post(std::function<void()> job);

    // The worker thread, e.g. to check where a job ran.
    QThread *thread() const { return m_thread; }

private:
    QThread *m_thread;
    QObject *m_context; // lives on the worker thread; jobs are queued to it
};
