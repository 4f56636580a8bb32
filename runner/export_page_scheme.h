#pragma once

#include "channel/web_page_schemes.h"

#include <QByteArray>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

// The address space of the page being printed, "tessaline-export://". The
// page itself is "tessaline-export://page/"; any other path under "page"
// reads the file of that relative path inside the export's base folder and
// never outside it (no base folder: nothing resolves). Under "assets" the
// host serves its shipped MathJax at "/npm/mathjax@3/es5/…", so a page's
// formulas are typeset without any network.
class ExportPageScheme final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    static constexpr const char *kScheme = WebPageSchemes::exportScheme;

    // Registers the scheme with the web engine: once per process, before the
    // first web engine object exists.
    static void registerScheme();
    static QUrl pageUrl();

    ExportPageScheme(QByteArray html, QString baseDir, QString mathJaxDir, QObject *parent = nullptr);

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    QByteArray m_html;
    QString m_baseDir;
    QString m_mathJaxDir;
};
