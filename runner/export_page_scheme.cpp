#include "runner/export_page_scheme.h"

#include "channel/web_page_schemes.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

using namespace Qt::StringLiterals;

namespace {

const QString kMathJaxPath = u"/npm/mathjax@3/es5/"_s;

// The file at relative inside folder, or nothing when it is missing or lies
// outside folder once links and ".." are resolved.
QString _fileInside(const QString &folder, const QString &relative)
{
    if (folder.isEmpty())
        return {};
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString file = QFileInfo(QDir(folder).filePath(relative)).canonicalFilePath();
    if (root.isEmpty() || file.isEmpty() || !file.startsWith(root + u'/') || !QFileInfo(file).isFile())
        return {};
    return file;
}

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
    const QString path = url.path(QUrl::FullyDecoded);
    if (job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    if (url.host() == u"page"_s && path == u"/"_s) {
        auto *page = new QBuffer(job);
        page->setData(m_html);
        job->reply("text/html;charset=utf-8", page);
        return;
    }
    QString file;
    if (url.host() == u"page"_s)
        file = _fileInside(m_baseDir, path.mid(1));
    else if (url.host() == u"assets"_s && path.startsWith(kMathJaxPath))
        file = _fileInside(m_mathJaxDir, path.mid(kMathJaxPath.size()));
    if (file.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto *content = new QFile(file, job);
    if (!content->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    const QString mime = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension).name();
    job->reply(mime.toUtf8(), content);
}
