/*
 * Answers the web engine's requests for the export scheme from memory and from two folders. The
 * URL's host picks the source: "page" means the held HTML or the base folder, "assets" the MathJax
 * folder. A request that matches neither leaves the file path empty, which replyWithFile() turns
 * into "not found".
 */
#include "runner/export_page_scheme.h"

#include "channel/web_page_schemes.h"
#include "runner/file_inside.h"

#include <QBuffer>
#include <QFile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

using namespace Qt::StringLiterals;

namespace {

const QString kMathJaxPath = u"/npm/mathjax@3/es5/"_s;

} // namespace

void ExportPageScheme::registerScheme()
{
    WebPageSchemes::registerAll();
}

QUrl ExportPageScheme::pageUrl()
{
    return QUrl(QString::fromLatin1(kScheme) + u"://page/"_s);
}

ExportPageScheme::ExportPageScheme(QByteArray html, QString baseDir, QString mathJaxDir, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
    , m_html(std::move(html))
    , m_baseDir(std::move(baseDir))
    , m_mathJaxDir(std::move(mathJaxDir))
{
}

void ExportPageScheme::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    // Decoded first, so "a%20b.png" finds "a b.png" and an encoded ".." is resolved by the folder
    // check.
    const QString path = url.path(QUrl::FullyDecoded);
    if (job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    if (url.host() == u"page"_s && path == u"/"_s) {
        // The engine reads the buffer after this call returns, so the job owns it.
        auto *page = new QBuffer(job);
        page->setData(m_html);
        job->reply("text/html;charset=utf-8", page);
        return;
    }
    // Dropping the leading slash makes the path relative: "/img/a.png" becomes "img/a.png".
    // QDir::filePath() would ignore the folder for an absolute path.
    QString file;
    if (url.host() == u"page"_s)
        file = fileInsideFolder(m_baseDir, path.mid(1));
    else if (url.host() == u"assets"_s && path.startsWith(kMathJaxPath))
        file = fileInsideFolder(m_mathJaxDir, path.mid(kMathJaxPath.size()));
    replyWithFile(job, file);
}
