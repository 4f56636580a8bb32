#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Stands in for the system browser: records what the application asks
// QDesktopServices to open (install with QDesktopServices::setUrlHandler).
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};
