/*
 * Joins a web page to a method channel in both directions. Calls from the application arrive in
 * _handle, which loads a page or runs a script in it. What the page posts passes through the
 * injected shim, the web channel and PaperReaderInbox to _onPageMessage, which forwards it as
 * "onEvent". A load first registers its files with the shared scheme; the address this returns is
 * the one the page accepts navigation to and the one incoming messages are checked against.
 */
#include "runner/paper_reader/paper_reader_native_view.h"

#include "runner/paper_reader/paper_reader_inbox.h"
#include "runner/paper_reader/paper_reader_page.h"
#include "runner/paper_reader/paper_reader_profile.h"
#include "runner/paper_reader/paper_reader_scheme.h"

#include <QFile>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Gives the page the message handler its script posts to
// (window.webkit.messageHandlers.paperReader.postMessage), holding messages
// until the web channel is connected.
const char *const kShim = R"JS(
(function () {
  if (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.paperReader) return;
  var queue = [], inbox = null;
  window.webkit = window.webkit || {};
  window.webkit.messageHandlers = window.webkit.messageHandlers || {};
  window.webkit.messageHandlers.paperReader = {
    postMessage: function (body) { if (inbox) inbox.post(body); else queue.push(body); }
  };
  function connect(attempt) {
    if (!(window.qt && window.qt.webChannelTransport)) {
      if (attempt < 200) setTimeout(function () { connect(attempt + 1); }, 10);
      return;
    }
    new QWebChannel(window.qt.webChannelTransport, function (channel) {
      inbox = channel.objects.paperReader;
      queue.splice(0).forEach(function (body) { inbox.post(body); });
    });
  }
  connect(0);
})();
)JS";

