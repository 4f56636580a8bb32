#pragma once

#include <QWebEngineUrlRequestInterceptor>

// What a printed page may fetch: its own address space (the page, its base
// folder, the shipped MathJax), inline data, and pictures from the web that
// the document links. Everything else, local files and every other web
// request included, is blocked, so printing a note sends nothing off the
// machine but requests for its own pictures.
class ExportRequestGuard final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
};
