/*
 * Keeps a table from each view's host to its page file and base folder, and answers the web
 * engine's requests from it. setPage() has to fill the entry before its address is loaded, because
 * requests for unknown hosts are denied.
 */
#include "runner/paper_reader/paper_reader_scheme.h"

#include "channel/web_page_schemes.h"
#include "runner/file_inside.h"

#include <QFile>
#include <QFileInfo>
#include <QWebEngineUrlRequestJob>

using namespace Qt::StringLiterals;

QString PaperReaderScheme::hostOf(qint64 viewId)
{
    return u"v"_s + QString::number(viewId);
}

QUrl PaperReaderScheme::setPage(qint64 viewId, const QString &htmlPath, const QString &baseDir)
{
    m_sites.insert(hostOf(viewId), Site{htmlPath, baseDir});
    QUrl url;
    url.setScheme(QString::fromLatin1(WebPageSchemes::paperScheme));
    url.setHost(hostOf(viewId));
    // For view 3 and "/books/a/paper.html" the host is "v3" and the path "/paper.html".
    url.setPath(u"/"_s + QFileInfo(htmlPath).fileName());
    return url;
}

void PaperReaderScheme::removePage(qint64 viewId)
{
    m_sites.remove(hostOf(viewId));
}

void PaperReaderScheme::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    const auto site = m_sites.constFind(url.host());
    if (job->requestMethod() != "GET" || site == m_sites.constEnd()) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QString path = url.path(QUrl::FullyDecoded);
    QString file;
    // The page file is matched by name first, so it need not lie in the base folder. Other paths
    // lose their leading slash: "/img/a.png" is looked up as "img/a.png".
    if (path == u"/"_s + QFileInfo(site->htmlPath).fileName() && QFileInfo(site->htmlPath).isFile())
        file = site->htmlPath;
    else
        file = fileInsideFolder(site->baseDir, path.mid(1));
    replyWithFile(job, file);
}
