/*
 * Lets all copies of a result share one State, whose atomic flag decides which answer counts. Each
 * answering method ends in State::deliver, which posts the callback to the context's thread; the
 * destructor takes the same path when nobody answered.
 */
#include "channel/method_result.h"

#include <QMetaObject>
#include <QObject>
#include <atomic>

struct MethodResult::State {
    // Its thread runs the callback; Qt drops a queued call whose context is destroyed before the
    // call runs.
    QObject *context = nullptr;
    Delivery delivery;
    std::atomic_bool answered = false;

    void deliver(const MethodReply &reply)
    {
        // The exchange sets the flag and returns its old value in one step, so of two threads
        // answering together just one goes on, and `delivery` is moved out only once.
        if (answered.exchange(true))
            return;
        // Always queued, even from the UI thread: callers never see their
        // reply inside the call that sent it.
        QMetaObject::invokeMethod(
            context, [delivery = std::move(delivery), reply] { delivery(reply); }, Qt::QueuedConnection);
    }

    ~State()
    {
        if (!answered.load())
            deliver(MethodReply::failure(QStringLiteral("no-reply"),
                                         QStringLiteral("The call was dropped without an answer")));
    }
};

MethodResult::MethodResult(QObject *deliveryContext, Delivery delivery)
    : m_state(std::make_shared<State>())
{
    m_state->context = deliveryContext;
    m_state->delivery = std::move(delivery);
}

void MethodResult::success(const QVariant &value) const
{
    m_state->deliver(MethodReply::success(value));
}

void MethodResult::error(const QString &code, const QString &message, const QVariant &details) const
{
    m_state->deliver(MethodReply::failure(code, message, details));
}

void MethodResult::notImplemented() const
{
    m_state->deliver(MethodReply::notImplemented());
}

void MethodResult::reply(const MethodReply &reply) const
{
    m_state->deliver(reply);
}

bool MethodResult::isAnswered() const
{
    return m_state->answered.load();
}
