#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

class QTimer;

// A TCP relay on loopback in front of a device's service that slows the
// answers of the requests carrying a trigger text: it passes sliceBytes of
// such an answer every pauseMs, and after holdAfterBytes (when set) it
// passes nothing more while keeping the connection open, as a peer that
// stalls would, until release(). Requests and other answers pass as they
// come.
class PacedRelay : public QObject {
public:
    PacedRelay(int targetPort, QByteArray trigger);

    int port() const { return m_listener.serverPort(); }
    void pace(qint64 sliceBytes, int pauseMs);
    void holdAfter(qint64 bytes) { m_holdAfter = bytes; }
    // Passes what is held and holds nothing more.
    void release();
    // Some answer is held back now.
    bool holding() const { return m_holding; }
    // Slices of watched answers held back for a whole pause so far.
    int pauses() const { return m_pauses; }
    // Bytes of watched answers passed so far.
    qint64 passed() const { return m_passed; }

private:
    void accept();

    QTcpServer m_listener;
    int m_targetPort;
    QByteArray m_trigger;
    qint64 m_sliceBytes = 1 << 30;
    int m_pauseMs = 0;
    qint64 m_holdAfter = -1;
    int m_pauses = 0;
    qint64 m_passed = 0;
    bool m_holding = false;
    QList<QPointer<QTimer>> m_pacers; // one per connection
};
