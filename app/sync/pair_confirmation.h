#pragma once

#include <QObject>
#include <optional>

// The user's answer to one incoming pairing, awaited by every request of
// that device. Settles once; later answers change nothing. Deletes itself
// after it settled.
class PairConfirmation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<bool> &answer() const { return m_answer; }
    void settle(bool allowed);

signals:
    void settled(bool allowed);

private:
    std::optional<bool> m_answer;
};
