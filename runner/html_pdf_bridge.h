#pragma once

#include "channel/method_channel.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <optional>

class ExportPage;
class QPageLayout;
class QTimer;
class QWebEngineProfile;

// Answers the export channel: "htmlToPdf" prints a complete HTML document to
// the bytes of an A4 PDF in an off-screen web page. The page loads at its
// own address, reads pictures only from the base folder given with it (and
// pictures it links on the web), cannot navigate away, and is given time to
// typeset its math: printed 0.4 s after it loaded when window.__mathDone is
// undefined or true, otherwise as soon as it turns true or about 3 s later.
// The paper is A4 with the margins of the page's own @page rule.
// One export runs at a time ("busy"); a load that neither finishes nor fails
// within the load bound ends with "pdf-failed". Each export has its own page
// and profile, released when it ends.
//
// The bridge is created by the first message and lives until the process
// ends. UI thread only.
class HtmlPdfBridge final : public QObject {
    Q_OBJECT
public:
    static constexpr int kLoadBoundMs = 30000;
    static constexpr int kSettleMs = 400;
    static constexpr int kMathWaitMs = 3000;
    static constexpr int kMathPollMs = 100;

    static void registerWith(const MethodChannel &channel);
    static HtmlPdfBridge &shared();
    static bool exists();
    // The page's address space; once per process, before the first web
    // engine object exists (the program's main, a test's start).
    static void registerPageScheme();

    void handle(const MethodCall &call, const MethodResult &result);

    // Tests: a shorter load bound (a load under way counts it from now, so a
    // test can start the bound once the page has reached the step it
    // tests), and the folder MathJax is served from.
    void setLoadBoundForTesting(int ms);
    void setMathJaxDirForTesting(const QString &dir) { m_mathJaxDir = dir; }
    // Whether an export is in flight (and so its page exists).
    bool isBusy() const { return m_pending.has_value(); }

private:
    HtmlPdfBridge();

    void _onLoaded(bool ok, const QString &error);
    void _waitForMath(QDeadlineTimer deadline);
    void _render();
    void _print(const QPageLayout &layout);
    void _finish(const QByteArray &pdf, const QString &error);

    std::optional<MethodResult> m_pending;
    QPointer<QWebEngineProfile> m_profile;
    QPointer<ExportPage> m_page;
    QTimer *m_loadBound;
    int m_loadBoundMs = kLoadBoundMs;
    QString m_mathJaxDir;
    quint64 m_generation = 0;
};
