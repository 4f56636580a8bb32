#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

// A small HTTP/1.1 server on the loopback interface for download tests. Each
// path answers with a set status and body, with or without a length; a body
// may stop after some bytes and hang there (the connection stays open) or
// be cut off there.
class PackServer : public QObject {
    Q_OBJECT
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        bool sendLength = true;
        // Bytes sent before the answer stalls; -1 sends everything.
        qint64 stallAfter = -1;
        // At stallAfter the connection closes instead of hanging.
        bool cutAtStall = false;
    };

    PackServer();
    QUrl base() const;
    void answer(const QString &path, Answer answer) { m_answers.insert(path, std::move(answer)); }
    // The paths asked for, in order.
    const QStringList &requests() const { return m_requests; }

private:
    void _serve(class QTcpSocket *socket);

    QTcpServer m_server;
    QMap<QString, Answer> m_answers;
    QStringList m_requests;
};

// A zip archive built with libzip: entries in order; a name ending in "/"
// is a folder; link entries are Unix symbolic links whose target is data.
struct ZipEntry {
    QString name;
    QByteArray data;
    bool link = false;
};
QByteArray makeZip(const QList<ZipEntry> &entries);
