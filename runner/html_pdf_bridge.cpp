#include "runner/html_pdf_bridge.h"

#include "channel/install_layout.h"
#include "runner/export_page.h"
#include "runner/export_page_scheme.h"
#include "runner/export_request_guard.h"

#include <QCoreApplication>
#include <QDir>
#include <QOpenGLContext>
#include <QPageLayout>
#include <QMarginsF>
#include <QPageSize>
#include <QSizeF>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>

using namespace Qt::StringLiterals;

// Qt's own entry for the context every GL context of the process shares.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

HtmlPdfBridge *g_shared = nullptr;

const QString kMathProbe =
    u"(typeof window.__mathDone === 'undefined') ? 'none' : (window.__mathDone ? 'done' : 'pending')"_s;

// The web engine expects the shared GL context that the program leaves off
// to start faster; it is made before the first page.
void _ensureShareContext()
{
    if (QOpenGLContext::globalShareContext())
        return;
    auto *shared = new QOpenGLContext;
    shared->create();
    qt_gl_set_global_share_context(shared);
}

// The margins of the page's own @page rule, in millimetres: [top, right,
// bottom, left]. The web engine prints with the margins it is handed and
// ignores the page's, so they are read from the page and handed back. Each
// side resolves as a CSS length; a side the rule leaves out is 0.
const QString kPageMarginProbe = uR"((function () {
  var margins = [0, 0, 0, 0];
  var sides = ['marginTop', 'marginRight', 'marginBottom', 'marginLeft'];
  var probe = document.createElement('div');
  probe.style.position = 'absolute';
  probe.style.visibility = 'hidden';
  (document.body || document.documentElement).appendChild(probe);
  function millimetres(length) {
    probe.style.width = '';
    probe.style.width = length;
    if (!probe.style.width) return 0;
    return Math.max(0, probe.getBoundingClientRect().width * 25.4 / 96);
  }
  for (var s = 0; s < document.styleSheets.length; ++s) {
    var rules;
    try { rules = document.styleSheets[s].cssRules; } catch (e) { continue; }
    for (var r = 0; r < rules.length; ++r) {
      var rule = rules[r];
      if (rule.type !== CSSRule.PAGE_RULE || rule.selectorText) continue;
      sides.forEach(function (side, i) { if (rule.style[side]) margins[i] = millimetres(rule.style[side]); });
    }
  }
  probe.remove();
  return margins;
})())"_s;

// A4 portrait with the page's margins; none when the answer is not four
// numbers.
QPageLayout _a4(const QVariant &margins)
{
    const QVariantList sides = margins.toList();
    QMarginsF millimetres;
    if (sides.size() == 4)
        millimetres = QMarginsF(sides[3].toDouble(), sides[0].toDouble(), sides[1].toDouble(), sides[2].toDouble());
    return QPageLayout(QPageSize(QSizeF(210, 297), QPageSize::Millimeter), QPageLayout::Portrait, millimetres,
                       QPageLayout::Millimeter);
}

} // namespace

void HtmlPdfBridge::registerWith(const MethodChannel &channel)
{
    channel.setMethodCallHandler(
        [](const MethodCall &call, const MethodResult &result) { shared().handle(call, result); });
}

HtmlPdfBridge &HtmlPdfBridge::shared()
{
    if (!g_shared)
        g_shared = new HtmlPdfBridge();
    return *g_shared;
}

bool HtmlPdfBridge::exists()
{
    return g_shared != nullptr;
}

void HtmlPdfBridge::registerPageScheme()
{
    ExportPageScheme::registerScheme();
}

HtmlPdfBridge::HtmlPdfBridge()
    : m_loadBound(new QTimer(this))
    , m_mathJaxDir(QDir(dataFolderFor(QCoreApplication::applicationDirPath())).filePath(u"mathjax"_s))
{
    m_loadBound->setSingleShot(true);
    connect(m_loadBound, &QTimer::timeout, this,
            [this] { _finish({}, u"页面在 %1 秒内没有加载完成"_s.arg(m_loadBoundMs / 1000.0)); });
}

void HtmlPdfBridge::setLoadBoundForTesting(int ms)
{
    m_loadBoundMs = ms;
    if (m_loadBound->isActive())
        m_loadBound->start(ms);
}

