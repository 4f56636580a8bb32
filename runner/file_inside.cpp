/*
 * Resolves a relative path to an existing file within a folder, and answers a web engine request
 * with a file. An empty path stands for refusal in both functions, so a caller can pass the result
 * straight on.
 */
#include "runner/file_inside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>

QString fileInsideFolder(const QString &folder, const QString &relative)
{
    if (folder.isEmpty())
        return {};
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString file = QFileInfo(QDir(folder).filePath(relative)).canonicalFilePath();
    // The added slash keeps siblings out: with root "/a/notes", "/a/notes2/x.png" starts with the
    // root but not with "/a/notes/".
    if (root.isEmpty() || file.isEmpty() || !file.startsWith(root + QLatin1Char('/')) || !QFileInfo(file).isFile())
        return {};
    return file;
}

void replyWithFile(QWebEngineUrlRequestJob *job, const QString &file)
{
    if (file.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The job owns the file, which is still being read after this function returns.
    auto *content = new QFile(file, job);
    if (!content->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    QString mime = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension).name();
    if (mime == QLatin1String("text/html"))
        mime += QLatin1String(";charset=utf-8");
    job->reply(mime.toUtf8(), content);
}
