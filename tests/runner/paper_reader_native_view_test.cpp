/*
 * Sends calls to a PaperReaderNativeView over a method channel and checks its replies, its events
 * and what its page may reach. The fixture joins two channels of one name over one messenger:
 * calls go in from the App side, and the view's events come back to a handler that lists them.
 * PaperPageDriver runs scripts in the page directly, so a test can compare the page's own state
 * with what the channel reported. Tests of page behaviour call load() first; the last test builds
 * a second view through a registry instead.
 */
#include "channel/platform_view_registry.h"
#include "channel/web_page_schemes.h"
#include "runner/paper_reader/paper_reader_native_view.h"
#include "runner/paper_reader/paper_reader_page.h"
#include "tests/runner/paper_page_driver.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using PaperPageDriver::run;
using PaperPageDriver::waitFor;

// Qt WebEngine accepts custom URL schemes only before the application object exists, so this runs
// during static initialisation. The comma expression turns the call into a value that can
// initialise a variable.
static const bool kSchemesRegistered = (WebPageSchemes::registerAll(), true);

namespace {

class PaperReaderNativeViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // A subfolder, so that secret.txt can lie inside the temporary folder and still outside
        // the one the page is given.
        m_base = m_dir.filePath(u"support"_s);
        // The web link spells its scheme in capitals; the navigation test expects it back in lower
        // case.
        writeTestFile(m_base + u"/page.html"_s,
                  "<!DOCTYPE html><html><body><p id='p'>hello</p>"
                  "<a id='web' href='HTTPS://example.org/x'>web</a><a id='mail' href='mailto:a@b.c'>mail</a>"
                  "<a id='file' href='file:///etc/hostname'>file</a><a id='anchor' href='#p'>anchor</a>"
                  "</body></html>");
        writeTestFile(m_base + u"/images/a.txt"_s, "inside");
        writeTestFile(m_dir.filePath(u"secret.txt"_s), "outside");
        // Answers each event as well as recording it, so the view's own call completes.
        m_app.setMethodCallHandler([this](const MethodCall &call, const MethodResult &result) {
            m_events << call;
            result.success();
        });
        // The id 7 is the number that ends the channel name of m_host and m_app.
        m_view = std::make_unique<PaperReaderNativeView>(7, QVariantMap{}, m_host);
        // Clicked web links land in this list instead of starting a browser.
        m_view->page()->setLinkOpener([this](const QUrl &url) { m_opened << url; });
        m_view->resize(800, 600);
        m_view->show();
    }

    // Destroys the view while m_events and m_opened still exist. Both are declared after m_view,
    // so plain member destruction would remove them first, and the view's callbacks append to
    // them.
    void TearDown() override { m_view.reset(); }

    MethodReply call(const QString &method, const QVariantMap &arguments) { return call(m_app, method, arguments); }
    // Turns the callback of invokeMethod into a return value by running the event loop until the
    // reply comes. After 30 seconds without one it records a failure and returns a default reply,
    // so the caller's checks still run.
    static MethodReply call(const MethodChannel &channel, const QString &method, const QVariantMap &arguments)
    {
        std::optional<MethodReply> reply;
        channel.invokeMethod(method, arguments, [&](const MethodReply &value) { reply = value; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 30000)) << "no reply to " << qPrintable(method);
        return reply.value_or(MethodReply{});
    }

    // A successful reply is not taken as proof that the page is there. The document must also be
    // complete and hold the element p, since a blank document can be complete too.
    bool load()
    {
        const MethodReply reply = call(u"loadFile"_s, {{u"htmlPath"_s, m_base + u"/page.html"_s}, {u"baseDir"_s, m_base}});
        return reply.isSuccess() && reply.value() == QVariant(true)
               && waitFor(m_view->page(), u"document.readyState === 'complete' && !!document.getElementById('p')"_s);
    }

    QTemporaryDir m_dir;
    QString m_base;
    ChannelMessenger m_messenger;
    MethodChannel m_host{&m_messenger, u"tessaline/paper_reader_7"_s, ChannelSide::Host};
    MethodChannel m_app{&m_messenger, u"tessaline/paper_reader_7"_s, ChannelSide::App};
    std::unique_ptr<PaperReaderNativeView> m_view;
    QList<MethodCall> m_events;
    QList<QUrl> m_opened;
};

