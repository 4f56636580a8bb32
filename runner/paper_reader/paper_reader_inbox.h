#pragma once

#include <QJsonValue>
#include <QObject>
#include <functional>

// The object the page reaches through the web channel: its script posts
// every page message here (through the "paperReader" handler the injected
// shim provides), and the view decides what to pass on.
class PaperReaderInbox final : public QObject {
    Q_OBJECT
public:
    using Receiver = std::function<void(const QVariant &body)>;

    explicit PaperReaderInbox(Receiver receiver, QObject *parent = nullptr);

    Q_INVOKABLE void post(const QJsonValue &body);

private:
    Receiver m_receiver;
};
