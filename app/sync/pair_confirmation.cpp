/*
 * Stores the first answer before signalling it, then leaves the deletion to the event loop.
 */
#include "app/sync/pair_confirmation.h"

void PairConfirmation::settle(bool allowed)
{
    if (m_answer)
        return;
    m_answer = allowed;
    emit settled(allowed);
    deleteLater();
}
