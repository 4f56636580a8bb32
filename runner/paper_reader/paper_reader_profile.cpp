/*
 * Creates one web profile with its scheme handler and request filter on first use, then hands out
 * the same ones. profile() and scheme() both go through shared(), so either may be called first.
 * The application object owns the profile, which owns the other two.
 */
#include "runner/paper_reader/paper_reader_profile.h"

#include "channel/web_page_schemes.h"
#include "runner/paper_reader/paper_reader_scheme.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>

using namespace Qt::StringLiterals;

namespace {

// Only the reader's own scheme (and data the page made itself) loads.
class OwnPagesOnly final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QString scheme = info.requestUrl().scheme();
        if (scheme != QLatin1String(WebPageSchemes::paperScheme) && scheme != u"data"_s && scheme != u"blob"_s)
            info.block(true);
    }
};

struct Shared {
    // Turns null when the profile is deleted, and shared() then replaces it and the scheme
    // together.
    QPointer<QWebEngineProfile> profile;
    PaperReaderScheme *scheme = nullptr;
};

Shared &shared()
{
    static Shared state;
    if (!state.profile) {
        // The web engine has to know custom schemes before it is first used, so this precedes the
        // profile.
        WebPageSchemes::registerAll();
        auto *profile = new QWebEngineProfile(QCoreApplication::instance());
        state.scheme = new PaperReaderScheme(profile);
        profile->installUrlSchemeHandler(WebPageSchemes::paperScheme, state.scheme);
        profile->setUrlRequestInterceptor(new OwnPagesOnly(profile));
        state.profile = profile;
    }
    return state;
}

} // namespace

namespace PaperReaderProfile {

QWebEngineProfile *profile()
{
    return shared().profile;
}

PaperReaderScheme *scheme()
{
    return shared().scheme;
}

} // namespace PaperReaderProfile
