/*
 * Ties a messenger, a channel name and a side together and offers two ways to call: with a
 * callback or with co_await. The messenger is held weakly; once it is destroyed, setting a handler
 * does nothing and a call fails with "no-channel".
 */
#include "channel/method_channel.h"

MethodChannel::MethodChannel(ChannelMessenger *messenger, QString name, ChannelSide side)
    : m_messenger(messenger)
    , m_name(std::move(name))
    , m_side(side)
{
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const
{
    if (m_messenger)
        m_messenger->setHandler(m_side, m_name, std::move(handler));
}

void MethodChannel::invokeMethod(const QString &method, const QVariant &arguments, ReplyCallback onReply) const
{
    if (m_messenger) {
        m_messenger->send(m_side, m_name, MethodCall{method, arguments}, std::move(onReply));
    } else if (onReply) {
        // This failure arrives inside invokeMethod itself, unlike replies through the messenger,
        // which are queued.
        onReply(MethodReply::failure(QStringLiteral("no-channel"), QStringLiteral("The channel is gone")));
    }
}

MethodChannel::CallAwaiter::CallAwaiter(const MethodChannel &channel, MethodCall call)
    : m_messenger(channel.m_messenger)
    , m_channel(channel.m_name)
    , m_side(channel.m_side)
    , m_call(std::move(call))
{
}

bool MethodChannel::CallAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    if (!m_messenger) {
        m_reply = MethodReply::failure(QStringLiteral("no-channel"), QStringLiteral("The channel is gone"));
        // False resumes the coroutine at once, and await_resume hands over the failure just
        // stored.
        return false;
    }
    // The reply is written into this awaiter, so the suspended coroutine's frame must still exist
    // when the queued callback runs.
    m_messenger->send(m_side, m_channel, m_call, [this, handle](const MethodReply &reply) {
        m_reply = reply;
        handle.resume();
    });
    return true;
}

MethodChannel::CallAwaiter MethodChannel::call(const QString &method, const QVariant &arguments) const
{
    return CallAwaiter(*this, MethodCall{method, arguments});
}
