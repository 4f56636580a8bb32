/*
 * Turns a question asked by coroutine into a one-time answer that several requests can await. ask
 * runs the timer alongside the question, and whichever settles first wins. settle stores the value
 * before it emits, so late requests read it and waiting ones get the signal.
 */
#include "app/sync/pairing/pending_answer.h"

#include "app/common/log_categories.h"

#include <QTimer>
#include <qcoro/qcorosignal.h>

namespace {

QCoro::Task<> _askUser(std::function<QCoro::Task<bool>()> question, QPointer<PendingAnswer> answer)
{
    bool allowed = false;
    try {
        allowed = co_await question();
    } catch (const std::exception &error) {
        qCWarning(lcSync) << "asking the user failed:" << error.what();
    }
    if (answer)
        answer->settle(allowed);
}

} // namespace

QPointer<PendingAnswer> PendingAnswer::ask(QObject *parent, std::function<QCoro::Task<bool>()> question,
                                           int timeoutMs, std::function<void()> whenSettled)
{
    QPointer<PendingAnswer> answer = new PendingAnswer(parent);
    // Connected before the question starts, so whenSettled also runs for one that is answered
    // without suspending.
    QObject::connect(answer, &PendingAnswer::settled, answer, [whenSettled = std::move(whenSettled)] { whenSettled(); });
    auto *limit = new QTimer(answer);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, answer, [answer] { answer->settle(false); });
    limit->start(timeoutMs);
    _askUser(std::move(question), answer);
    return answer;
}

QCoro::Task<bool> PendingAnswer::wait(QPointer<PendingAnswer> answer)
{
    if (!answer)
        co_return false;
    if (answer->answer())
        co_return *answer->answer();
    co_return co_await qCoro(answer.data(), &PendingAnswer::settled);
}

void PendingAnswer::settle(bool allowed)
{
    if (m_answer)
        return;
    m_answer = allowed;
    emit settled(allowed);
    // Deletion is deferred so that callers can still read answer() right after settling.
    deleteLater();
}
