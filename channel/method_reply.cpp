/*
 * Builds the three kinds of reply, filling in only the field that belongs to the kind.
 */
#include "channel/method_reply.h"

MethodReply MethodReply::success(const QVariant &value)
{
    MethodReply reply;
    reply.m_kind = Kind::Success;
    reply.m_value = value;
    return reply;
}

MethodReply MethodReply::failure(const QString &code, const QString &message, const QVariant &details)
{
    MethodReply reply;
    reply.m_kind = Kind::Error;
    reply.m_error = {code, message, details};
    return reply;
}

MethodReply MethodReply::notImplemented()
{
    // A default-constructed reply already has the kind NotImplemented.
    return MethodReply();
}