void HtmlPdfBridge::handle(const MethodCall &call, const MethodResult &result)
{
    if (call.method != u"htmlToPdf"_s) {
        result.notImplemented();
        return;
    }
    const QVariant html = call.argument(u"html"_s);
    if (html.typeId() != QMetaType::QString) {
        result.error(u"bad-args"_s, u"缺少 html"_s);
        return;
    }
    if (m_pending) {
        result.error(u"busy"_s, u"上一次导出还没结束"_s);
        return;
    }
    const QVariant baseDir = call.argument(u"baseDir"_s);
    m_pending = result;
    ++m_generation;

    _ensureShareContext();
    // An off-the-record profile per export: nothing of the page reaches the
    // disk, and the scheme handler holds this export's page and folder.
    m_profile = new QWebEngineProfile(this);
    m_profile->setUrlRequestInterceptor(new ExportRequestGuard(m_profile));
    m_profile->installUrlSchemeHandler(
        ExportPageScheme::kScheme,
        new ExportPageScheme(html.toString().toUtf8(),
                             baseDir.typeId() == QMetaType::QString ? baseDir.toString() : QString(), m_mathJaxDir,
                             m_profile));
    m_page = new ExportPage(m_profile, this);
    m_page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    m_page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    m_page->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        // A script that navigates while the page loads stops that load;
        // the navigation itself is refused, so the page as loaded so far is
        // what gets printed.
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
            info.status() == QWebEngineLoadingInfo::LoadStoppedStatus)
            _onLoaded(true, {});
        else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
            _onLoaded(false, info.errorString());
    });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus, int code) {
                _finish({}, u"页面进程意外结束（%1）"_s.arg(code));
            });
    m_loadBound->start(m_loadBoundMs);
    m_page->load(ExportPageScheme::pageUrl());
}

void HtmlPdfBridge::_onLoaded(bool ok, const QString &error)
{
    if (!m_page || !m_loadBound->isActive())
        return;
    m_loadBound->stop();
    if (!ok) {
        _finish({}, error.isEmpty() ? u"页面加载失败"_s : error);
        return;
    }
    const quint64 generation = m_generation;
    QTimer::singleShot(kSettleMs, this, [this, generation] {
        if (generation == m_generation && m_page)
            _waitForMath(QDeadlineTimer(kMathWaitMs));
    });
}

void HtmlPdfBridge::_waitForMath(QDeadlineTimer deadline)
{
    if (!m_page)
        return;
    const quint64 generation = m_generation;
    m_page->runJavaScript(kMathProbe, [this, generation, deadline](const QVariant &answer) {
        if (generation != m_generation || !m_page)
            return;
        const QString state = answer.toString();
        if (state == u"done"_s || state == u"none"_s || deadline.hasExpired()) {
            _render();
            return;
        }
        QTimer::singleShot(kMathPollMs, this, [this, generation, deadline] {
            if (generation == m_generation)
                _waitForMath(deadline);
        });
    });
}

void HtmlPdfBridge::_render()
{
    if (!m_page)
        return;
    const quint64 generation = m_generation;
    // Read in a world of our own: the page's scripts cannot answer for it.
    m_page->runJavaScript(kPageMarginProbe, QWebEngineScript::ApplicationWorld,
                          [this, generation](const QVariant &margins) {
                              if (generation == m_generation && m_page)
                                  _print(_a4(margins));
                          });
}

void HtmlPdfBridge::_print(const QPageLayout &layout)
{
    const quint64 generation = m_generation;
    m_page->printToPdf(
        [this, generation](const QByteArray &pdf) {
            if (generation != m_generation)
                return;
            _finish(pdf, pdf.isEmpty() ? u"PDF 生成失败"_s : QString());
        },
        layout);
}

void HtmlPdfBridge::_finish(const QByteArray &pdf, const QString &error)
{
    m_loadBound->stop();
    ++m_generation;
    // The page goes before its profile.
    if (m_page)
        m_page->deleteLater();
    if (m_profile)
        m_profile->deleteLater();
    m_page = nullptr;
    m_profile = nullptr;
    const std::optional<MethodResult> pending = std::exchange(m_pending, std::nullopt);
    if (!pending)
        return;
    if (error.isEmpty())
        pending->success(pdf);
    else
        pending->error(u"pdf-failed"_s, error);
}
