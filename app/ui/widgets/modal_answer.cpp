/*
 * Settles once, on an answer or the question's destruction, whichever comes first.
 */
#include "app/ui/widgets/modal_answer.h"

ModalAnswer::ModalAnswer(QObject *question)
{
    connect(question, &QObject::destroyed, this, [this] {
        if (m_settled)
            return;
        m_settled = true;
        Q_EMIT settled();
    });
}

void ModalAnswer::settle(int value)
{
    if (m_settled)
        return;
    // Set before the emit, since the resumed coroutine may destroy this object.
    m_settled = true;
    m_value = value;
    Q_EMIT settled();
}