TEST_F(PaperReaderNativeViewTest, AnswersItsChannel)
{
    // Unusable arguments get the same answer as an unknown method: not implemented, rather than an
    // error.
    EXPECT_TRUE(call(u"loadFile"_s, {{u"htmlPath"_s, u"x"_s}}).isNotImplemented()) << "no baseDir";
    EXPECT_TRUE(call(u"evalJs"_s, {{u"script"_s, 3}}).isNotImplemented()) << "not text";
    EXPECT_TRUE(call(u"reload"_s, {}).isNotImplemented());
    ASSERT_TRUE(load());
    // The reply says that the script ran, not what it gave: 1 + 1 answers true, not 2, and
    // undefined answers true as well.
    for (const QString &script : {u"1 + 1"_s, u"'text'"_s, u"undefined"_s, u"var declared = 5"_s}) {
        const MethodReply reply = call(u"evalJs"_s, {{u"script"_s, script}});
        EXPECT_TRUE(reply.isSuccess()) << qPrintable(script);
        EXPECT_EQ(reply.value(), QVariant(true)) << qPrintable(script);
    }
    // Had the view wrapped the script in a function, the variable would have been local to it and
    // this read would fail.
    EXPECT_EQ(run(m_view->page(), u"declared"_s).toInt(), 5) << "scripts run at the page's top level";
    const MethodReply thrown = call(u"evalJs"_s, {{u"script"_s, u"throw new Error('boom')"_s}});
    ASSERT_TRUE(thrown.isError());
    // A thrown Error comes back as a code and its bare message, without the "Error: " that its
    // text form would add.
    EXPECT_EQ(thrown.error().code, u"js-err"_s);
    EXPECT_EQ(thrown.error().message, u"boom"_s);
    EXPECT_FALSE(m_view->webView()->page()->backgroundColor().alpha()) << "transparent";
}

TEST_F(PaperReaderNativeViewTest, PassesPageMessagesThroughUnchanged)
{
    ASSERT_TRUE(load());
    run(m_view->page(), uR"(var h = window.webkit.messageHandlers.paperReader;
        h.postMessage('plain'); h.postMessage([1, 'two']); h.postMessage({type: 'copy', payload: {text: 'x'}});)"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_events.size() == 3; }, 30000));
    EXPECT_EQ(m_events[0].method, u"onEvent"_s);
    EXPECT_EQ(m_events[0].arguments, QVariant(u"plain"_s));
    EXPECT_EQ(m_events[1].arguments.toList(), (QVariantList{1, u"two"_s}));
    ASSERT_EQ(m_events[2].arguments.typeId(), QMetaType::QVariantMap);
    const QVariantMap map = m_events[2].arguments.toMap();
    EXPECT_EQ(map.size(), 2) << "the posted map itself, not one wrapping it";
    EXPECT_EQ(map.value(u"type"_s), QVariant(u"copy"_s));
    EXPECT_EQ(map.value(u"payload"_s).toMap().value(u"text"_s), QVariant(u"x"_s));
}

