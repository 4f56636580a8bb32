#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <functional>

class QTcpSocket;

// An OpenAI-compatible chat endpoint on loopback, written for the tests: it
// records each request whole and answers it with the reply the test set.
class MockChatServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        // Sends the head and the first bytes of the body, then nothing more.
        bool stall = false;
    };

    MockChatServer();

    quint16 port() const { return m_listener.serverPort(); }
    QByteArray url(const QByteArray &path = "/v1") const;

    // The answer to every later request.
    void answer(Reply reply) { m_reply = std::move(reply); }
    // A chat-completions answer whose first choice's message has content.
    static Reply content(const QByteArray &contentJson);

    const QList<Request> &requests() const { return m_requests; }

private:
    void accept();
    void read(QTcpSocket *socket);

    Reply m_reply;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    // Last: it goes first, with its connections, while the buffers they
    // clear still exist.
    QTcpServer m_listener;
};
