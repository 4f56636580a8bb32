#pragma once

#include "channel/method_call.h"
#include "channel/method_result.h"

#include <QHash>
#include <QObject>
#include <functional>

// Which end of the process a channel endpoint belongs to. A call sent from one
// side is answered by the handler the other side installed on that channel.
enum class ChannelSide { Host, App };

using MethodCallHandler = std::function<void(const MethodCall &, const MethodResult &)>;
using ReplyCallback = std::function<void(const MethodReply &)>;

// Routes calls between the host program and the application library. It lives
// on the UI thread; every reply reaches the caller there, asynchronously.
class ChannelMessenger : public QObject {
    Q_OBJECT
public:
    explicit ChannelMessenger(QObject *parent = nullptr);

    // Installs (or, with an empty handler, removes) the handler that answers
    // calls arriving at `side` on `channel`.
    void setHandler(ChannelSide side, const QString &channel, MethodCallHandler handler);
    bool hasHandler(ChannelSide side, const QString &channel) const;

    // Sends a call from `from` to the opposite side. A channel without a
    // handler answers "not implemented"; a handler that throws answers an
    // error with code "error".
    void send(ChannelSide from, const QString &channel, const MethodCall &call, ReplyCallback onReply);

private:
    static QString key(ChannelSide side, const QString &channel);
    QHash<QString, MethodCallHandler> m_handlers;
};