TEST_F(PaperReaderNativeViewTest, ThePageReadsOnlyItsOwnFolder)
{
    // The link itself lies within the allowed folder; only its target is outside.
    ASSERT_TRUE(QFile::link(m_dir.filePath(u"secret.txt"_s), m_base + u"/images/link.txt"_s));
    ASSERT_TRUE(load());
    // Fetches an address from within the page and returns the text, or "refused". The address
    // travels as a one-element JSON array, which is also a valid script literal, so it needs no
    // quoting by hand. The result is reset first, so an earlier answer cannot be taken for this
    // one. On a timeout the function returns an empty string, which matches neither expected
    // value.
    auto fetched = [&](const QString &url) {
        const QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{url}).toJson(QJsonDocument::Compact));
        run(m_view->page(), uR"(window.__got = undefined;
            var request = new XMLHttpRequest();
            request.onload = function () { window.__got = request.status === 200 ? request.responseText : 'refused'; };
            request.onerror = function () { window.__got = 'refused'; };
            try { request.open('GET', %1[0]); request.send(); } catch (e) { window.__got = 'refused'; })"_s
                                    .arg(literal));
        waitFor(m_view->page(), u"window.__got !== undefined"_s);
        return run(m_view->page(), u"window.__got"_s).toString();
    };
    EXPECT_EQ(fetched(u"images/a.txt"_s), u"inside"_s);
    EXPECT_EQ(fetched(u"../secret.txt"_s), u"refused"_s);
    EXPECT_EQ(fetched(u"images/link.txt"_s), u"refused"_s) << "a link out of the folder is not followed";
    // Another spelling of ../secret.txt: down into images, then up two levels with the dots
    // percent-encoded.
    EXPECT_EQ(fetched(u"images/%2E%2E/%2E%2E/secret.txt"_s), u"refused"_s);
    EXPECT_EQ(fetched(u"file://"_s + m_dir.filePath(u"secret.txt"_s)), u"refused"_s);
}

TEST_F(PaperReaderNativeViewTest, WebLinksOpenInTheBrowserAndNothingElseNavigates)
{
    ASSERT_TRUE(load());
    const QUrl page = m_view->page()->url();
    for (const QString &id : {u"web"_s, u"mail"_s, u"file"_s})
        run(m_view->page(), u"document.getElementById('%1').click()"_s.arg(id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_opened.isEmpty(); }, 30000));
    // Exactly one entry: the mail and file links were clicked too and must not reach the opener.
    EXPECT_EQ(m_opened, (QList<QUrl>{QUrl(u"https://example.org/x"_s)}));
    run(m_view->page(), u"location.href = 'https://example.org/elsewhere'"_s);
    // A refused navigation gives the test nothing to wait for, so it allows a moment for one to
    // begin.
    QTest::qWait(200);
    EXPECT_EQ(m_view->page()->url(), page);
    EXPECT_TRUE(run(m_view->page(), u"!!document.getElementById('p')"_s).toBool());
}

// Made as the application makes it, through the registry of views.
class NativeViews final : public PlatformViewFactory {
public:
    QWidget *create(qint64 viewId, const QVariantMap &arguments, const MethodChannel &channel) override
    {
        return new PaperReaderNativeView(viewId, arguments, channel);
    }
};

TEST_F(PaperReaderNativeViewTest, AGoneViewAnswersNull)
{
    PlatformViewRegistry registry(&m_messenger);
    registry.registerViewFactory(u"tessaline/paper_reader"_s, u"tessaline/paper_reader_"_s,
                                 std::make_unique<NativeViews>());
    const QVariantMap page{{u"htmlPath"_s, m_base + u"/page.html"_s}, {u"baseDir"_s, m_base}};
    PlatformView view = registry.createView(u"tessaline/paper_reader"_s, page);
    ASSERT_TRUE(view.widget);
    EXPECT_EQ(call(view.channel, u"loadFile"_s, page).value(), QVariant(true));
    // Only the widget goes; the channel stays usable, and later calls on it must still be
    // answered.
    delete view.widget;
    for (const auto &[method, arguments] :
         {std::pair{u"loadFile"_s, page}, std::pair{u"evalJs"_s, QVariantMap{{u"script"_s, u"1"_s}}}}) {
        const MethodReply reply = call(view.channel, method, arguments);
        EXPECT_TRUE(reply.isSuccess()) << qPrintable(method);
        // Null arrives as a success whose value is an invalid QVariant.
        EXPECT_FALSE(reply.value().isValid()) << qPrintable(method);
    }
}

} // namespace
