/*
 * Keeps one table of handlers for both directions, keyed by side and channel name, and runs the
 * receiver's handler directly inside send(). The answer goes through a MethodResult that queues
 * the reply on this object, so the sender's callback runs from a later event.
 */
#include "channel/channel_messenger.h"

#include <exception>

ChannelMessenger::ChannelMessenger(QObject *parent)
    : QObject(parent)
{
}

QString ChannelMessenger::key(ChannelSide side, const QString &channel)
{
    // The prefix keeps the two ends of a channel apart: "viewer" gives the entries "host:viewer"
    // and "app:viewer".
    return (side == ChannelSide::Host ? QStringLiteral("host:") : QStringLiteral("app:")) + channel;
}

void ChannelMessenger::setHandler(ChannelSide side, const QString &channel, MethodCallHandler handler)
{
    if (handler)
        m_handlers.insert(key(side, channel), std::move(handler));
    else
        m_handlers.remove(key(side, channel));
}

bool ChannelMessenger::hasHandler(ChannelSide side, const QString &channel) const
{
    return m_handlers.contains(key(side, channel));
}

void ChannelMessenger::send(ChannelSide from, const QString &channel, const MethodCall &call, ReplyCallback onReply)
{
    const ChannelSide to = from == ChannelSide::Host ? ChannelSide::App : ChannelSide::Host;
    MethodResult result(this, [onReply = std::move(onReply)](const MethodReply &reply) {
        if (onReply)
            onReply(reply);
    });

    // Copy the handler: it may replace or remove itself while it runs.
    const MethodCallHandler handler = m_handlers.value(key(to, channel));
    if (!handler) {
        result.notImplemented();
        return;
    }
    try {
        handler(call, result);
    } catch (const std::exception &e) {
        // If the handler had already answered before it threw, this error is ignored.
        result.error(QStringLiteral("error"), QString::fromUtf8(e.what()));
    } catch (...) {
        result.error(QStringLiteral("error"), QStringLiteral("Unknown failure"));
    }
}
