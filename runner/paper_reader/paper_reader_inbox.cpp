/*
 * Turns each posted JSON value into a plain QVariant for the receiver.
 */
#include "runner/paper_reader/paper_reader_inbox.h"

PaperReaderInbox::PaperReaderInbox(Receiver receiver, QObject *parent)
    : QObject(parent)
    , m_receiver(std::move(receiver))
{
}

void PaperReaderInbox::post(const QJsonValue &body)
{
    m_receiver(body.toVariant());
}
