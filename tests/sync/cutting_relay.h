#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <functional>

class QTcpSocket;

// A TCP relay on loopback between a device and another device's service
// that breaks connections on purpose. Once the client has sent the trigger
// text, the relay counts the bytes it forwards in the watched direction;
// after `afterBytes` of them it calls onCut (when set) and drops both sides
// of that connection. Without a trigger it forwards everything.
class CuttingRelay : public QObject {
public:
    enum class Direction { ToServer, ToClient };

    explicit CuttingRelay(int targetPort);

    int port() const { return m_listener.serverPort(); }
    void cutAfter(QByteArray trigger, Direction direction, qint64 afterBytes);
    // The trigger's whole request (its content-length) passed to the server.
    void cutAfterRequestBody(QByteArray trigger);
    void disarm() { m_trigger.clear(); }
    int cuts() const { return m_cuts; }

    std::function<void()> onCut;

private:
    void accept();

    QTcpServer m_listener;
    int m_targetPort;
    QByteArray m_trigger;
    Direction m_direction = Direction::ToServer;
    qint64 m_afterBytes = 0;
    bool m_wholeBody = false;
    int m_cuts = 0;
};
