#pragma once

#include "channel/method_channel.h"

#include <QWidget>

class PaperReaderPage;
class QWebEngineView;

// The paper reader's native view: a web view filling the widget, with a
// transparent background, and the view's channel ("tessaline/paper_reader_"
// and its id). Over the channel the application loads a page ("loadFile"
// with "htmlPath" and "baseDir") and runs scripts in it ("evalJs" with
// "script": true, or the error "js-err" with the exception's message). What
// the page posts to its "paperReader" handler reaches the application as
// "onEvent" with the posted value, unchanged, as its arguments, and only
// while the page the application loaded is the one shown. Once the view is
// gone its channel answers every call with null.
class PaperReaderNativeView final : public QWidget {
    Q_OBJECT
public:
    PaperReaderNativeView(qint64 viewId, const QVariantMap &creationArguments, const MethodChannel &channel,
                          QWidget *parent = nullptr);
    ~PaperReaderNativeView() override;

    QWebEngineView *webView() const { return m_webView; }
    PaperReaderPage *page() const { return m_page; }

private:
    void _handle(const MethodCall &call, const MethodResult &result);
    void _load(const QString &htmlPath, const QString &baseDir);
    void _evalJs(const QString &script, const MethodResult &result);
    void _onPageMessage(const QVariant &body);

    qint64 m_viewId;
    MethodChannel m_channel;
    PaperReaderPage *m_page = nullptr;
    QWebEngineView *m_webView = nullptr;
};
