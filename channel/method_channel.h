#pragma once

#include "channel/channel_messenger.h"

#include <QPointer>
#include <coroutine>

// A named channel seen from one side. Cheap to copy: it only names the channel
// on a messenger.
class MethodChannel {
public:
    MethodChannel(ChannelMessenger *messenger, QString name, ChannelSide side);

    const QString &name() const { return m_name; }
    ChannelSide side() const { return m_side; }

    void setMethodCallHandler(MethodCallHandler handler) const;
    void invokeMethod(const QString &method, const QVariant &arguments, ReplyCallback onReply) const;

    // Awaitable form of invokeMethod for coroutines on the UI thread:
    //   MethodReply reply = co_await channel.call("synth", args);
    class CallAwaiter {
    public:
        CallAwaiter(const MethodChannel &channel, MethodCall call);
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> handle);
        MethodReply await_resume() { return std::move(m_reply); }

    private:
        QPointer<ChannelMessenger> m_messenger;
        QString m_channel;
        ChannelSide m_side;
        MethodCall m_call;
        MethodReply m_reply;
    };
    CallAwaiter call(const QString &method, const QVariant &arguments = {}) const;

private:
    QPointer<ChannelMessenger> m_messenger;
    QString m_name;
    ChannelSide m_side;
};
