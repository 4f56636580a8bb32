#include "app/sync/sync_engine.h"
#include "tests/data/notes_db_fixture.h"
#include "tests/runner/paper_page_driver.h"

#include <QWebEnginePage>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;
using PaperPageDriver::run;
using PaperPageDriver::waitFor;

// "rebound.test" resolves to 127.0.0.1 in the web engine of every test (see
// test_main.cpp), as an attacker's name would after a DNS rebinding: a page
// served under it is same-origin with the device's service. The real engine
// sends such a page's GETs without Origin and without Fetch Metadata, so
// only its own User-Agent tells them from our clients'.
class ReboundNameTest : public NotesDbFixture {
protected:
    void SetUp() override
    {
        NotesDbFixture::SetUp();
        openDb();
        engine = std::make_unique<SyncEngine>(NotesDb::instance(), u"Ada's laptop"_s);
        engine->start(0, QHostAddress::LocalHost);
    }

    void TearDown() override
    {
        page.reset();
        engine.reset();
        NotesDbFixture::TearDown();
    }

    QUrl at(const QString &host, const QString &path) const
    {
        return QUrl(u"http://%1:%2%3"_s.arg(host).arg(engine->port()).arg(path));
    }

    // What a page of origin host reads of "/hello" with how ("fetch" or
    // "xhr"): the text, or "refused: " and the status.
    QString readFromPage(const QString &host, const QString &how)
    {
        page = std::make_unique<QWebEnginePage>();
        bool loaded = false;
        QObject::connect(page.get(), &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
        page->setHtml(u"<!DOCTYPE html><p>page</p>"_s, at(host, u"/"_s));
        EXPECT_TRUE(QTest::qWaitFor([&] { return loaded; }, 30000));
        const QString fetch = uR"(fetch('/hello').then(function (r) {
            return r.text().then(function (t) { window.__got = r.ok ? t : 'refused: ' + r.status; }); },
            function (e) { window.__got = 'failed'; });)"_s;
        const QString xhr = uR"(var x = new XMLHttpRequest();
            x.onload = function () { window.__got = x.status === 200 ? x.responseText : 'refused: ' + x.status; };
            x.onerror = function () { window.__got = 'failed'; };
            x.open('GET', '/hello'); x.send();)"_s;
        run(page.get(), u"window.__got = undefined; "_s + (how == u"xhr"_s ? xhr : fetch));
        EXPECT_TRUE(waitFor(page.get(), u"window.__got !== undefined"_s));
        return run(page.get(), u"window.__got"_s).toString();
    }

    std::unique_ptr<SyncEngine> engine;
    std::unique_ptr<QWebEnginePage> page;
};

TEST_F(ReboundNameTest, APageOnARenamedDeviceLearnsNothingFromHello)
{
    const QString id = NotesDb::instance().deviceId();
    for (const QString &how : {u"fetch"_s, u"xhr"_s}) {
        SCOPED_TRACE(how.toStdString());
        const QString got = readFromPage(u"rebound.test"_s, how);
        EXPECT_TRUE(got.startsWith(u"refused: 403"_s)) << qPrintable(got);
        EXPECT_FALSE(got.contains(id));
        EXPECT_FALSE(got.contains(u"Ada"_s));
    }

    // A navigation to it shows nothing of the device either.
    page = std::make_unique<QWebEnginePage>();
    bool finished = false;
    QObject::connect(page.get(), &QWebEnginePage::loadFinished, [&] { finished = true; });
    page->load(at(u"rebound.test"_s, u"/hello"_s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 30000));
    const QString shown = run(page.get(), u"document.body ? document.body.innerText : ''"_s).toString();
    EXPECT_TRUE(shown.contains(u"forbidden"_s)) << qPrintable(shown);
    EXPECT_FALSE(shown.contains(id));
    EXPECT_FALSE(shown.contains(u"Ada"_s));
}

// By address the same engine still reads the identity: the device is
// reached by its own address, not through someone's name.
TEST_F(ReboundNameTest, ThePageByAddressStillReadsHello)
{
    const QString got = readFromPage(u"127.0.0.1"_s, u"fetch"_s);
    EXPECT_TRUE(got.contains(NotesDb::instance().deviceId())) << qPrintable(got);
}
