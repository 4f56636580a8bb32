#pragma once

#include <QString>
#include <QVariant>

struct ChannelError {
    QString code;
    QString message;
    QVariant details;
};

// The answer to one call: a value, an error, or "the other side does not know
// this method".
class MethodReply {
public:
    enum class Kind { Success, Error, NotImplemented };

    static MethodReply success(const QVariant &value = {});
    static MethodReply failure(const QString &code, const QString &message, const QVariant &details = {});
    static MethodReply notImplemented();

    Kind kind() const { return m_kind; }
    bool isSuccess() const { return m_kind == Kind::Success; }
    bool isError() const { return m_kind == Kind::Error; }
    bool isNotImplemented() const { return m_kind == Kind::NotImplemented; }

    const QVariant &value() const { return m_value; }
    const ChannelError &error() const { return m_error; }

private:
    Kind m_kind = Kind::NotImplemented;
    QVariant m_value;
    ChannelError m_error;
};
