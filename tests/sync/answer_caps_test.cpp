#include "app/common/credential_store.h"
#include "app/data/store/ids.h"
#include "app/sync/transport/http_client.h"
#include "app/sync/transport/http_server.h"
#include "app/sync/transport/json_answer.h"
#include "app/sync/sync_engine.h"
#include "tests/data/notes_db_fixture.h"
#include "tests/support/coro_wait.h"
#include "tests/support/qt_printers.h"

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 cap = 64 * 1024;

// A server that answers every request with what answerOf gives for its path.
class AnswerServer {
public:
    explicit AnswerServer(std::function<HttpResponse(const QByteArray &path)> answerOf)
        : m_server(HttpServer::Handlers{[](HttpRequest) -> QCoro::Task<HttpAdmission> {
                                            HttpAdmission admission;
                                            admission.bodyCap = 1024 * 1024;
                                            co_return admission;
                                        },
                                        [answerOf](HttpRequest request) -> QCoro::Task<HttpResponse> {
                                            co_return answerOf(request.path);
                                        }})
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
    }

    QUrl url(const QString &path) const
    {
        QUrl url = SyncEngine::baseUrl(u"127.0.0.1"_s, m_server.port());
        url.setPath(path);
        return url;
    }

private:
    HttpServer m_server;
};

HttpResponse bytesAnswer(QByteArray body, bool compressible)
{
    return HttpResponse{200, {{"content-type", "application/json"}}, std::move(body), {}, compressible};
}

} // namespace

// An answer is read up to the request's cap and no further, whether its
// length is declared, it arrives compressed and grows when unpacked, or it
// streams from a file; one of exactly the cap arrives whole.
TEST(AnswerCapsTest, AClientStopsReadingAnAnswerAtItsCap)
{
    QTemporaryDir folder;
    const QString bigFile = folder.filePath(u"big"_s);
    QFile file(bigFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(cap + 1, 'f'));
    file.close();

    AnswerServer server([&](const QByteArray &path) {
        if (path == "/over")
            return bytesAnswer(QByteArray(cap + 1, 'o'), false);
        if (path == "/packed")
            return bytesAnswer(QByteArray(cap * 16, ' '), true);
        if (path == "/file")
            return HttpResponse{200, {{"content-type", "application/octet-stream"}}, {}, bigFile, false};
        return bytesAnswer(QByteArray(cap, 'e'), true);
    });
    struct Case {
        const char *path;
        bool tooLarge;
    };
    for (const Case &c : {Case{"/over", true}, Case{"/packed", true}, Case{"/file", true}, Case{"/exact", false}}) {
        SCOPED_TRACE(c.path);
        HttpClient client;
        try {
            const HttpResult answer =
                TestCoro::wait(client.send("GET", server.url(QString::fromLatin1(c.path)), {}, {}, 30000, cap));
            EXPECT_FALSE(c.tooLarge);
            EXPECT_EQ(answer.body, QByteArray(cap, 'e'));
        } catch (const HttpAnswerTooLargeError &error) {
            EXPECT_TRUE(c.tooLarge);
            EXPECT_EQ(error.message(), u"对方的回答超过 64.00 KiB，已停止读取"_s);
        }
    }
}

class HostilePeerTest : public NotesDbFixture {
protected:
    void SetUp() override
    {
        NotesDbFixture::SetUp();
        CredentialStore::setInstance(&m_secrets);
    }

    void TearDown() override
    {
        CredentialStore::setInstance(nullptr);
        NotesDbFixture::TearDown();
    }

    MemoryCredentialStore m_secrets;
};

// A trusted address answering a manifest with more than the JSON cap ends
// the exchange with that failure instead of being read to its end.
TEST_F(HostilePeerTest, AnExchangeStopsAtAManifestAnswerOverTheJsonCap)
{
    NotesDb &db = openDb();
    SyncEngine engine(db, u"Desk"_s);
    SyncEngine::Limits limits;
    limits.jsonBodyBytes = cap;
    engine.setLimits(limits);
    int asked = 0;
    AnswerServer hostile([&](const QByteArray &path) {
        // Ranges unknown: the whole manifest follows.
        if (path == "/manifest/ranges")
            return errorAnswer(404, "not found");
        ++asked;
        return bytesAnswer("{\"device\":\"" + QByteArray(cap, 'd') + "\"}", true);
    });
    TrustedDevice peer;
    peer.id = u"00000000000000aa"_s;
    peer.secret = newSecret();
    const QUrl url = hostile.url(u"/"_s);
    EXPECT_THROW(TestCoro::wait(engine.syncWith(peer, url.host(), url.port())), HttpAnswerTooLargeError);
    EXPECT_EQ(asked, 1);
}
