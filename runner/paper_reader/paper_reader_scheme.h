#pragma once

#include <QHash>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

// The address space of the paper reader's pages, "tessaline-paper://". Each
// view has a host of its own ("v" and its id); there the page file is served
// at its own name and every other path reads the file of that relative path
// inside the view's base folder, never outside it. Nothing else resolves:
// the page can read its own folder and nothing more.
class PaperReaderScheme final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    // Serves htmlPath (and baseDir) for the view; returns the page's address.
    QUrl setPage(qint64 viewId, const QString &htmlPath, const QString &baseDir);
    void removePage(qint64 viewId);
    static QString hostOf(qint64 viewId);

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    struct Site {
        QString htmlPath;
        QString baseDir;
    };
    QHash<QString, Site> m_sites;
};
