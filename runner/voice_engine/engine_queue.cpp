#include "runner/voice_engine/engine_queue.h"

#include <QObject>
#include <QThread>

EngineQueue::EngineQueue(const QString &label)
    : m_thread(new QThread)
    , m_context(new QObject)
{
    // The system shows at most 15 characters of a thread name; the full
    // label stays the thread's object name.
    m_thread->setObjectName(label);
    m_context->moveToThread(m_thread);
    m_thread->start();
}

EngineQueue::~EngineQueue()
{
    // Queued after every job posted so far, so those run first.
    QThread *thread = m_thread;
    QMetaObject::invokeMethod(
        m_context, [thread] { thread->quit(); }, Qt::QueuedConnection);
    m_thread->wait();
    delete m_context;
    delete m_thread;
}

void EngineQueue::post(std::function<void()> job)
{
    // Events queued to one receiver are delivered in the order posted.
    QMetaObject::invokeMethod(m_context, std::move(job), Qt::QueuedConnection);
}
