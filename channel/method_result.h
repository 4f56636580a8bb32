#pragma once

#include "channel/method_reply.h"

#include <functional>
#include <memory>

class QObject;

// The answering end of one call, handed to a channel handler. It may be copied,
// moved to another thread and answered from there: the reply is always
// delivered on the thread of the caller's messenger, in the order answers are
// given. The first answer wins; later ones are ignored. When every copy is gone
// without an answer the caller receives the error "no-reply", so no call is
// left waiting forever.
class MethodResult {
public:
    using Delivery = std::function<void(const MethodReply &)>;

    MethodResult(QObject *deliveryContext, Delivery delivery);

    void success(const QVariant &value = {}) const;
    void error(const QString &code, const QString &message, const QVariant &details = {}) const;
    void notImplemented() const;
    void reply(const MethodReply &reply) const;

    bool isAnswered() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
