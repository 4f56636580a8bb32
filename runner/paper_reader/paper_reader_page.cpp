/*
 * Decides where the reader's page may navigate: clicked web links go to the link opener, and
 * otherwise only the address given to setPageUrl() is accepted. Until that is set, no navigation
 * is.
 */
#include "runner/paper_reader/paper_reader_page.h"

#include <QDesktopServices>

using namespace Qt::StringLiterals;

PaperReaderPage::PaperReaderPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
    , m_openLink([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
}

bool PaperReaderPage::_isOwnPage(const QUrl &url) const
{
    return !m_pageUrl.isEmpty() && url.adjusted(QUrl::RemoveFragment) == m_pageUrl.adjusted(QUrl::RemoveFragment);
}

bool PaperReaderPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (!isMainFrame)
        return false;
    if (type == NavigationTypeLinkClicked) {
        const QString scheme = url.scheme().toLower();
        if (scheme == u"http"_s || scheme == u"https"_s) {
            m_openLink(url);
            return false;
        }
    }
    // Web addresses reached without a click, such as by script, also end here and are refused.
    return _isOwnPage(url);
}
