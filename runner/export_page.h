#pragma once

#include <QWebEnginePage>

// The off-screen page of one export. It loads its own address once and
// then stays: every later navigation (links, scripts, frames) is refused.
class ExportPage final : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    bool m_loaded = false;
};
