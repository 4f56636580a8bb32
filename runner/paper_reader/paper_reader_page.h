#pragma once

#include <QUrl>
#include <QWebEnginePage>
#include <functional>

// The reader's web page and its link policy: a clicked http or https link
// opens in the system browser and the page stays; the page itself loads and
// reloads, and in-page anchors scroll; nothing else navigates (no other
// link, no script-driven navigation, no frame of any kind).
class PaperReaderPage final : public QWebEnginePage {
    Q_OBJECT
public:
    using LinkOpener = std::function<void(const QUrl &)>;

    PaperReaderPage(QWebEngineProfile *profile, QObject *parent);

    // The page this view shows; loads of other addresses are refused.
    void setPageUrl(const QUrl &url) { m_pageUrl = url; }
    const QUrl &pageUrl() const { return m_pageUrl; }
    // Tests record the links instead of starting a browser.
    void setLinkOpener(LinkOpener opener) { m_openLink = std::move(opener); }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    bool _isOwnPage(const QUrl &url) const;

    QUrl m_pageUrl;
    LinkOpener m_openLink;
};
