/*
 * Answers HTTP requests on a local socket with prepared replies, and builds zip archives in
 * memory. A new connection ties its socket to _serve, which collects the request in properties of
 * the socket, looks the path up and writes one answer. Replies must be set before the request
 * arrives, because an unknown path gets a 404.
 */
#include "tests/engine/pack_server.h"

#include <QTcpSocket>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

PackServer::PackServer()
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _serve(socket); });
        }
    });
    // Port 0 lets the system pick a free port, which base() then reads back.
    EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
}

QUrl PackServer::base() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

void PackServer::_serve(QTcpSocket *socket)
{
    // readyRead may bring just part of a request, so the bytes gather here until the blank line
    // that ends the headers.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n") || socket->property("answered").toBool())
        return;
    socket->setProperty("answered", true);
    const QString path = QString::fromLatin1(request.split(' ').value(1));
    m_requests.append(path);
    const Answer answer = m_answers.value(path, Answer{404, "not here", true, -1});
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nConnection: close\r\n";
    // The length is that of the full body even when the answer stops early, so a client can tell
    // that bytes are missing.
    if (answer.sendLength)
        head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    socket->write(head + "\r\n");
    if (answer.stallAfter >= 0) {
        socket->write(answer.body.left(answer.stallAfter));
        if (answer.cutAtStall)
            socket->disconnectFromHost();
        return;
    }
    socket->write(answer.body);
    socket->disconnectFromHost();
}

QByteArray makeZip(const QList<ZipEntry> &entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    // The archive takes over the source and releases it on close; the extra reference keeps the
    // bytes readable afterwards.
    zip_source_keep(buffer);
    for (const ZipEntry &entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        if (name.endsWith('/')) {
            EXPECT_GE(zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8), 0);
            continue;
        }
        // libzip reads the data at zip_close and releases it with free, so it needs a malloc copy
        // that outlives this loop. The minimum of 1 byte is there because malloc(0) may return
        // null.
        void *copy = malloc(size_t(std::max<qsizetype>(entry.data.size(), 1)));
        memcpy(copy, entry.data.constData(), size_t(entry.data.size()));
        zip_source_t *source = zip_source_buffer(archive, copy, zip_uint64_t(entry.data.size()), 1);
        const zip_int64_t index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
        EXPECT_GE(index, 0);
        // The upper 16 bits hold the Unix file mode.
        if (entry.link)
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFLNK | 0777) << 16);
    }
    EXPECT_EQ(zip_close(archive), 0);
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    QByteArray bytes(size, Qt::Uninitialized);
    zip_source_read(buffer, bytes.data(), zip_uint64_t(size));
    zip_source_close(buffer);
    zip_source_free(buffer);
    return bytes;
}
