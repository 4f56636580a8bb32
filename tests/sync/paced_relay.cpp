/*
 * Each accepted client gets its own connection to the target port, and socket signals on the event
 * loop carry bytes between the two. Request bytes go through at once and are searched for the
 * trigger. Once it shows, that connection's answer bytes queue up and leave in slices, spaced by a
 * timer of its own. The slice size, pause, hold limit and counters are shared by all connections.
 */
#include "tests/sync/paced_relay.h"

#include <QTcpSocket>
#include <QTimer>
#include <memory>

PacedRelay::PacedRelay(int targetPort, QByteArray trigger)
    : m_targetPort(targetPort)
    , m_trigger(std::move(trigger))
{
    m_listener.listen(QHostAddress::LocalHost, 0);
    connect(&m_listener, &QTcpServer::newConnection, this, &PacedRelay::accept);
}

void PacedRelay::pace(qint64 sliceBytes, int pauseMs)
{
    m_sliceBytes = sliceBytes;
    m_pauseMs = pauseMs;
}

void PacedRelay::release()
{
    // A negative limit switches the hold off, leaving only the slice size to bound what passes.
    m_holdAfter = -1;
    m_holding = false;
    // Each connection's pacer passes what it holds.
    for (const QPointer<QTimer> &pacer : std::as_const(m_pacers)) {
        if (pacer)
            pacer->start(0);
    }
}

void PacedRelay::accept()
{
    while (QTcpSocket *client = m_listener.nextPendingConnection()) {
        // The client socket owns both, so deleting it on disconnect removes them too.
        auto *server = new QTcpSocket(client);
        auto *pacer = new QTimer(client);
        pacer->setSingleShot(true);
        m_pacers.append(pacer);
        server->connectToHost(QHostAddress::LocalHost, quint16(m_targetPort));
        // What the client sent (until the trigger shows), and the answer
        // bytes waiting for their slice.
        auto sent = std::make_shared<QByteArray>();
        auto watched = std::make_shared<bool>(false);
        auto waiting = std::make_shared<QByteArray>();
        const auto toServer = [=] {
            const QByteArray bytes = client->readAll();
            if (!*watched) {
                // Bytes accumulate across reads because the trigger may arrive split between two
                // of them.
                sent->append(bytes);
                *watched = sent->contains(m_trigger);
            }
            server->write(bytes);
        };
        const auto passSlice = [this, client, waiting, pacer] {
            if (waiting->isEmpty())
                return;
            qint64 slice = qMin<qint64>(m_sliceBytes, waiting->size());
            // With slices of 1000, a limit of 2500 and 2000 already passed, 500 go out; the next
            // call gets 0 and holds.
            if (m_holdAfter >= 0)
                slice = qMin<qint64>(slice, qMax<qint64>(0, m_holdAfter - m_passed));
            if (slice <= 0) {
                m_holding = true; // the rest passes only once released
                return;
            }
            client->write(waiting->left(slice));
            waiting->remove(0, slice);
            m_passed += slice;
            // The next slice, whenever its bytes come, waits for the pause.
            if (m_pauseMs > 0)
                pacer->start(m_pauseMs);
        };
        connect(pacer, &QTimer::timeout, client, [this, waiting, passSlice] {
            if (waiting->isEmpty())
                return;
            ++m_pauses;
            passSlice();
        });
        connect(client, &QTcpSocket::readyRead, server, [=] {
            // Request bytes that come before the service is connected stay in the client's socket
            // until the connected signal fetches them.
            if (server->state() == QAbstractSocket::ConnectedState)
                toServer();
        });
        connect(server, &QTcpSocket::connected, client, toServer);
        connect(server, &QTcpSocket::readyRead, client, [=] {
            const QByteArray bytes = server->readAll();
            if (!*watched) {
                client->write(bytes);
                return;
            }
            waiting->append(bytes);
            // A running timer means the pause after the last slice is not over; its timeout sends
            // these bytes.
            if (!pacer->isActive())
                passSlice();
        });
        connect(server, &QTcpSocket::disconnected, client, [=] {
            if (waiting->isEmpty())
                client->disconnectFromHost();
        });
        connect(client, &QTcpSocket::disconnected, client, [client, server] {
            server->disconnectFromHost();
            client->deleteLater();
        });
    }
}