QWebEngineScript shimScript()
{
    // Qt's channel script goes first in the same source, because the shim needs the QWebChannel
    // constructor it defines. The shim looks for the transport every 10 ms, with at most 200
    // retries, so for about 2 s.
    QFile channelJs(u":/qtwebchannel/qwebchannel.js"_s);
    channelJs.open(QIODevice::ReadOnly);
    QWebEngineScript script;
    script.setName(u"paperReader"_s);
    script.setSourceCode(QString::fromUtf8(channelJs.readAll()) + QString::fromUtf8(kShim));
    // At document creation the handler exists before the page's own scripts run, so their first
    // messages are queued. It has to be in the main world for those scripts to see it.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

// Runs the script at the page's top level and reports an exception instead
// of swallowing it. The script text is the body of a top-level try (not an
// eval, which the page's policy forbids); its completion value is the
// outcome, and its declarations stay global.
QString guarded(const QString &script)
{
    // The newline before the semicolon ends a trailing // comment in the script, which would
    // otherwise swallow the rest of that line. The parentheses make {ok:true} an object, not a
    // block. A syntax error keeps the whole text from running, so the catch does not see it.
    return u"try {\n"_s + script
           + u"\n;({ok:true});\n} catch (e) { ({ok:false,message:String(e&&e.message!==undefined?e.message:e)}); }"_s;
}

// Only a value held as a string counts: a number is refused, not converted, while an empty string
// passes.
std::optional<QString> textArgument(const MethodCall &call, const QString &key)
{
    const QVariant value = call.argument(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

PaperReaderNativeView::PaperReaderNativeView(qint64 viewId, const QVariantMap &creationArguments,
                                             const MethodChannel &channel, QWidget *parent)
    : QWidget(parent)
    , m_viewId(viewId)
    , m_channel(channel)
{
    m_page = new PaperReaderPage(PaperReaderProfile::profile(), this);
    m_page->setBackgroundColor(Qt::transparent);
    QWebEngineSettings *settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    // Has to precede the first load, as the script runs only in documents created after it was
    // added.
    m_page->scripts().insert(shimScript());

    // The registered name is the one the shim looks up in channel.objects. The inbox belongs to
    // the web channel and that to the page, which the destructor deletes while the view still
    // exists, so the captured this stays valid for as long as the inbox can call it.
    auto *webChannel = new QWebChannel(m_page);
    webChannel->registerObject(u"paperReader"_s, new PaperReaderInbox([this](const QVariant &body) {
        _onPageMessage(body);
    }, webChannel));
    m_page->setWebChannel(webChannel);

    m_webView = new QWebEngineView(this);
    m_webView->setPage(m_page);
    m_webView->setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_webView);

    // The destructor does not remove this handler, so a call may come after the view is gone; the
    // pointer is null by then and the call still gets an answer.
    QPointer<PaperReaderNativeView> self(this);
    m_channel.setMethodCallHandler([self](const MethodCall &call, const MethodResult &result) {
        if (!self) {
            result.success();
            return;
        }
        self->_handle(call, result);
    });

    const QVariant htmlPath = creationArguments.value(u"htmlPath"_s);
    const QVariant baseDir = creationArguments.value(u"baseDir"_s);
    // Unless both are strings the view starts without a page and waits for "loadFile".
    if (htmlPath.typeId() == QMetaType::QString && baseDir.typeId() == QMetaType::QString)
        _load(htmlPath.toString(), baseDir.toString());
}

PaperReaderNativeView::~PaperReaderNativeView()
{
    // The scheme is shared and outlives this view, so the entry would otherwise stay in its table.
    if (PaperReaderScheme *scheme = PaperReaderProfile::scheme())
        scheme->removePage(m_viewId);
    // The view lets go of the page first, and the page goes before the
    // profile it was made on.
    delete m_webView;
    // Deleted by hand because a parent deletes its children in the order they were added, which
    // would take the page before the view.
    delete m_page;
}

void PaperReaderNativeView::_handle(const MethodCall &call, const MethodResult &result)
{
    if (call.method == u"loadFile"_s) {
        const auto htmlPath = textArgument(call, u"htmlPath"_s);
        const auto baseDir = textArgument(call, u"baseDir"_s);
        // Missing or wrongly typed arguments get the same answer as an unknown method.
        if (!htmlPath || !baseDir) {
            result.notImplemented();
            return;
        }
        _load(*htmlPath, *baseDir);
        // Says that the load was started, not that it has finished or succeeded.
        result.success(true);
        return;
    }
    if (call.method == u"evalJs"_s) {
        const auto script = textArgument(call, u"script"_s);
        if (!script) {
            result.notImplemented();
            return;
        }
        _evalJs(*script, result);
        return;
    }
    result.notImplemented();
}

void PaperReaderNativeView::_load(const QString &htmlPath, const QString &baseDir)
{
    const QUrl url = PaperReaderProfile::scheme()->setPage(m_viewId, htmlPath, baseDir);
    // Has to come before load(), since the page turns away a navigation to any address but the one
    // set here.
    m_page->setPageUrl(url);
    m_page->load(url);
}

void PaperReaderNativeView::_evalJs(const QString &script, const MethodResult &result)
{
    // The outcome arrives after this method has returned, so the callback keeps its own copy of
    // result. A value that is not a map, as when the script did not parse, becomes an empty
    // outcome and takes the fallback message.
    m_page->runJavaScript(guarded(script), QWebEngineScript::MainWorld, [result](const QVariant &value) {
        const QVariantMap outcome = value.toMap();
        if (outcome.value(u"ok"_s).toBool())
            result.success(true);
        else
            result.error(u"js-err"_s, outcome.contains(u"message"_s) ? outcome.value(u"message"_s).toString()
                                                                     : u"the page is not ready"_s);
    });
}

void PaperReaderNativeView::_onPageMessage(const QVariant &body)
{
    // Messages count only from the page this view loaded, not from whatever
    // a navigation might have put in its place.
    const QUrl shown = m_page->url();
    // A page scrolled to "#ref-2" still counts as the loaded one, because the fragment is dropped
    // before comparing. The address from setPage() has none. The empty test covers the time before
    // the first load, when two empty addresses would match.
    if (m_page->pageUrl().isEmpty() || shown.adjusted(QUrl::RemoveFragment) != m_page->pageUrl())
        return;
    m_channel.invokeMethod(u"onEvent"_s, body, [](const MethodReply &) {});
}
