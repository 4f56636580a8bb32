#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// The user's answer to one question a request asked (may this device pair,
// may this browser extension have the clip token), awaited by every request
// that asks the same. Settles once; later answers change nothing. Deletes
// itself after it settled.
class PendingAnswer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Asks now: the answer is the question's, no after timeoutMs, and no
    // when the question fails. whenSettled runs once it settled, however.
    static QPointer<PendingAnswer> ask(QObject *parent, std::function<QCoro::Task<bool>()> question, int timeoutMs,
                                       std::function<void()> whenSettled);
    // The answer, once settled; no when the answer went away unsettled.
    static QCoro::Task<bool> wait(QPointer<PendingAnswer> answer);

    const std::optional<bool> &answer() const { return m_answer; }
    void settle(bool allowed);

signals:
    void settled(bool allowed);

private:
    std::optional<bool> m_answer;
};
