#pragma once

#include <QObject>
#include <memory>
#include <optional>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

// The answer of a question on screen (a dialog, an in-window sheet) as a
// coroutine awaits it. A coroutine that awaited the question's own signal
// would never resume when the question is destroyed unanswered (its parent
// went away): the wait would hang and its frame leak. This watch lives in
// the awaiting frame and settles either way.
class ModalAnswer final : public QObject {
    Q_OBJECT
public:
    // Settles unanswered when question is destroyed first.
    explicit ModalAnswer(QObject *question);

    void settle(int value);
    // The value settled with; none when the question went away unanswered.
    std::optional<int> value() const { return m_value; }

Q_SIGNALS:
    void settled();

private:
    bool m_settled = false;
    std::optional<int> m_value;
};

// Waits until question emits answered (its one argument converted to int),
// or is destroyed: then none.
template <class Question, class Value>
QCoro::Task<std::optional<int>> awaitAnswer(Question *question, void (Question::*answered)(Value))
{
    auto watch = std::make_unique<ModalAnswer>(question);
    ModalAnswer *raw = watch.get();
    QObject::connect(question, answered, raw, [raw](Value value) { raw->settle(int(value)); });
    co_await qCoro(raw, &ModalAnswer::settled);
    co_return raw->value();
}
