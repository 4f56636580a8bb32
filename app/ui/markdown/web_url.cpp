/*
 * Filters document links down to web addresses and hands accepted ones to the desktop's browser.
 */
#include "app/ui/markdown/web_url.h"

#include "app/common/log_categories.h"
#include "app/common/trim_text.h"

#include <QDesktopServices>

using namespace Qt::StringLiterals;

std::optional<QUrl> parseWebUrl(const QString &link)
{
    QString text = trimText(link);
    if (text.isEmpty())
        return std::nullopt;
    if (!text.contains(u"://"_s) && text.toLower().startsWith(u"www."_s))
        text.prepend(u"https://"_s);
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    // QUrl gives the scheme in lower case, so "HTTPS:" passes as well.
    if (url.scheme() != u"http"_s && url.scheme() != u"https"_s)
        return std::nullopt;
    if (url.host().isEmpty())
        return std::nullopt;
    return url;
}

void openWebUrl(const QUrl &address)
{
    if (!QDesktopServices::openUrl(address))
        qCWarning(lcUi) << "the browser did not take the link" << address.toString();
}
