#pragma once

#include <QString>
#include <exception>

// A failure raised inside the application whose message is already written
// for the user (in the current interface language where it has two). It is
// caught where the user's action started the work and shown there.
class AppError : public std::exception {
public:
    explicit AppError(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    {
    }

    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A value the caller passed was refused by a validation rule. Its text form
// reads "Invalid argument(s): " followed by the message.
class InvalidArgumentError : public AppError {
public:
    explicit InvalidArgumentError(const QString &message)
        : AppError(QStringLiteral("Invalid argument(s): ") + message)
        , m_detail(message)
    {
    }

    // The validation message without the prefix.
    const QString &detail() const { return m_detail; }

private:
    QString m_detail;
};
