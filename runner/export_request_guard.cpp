/*
 * Sorts requests by scheme, then by resource type and method; one left untouched goes ahead.
 */
#include "runner/export_request_guard.h"

#include "runner/export_page_scheme.h"

using namespace Qt::StringLiterals;

void ExportRequestGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QString scheme = info.requestUrl().scheme();
    if (scheme == QLatin1String(ExportPageScheme::kScheme) || scheme == u"data"_s || scheme == u"blob"_s)
        return;
    const bool web = scheme == u"http"_s || scheme == u"https"_s;
    const bool picture = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeImage;
    // An https picture fetched with GET passes, while an https script or a file URL is blocked.
    if (!(web && picture && info.requestMethod() == "GET"))
        info.block(true);
}
