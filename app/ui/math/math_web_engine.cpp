/*
 * Renders TeX to SVG by running MathJax in an unseen web page: runJavaScript() carries requests
 * in, prefixed console messages carry JSON answers out. typeset() queues until the page reports
 * ready, then sends directly; an answer carries its request's id and leaves through finished.
 * m_ready and m_broken steer this: a failure before readiness answers everything queued with an
 * error, and later requests are refused at once.
 */
#include "app/ui/math/math_web_engine.h"

#include "app/common/log_categories.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

using namespace Qt::StringLiterals;

namespace {

// Must match the literal in the page's report(); otherwise MathPage would drop the answers unseen.
const QString messagePrefix = u"tessaline-math:"_s;

// The page: MathJax configured to throw on TeX it cannot read (no red error
// boxes, no undefined macros shown as text), SVG paths inline rather than in
// a shared font cache (each formula is rendered on its own), no menu.
QString pageHtml()
{
    // The configuration has to stand before tex-svg.js, because MathJax reads window.MathJax as it
    // loads. Readiness is reported only after its startup promise, when tex2svgPromise can be
    // called.
    return uR"html(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
function report(value) { console.log('tessaline-math:' + JSON.stringify(value)); }
window.MathJax = {
  loader: {load: []},
  tex: {packages: {'[-]': ['noerrors', 'noundefined']},
        formatError: function (jax, error) { throw error; }},
  svg: {fontCache: 'none'},
  options: {enableMenu: false},
  startup: {typeset: false, ready: function () {
    MathJax.startup.defaultReady();
    MathJax.startup.promise.then(function () { report({ready: true}); });
  }}
};
function tessalineTypeset(id, tex, display) {
  MathJax.tex2svgPromise(tex, {display: display}).then(function (node) {
    var svg = node.querySelector('svg');
    report({id: id, svg: svg ? svg.outerHTML : '', error: svg ? '' : 'no picture'});
  }).catch(function (error) {
    report({id: id, svg: '', error: String((error && error.message) || error)});
  });
}
window.addEventListener('error', function (event) { report({loadError: String(event.message)}); });
</script><script src="tex-svg.js" onerror="report({loadError: 'tex-svg.js missing'})"></script>
</head><body></body></html>)html"_s;
}

} // namespace

class MathPage final : public QWebEnginePage {
public:
    // No parent is passed on, so the engine's destructor has to delete the page.
    MathPage(QWebEngineProfile *profile, std::function<void(const QString &)> onMessage)
        : QWebEnginePage(profile)
        , m_onMessage(std::move(onMessage))
    {
    }

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int,
                                  const QString &) override
    {
        if (message.startsWith(messagePrefix))
            m_onMessage(message.mid(messagePrefix.size()));
    }

private:
    std::function<void(const QString &)> m_onMessage;
};

MathWebEngine::MathWebEngine(const QString &assetsFolder)
    : m_assetsFolder(assetsFolder)
{
    if (!QFileInfo::exists(QDir(assetsFolder).filePath(u"tex-svg.js"_s))) {
        // m_page stays null on this path; typeset() checks m_broken first and so does not reach
        // it.
        m_broken = true;
        qCWarning(lcUi) << "MathJax is missing from" << assetsFolder << "- formulas show as TeX";
        return;
    }
    // An off-the-record profile: nothing of the page is written to disk.
    m_profile = new QWebEngineProfile(this);
    m_page = new MathPage(m_profile, [this](const QString &message) { _onMessage(message); });
    m_page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    m_page->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, false);
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (!ok)
            _failAll(u"the math page did not load"_s);
    });
    // The trailing slash makes the base a folder: with /a/math/ the script resolves to
    // /a/math/tex-svg.js, without it to /a/tex-svg.js.
    m_page->setHtml(pageHtml(), QUrl::fromLocalFile(QDir(assetsFolder).absolutePath() + u'/'));
}

MathWebEngine::~MathWebEngine()
{
    // The page must go before its profile.
    delete m_page;
    m_page = nullptr;
}

void MathWebEngine::typeset(quint64 id, const QString &tex, bool display)
{
    if (m_broken) {
        // Emitted before typeset() returns, so a caller must know its id beforehand.
        Q_EMIT finished(id, {}, u"no math engine"_s);
        return;
    }
    const Request request{id, tex, display};
    if (m_ready)
        _send(request);
    else
        m_waiting.append(request);
}

void MathWebEngine::_send(const Request &request)
{
    // JSON quotes the TeX as a script literal: \frac becomes {"t":"\\frac"}, read back as .t. The
    // three-argument arg() fills all places in one pass, so a %3 inside the TeX stays untouched.
    const QString tex = QString::fromUtf8(QJsonDocument(QJsonObject{{u"t"_s, request.tex}}).toJson(QJsonDocument::Compact));
    m_page->runJavaScript(u"tessalineTypeset(%1, %2.t, %3);"_s.arg(QString::number(request.id), tex,
                                                                   request.display ? u"true"_s : u"false"_s));
}

void MathWebEngine::_onMessage(const QString &message)
{
    const QJsonObject value = QJsonDocument::fromJson(message.toUtf8()).object();
    if (value.value(u"ready"_s).toBool()) {
        m_ready = true;
        const QList<Request> waiting = std::exchange(m_waiting, {});
        for (const Request &request : waiting)
            _send(request);
        return;
    }
    if (value.contains(u"loadError"_s)) {
        _failAll(value.value(u"loadError"_s).toString());
        return;
    }
    // JSON numbers are read as doubles, so ids come back exact up to 2^53.
    const auto id = quint64(value.value(u"id"_s).toDouble());
    Q_EMIT finished(id, value.value(u"svg"_s).toString().toUtf8(), value.value(u"error"_s).toString());
}

void MathWebEngine::_failAll(const QString &reason)
{
    // A script error after readiness fails nothing here, since typesetting errors are reported per
    // formula.
    if (m_ready)
        return;
    qCWarning(lcUi) << "MathJax could not start:" << reason;
    m_broken = true;
    // m_broken is set and the queue emptied before the signals, so a handler calling typeset()
    // again is answered at once and does not alter the list being walked.
    const QList<Request> waiting = std::exchange(m_waiting, {});
    for (const Request &request : waiting)
        Q_EMIT finished(request.id, {}, reason);
}
