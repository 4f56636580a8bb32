/*
 * Checks web clips from their Markdown form up to the HTTP routes that receive them. The plain
 * tests build a clip or parse a body directly and compare the text or the refusal code. The
 * endpoint tests send raw HTTP to a running engine through a shared helper that adds the
 * extension's origin and the current token, then look at the answer, the database and the media
 * folders. The budget is tested first by itself with small numbers, then through simultaneous
 * uploads. Tests that wait for the engine run the Qt event loop, because client and engine share
 * it.
 */
#include "app/common/credential_store.h"
#include "app/common/tr.h"
#include "app/data/store/notes_db.h"
#include "app/sync/clip/clip_media_budget.h"
#include "app/sync/clip/clip_request.h"
#include "app/sync/clip/clip_token.h"
#include "app/sync/sync_engine.h"
#include "tests/data/notes_db_fixture.h"
#include "tests/support/coro_wait.h"
#include "tests/support/qt_printers.h"
#include "tests/sync/clip_engine_fixture.h"
#include "tests/sync/raw_http.h"

#include <QDir>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;
using Json = nlohmann::json;

namespace {

// The id is 32 letters from a to p. The approval test refuses ids that are shorter, longer, in
// capitals or followed by other text, so changing this value can turn accepted requests into 403
// answers.
const QByteArray extension = "chrome-extension://abcdefghijklmnopabcdefghijklmnop";

// Parsing runs with exceptions off, so a body that is not JSON comes back as a discarded value
// instead of throwing from here.
Json bodyOf(const RawHttp::Answer &answer)
{
    return Json::parse(answer.body.cbegin(), answer.body.cend(), nullptr, false);
}

// Hidden files count too, so a leftover partial file with a dot name would show up. A missing
// folder gives an empty list, and QDir sorts by name, so two listings can be compared directly.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// Runs the event loop until condition holds (a bound, not a timing: only a
// stuck test reaches it).
bool eventually(const std::function<bool()> &condition)
{
    // At most 500 rounds of 10 ms, about five seconds. The condition is tested before each round,
    // so one that already holds returns without running the loop.
    for (int round = 0; round < 500 && !condition(); ++round) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Asked once more so that a change made during the last round still counts. The condition can
    // therefore run again after it has held, and must give the same answer when repeated.
    return condition();
}

} // namespace

// The title is trimmed before it is compared with the first heading, so the same heading is not
// written twice. Of the four tags, "#a" and " b " become "#a #b", while the empty one and "##"
// leave nothing to show and are dropped.
TEST(ClipMarkdownTest, TheClipBecomesHeadingContentTagsAndFooter)
{
    // A fixed moment, with one-digit month, day, hour and minute, also shows the zero padding in
    // the footer: 2026-03-07 09:05.
    const QDateTime at(QDate(2026, 3, 7), QTime(9, 5));
    ClipRequest clip;
    clip.title = u" Trains (of) [Europe]? "_s;
    clip.markdown = u"# Trains (of) [Europe]?\n\nThe text.\n"_s;
    clip.tags = {u"#a"_s, u" b "_s, QString(), u"##"_s};
    clip.site = u"Rail"_s;
    clip.url = u"https://rail.example/a"_s;
    EXPECT_EQ(clip.toMarkdown(at), u"# Trains (of) [Europe]?\n\nThe text.\n\n#a #b\n\n---\n"
                                   u"来源：Rail · [原文](https://rail.example/a)  \n剪藏于 2026-03-07 09:05\n"_s);

    struct Case {
        const char *name;
        QString markdown;
        QString excerpt;
        QString url;
        QString site;
        bool english;
        QString expected;
    };
    // Each case leaves out something the first clip had. A second-level heading does not replace
    // the title, even with the same text; an excerpt stands in for absent Markdown; without a site
    // the source line holds only the link, and without a URL the line is gone.
    const Case cases[] = {
        {"a second-level heading stays", u"## T\nBody"_s, {}, {}, {}, false,
         u"# T\n\n## T\nBody\n\n---\n剪藏于 2026-03-07 09:05\n"_s},
        {"only an excerpt", {}, u" Short "_s, {}, {}, false, u"# T\n\nShort\n\n---\n剪藏于 2026-03-07 09:05\n"_s},
        {"a URL without a site, in English", u"x"_s, {}, u"https://a.example"_s, {}, true,
         u"# T\n\nx\n\n---\nSource: [Original](https://a.example)  \nClipped on 2026-03-07 09:05\n"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The language is a setting of the whole process, not of the clip, so it is set for each
        // case before the text is made.
        setEnglishShown(c.english);
        ClipRequest one;
        one.title = u"T"_s;
        one.markdown = c.markdown;
        one.excerpt = c.excerpt;
        one.url = c.url;
        one.site = c.site;
        EXPECT_EQ(one.toMarkdown(at), c.expected);
    }
    // The last case leaves English on. Without this reset, tests that run later in the same
    // process would get English text.
    setEnglishShown(false);
}

// A body can fail in two ways, told apart by exception type: a refusal carries a short code, a
// wrong type does not. A title alone counts as empty, and so does blank Markdown beside a null
// excerpt, so null there means absent and not a wrong type.
TEST(ClipMarkdownTest, BodiesAreRefusedByShapeAndWrongTypesFail)
{
    struct Case {
        QByteArray body;
        const char *refusal; // empty: a wrong type
    };
    const Case cases[] = {
        {"{not json", "bad-json"},  {"[1,2]", "bad-body"},           {"{\"title\":\"t\"}", "empty"},
        {"{\"markdown\":\"  \",\"excerpt\":null}", "empty"},         {"{\"markdown\":\"x\",\"title\":3}", ""},
        {"{\"markdown\":\"x\",\"tags\":[\"a\",2]}", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        try {
            ClipRequest::parse(c.body);
            // Reached only when parse throws nothing, which is a failure for all of these bodies.
            ADD_FAILURE() << "accepted";
        } catch (const ClipRequest::Refused &refused) {
            EXPECT_STREQ(refused.what(), c.refusal);
        } catch (const ClipRequest::WrongType &) {
            // Passes only for cases whose refusal is the empty text. A body that should have been
            // refused with a code but ends here fails the comparison.
            EXPECT_STREQ("", c.refusal);
        }
    }
}

// The clipper's routes on a real engine over loopback HTTP.
class ClipEndpointsTest : public ClipEngineFixture {
protected:
    void SetUp() override
    {
        ClipEngineFixture::SetUp();
        // Counts the engine's change notices, so a test can show that a stored clip raises one and
        // a refused clip raises none.
        engine->onChanged = [this] { ++changes; };
    }

    // The caller's headers go between the origin and the token. The token is read at each call, so
    // after a test assigns a new one to the member, later calls send the new one.
    RawHttp::Answer call(const QByteArray &method, const QByteArray &path, const QByteArray &body = {},
                         RawHttp::Headers headers = {})
    {
        headers.prepend({"origin", extension});
        headers.append({"x-clip-token", token});
        return RawHttp::request(engine->port(), method, path, headers, body);
    }

    QString images() const { return QDir(root()).filePath(u"images"_s); }
    QString videos() const { return QDir(root()).filePath(u"videos"_s); }

    int changes = 0;
};

// A device typed in by name is reached by its name: a client that is no
// browser may send any Host. A browser's request (Origin, Fetch Metadata or
// a browser engine's User-Agent) must name the device by address or as
// localhost, else a page reached it through a rebound DNS name.
TEST_F(ClipEndpointsTest, ANamedHostReachesTheServiceOnlyOutsideABrowser)
{
    const QByteArray webEngineAgent = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
                                      "QtWebEngine/6.4.2 Chrome/102.0.5005.177 Safari/537.36";
    struct Case {
        const char *name;
        RawHttp::Headers headers;
        int status;
    };
    // The cases come in pairs that differ in one thing. "my-laptop.local" passes with a bare
    // "Mozilla/5.0" agent, while a name sent with the full engine agent, a Sec-Fetch header or an
    // Origin gets 403. The same browser marks pass when the host is an address. Header names
    // appear in both cases, since HTTP ignores case there.
    const Case cases[] = {
        {"an address", {}, 200},
        {"localhost", {{"host", "localhost"}}, 200},
        {"a typed name", {{"host", "my-laptop.local"}}, 200},
        {"a typed name with its port", {{"host", "Studio-PC:8765"}}, 200},
        {"the extension by address", {{"origin", extension}, {"sec-fetch-site", "none"}}, 200},
        {"a browser at an IPv6 address", {{"host", "[::1]:8765"}, {"sec-fetch-mode", "cors"}}, 200},
        {"a page's same-origin GET by name", {{"host", "rebound.example"}, {"sec-fetch-site", "same-origin"}}, 403},
        {"a page's request by name", {{"host", "rebound.example:8765"}, {"Sec-Fetch-Mode", "no-cors"}}, 403},
        {"the extension's origin by name", {{"host", "rebound.example"}, {"origin", extension}}, 403},
        {"a page's origin", {{"origin", "http://rebound.example"}}, 403},
        {"a browser with a broken IPv6 Host", {{"host", "[::1"}, {"sec-fetch-dest", "empty"}}, 403},
        // A page's plain same-origin GET carries only the engine's own agent.
        {"a web engine by name", {{"host", "rebound.example:8765"}, {"user-agent", webEngineAgent}}, 403},
        {"a web engine by address", {{"user-agent", webEngineAgent}}, 200},
        {"our own client by name", {{"host", "my-laptop.local"}, {"user-agent", "Mozilla/5.0"}}, 200},
        {"another program by name", {{"host", "my-laptop.local"}, {"user-agent", "curl/8.5.0"}}, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Sent without the fixture's helper, which would add an Origin and so make every case look
        // like a browser's request.
        const RawHttp::Answer answer = RawHttp::request(engine->port(), "GET", "/hello", c.headers);
        EXPECT_EQ(answer.status, c.status);
        if (c.status == 403)
            EXPECT_EQ(bodyOf(answer)["error"], "forbidden");
    }
}

// A browser sends a preflight without the custom token header, so these must be answered with no
// token at all. The answer depends on both path and origin: "/clip" gives 204 to the extension but
// 404 to a web page, and "/manifest" gives 404 even to the extension.
TEST_F(ClipEndpointsTest, PreflightsAnswerOnlyExtensions)
{
    struct Case {
        QByteArray path;
        QByteArray origin;
        int status;
    };
    const Case cases[] = {
        {"/clip", extension, 204},        {"/hello", extension, 204}, {"/projects", extension, 204},
        {"/clip", "https://example.com", 404}, {"/manifest", extension, 404},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " from " + c.origin.toStdString());
        const RawHttp::Answer answer = RawHttp::request(engine->port(), "OPTIONS", c.path, {{"origin", c.origin}});
        EXPECT_EQ(answer.status, c.status);
        if (c.status != 204)
            continue;
        EXPECT_TRUE(answer.body.isEmpty());
        EXPECT_EQ(answer.headers.value("access-control-allow-origin"), extension);
        EXPECT_EQ(answer.headers.value("access-control-allow-methods"), "GET, POST, OPTIONS");
        EXPECT_EQ(answer.headers.value("access-control-allow-headers"), "content-type, x-clip-token");
        // In seconds: the browser may reuse the preflight's answer for ten minutes.
        EXPECT_EQ(answer.headers.value("access-control-max-age"), "600");
    }
}

TEST_F(ClipEndpointsTest, TheTokenIsCheckedBeforeTheMethodAndRotationRetiresIt)
{
    const QByteArray old = token;
    struct Case {
        QByteArray method;
        QByteArray path;
        QByteArray token;
        int status;
        const char *error;
    };
    // The same GET of "/clip" gives 401 without a valid token and 405 with one, so a caller
    // without the token learns nothing about methods. The last case drops one character from the
    // real token, to show that a matching beginning is not enough.
    const Case cases[] = {
        {"GET", "/clip", "", 401, "bad-token"},        {"GET", "/clip", "tl_wrong", 401, "bad-token"},
        {"GET", "/clip", old, 405, "method"},          {"POST", "/projects", old, 405, "method"},
        {"GET", "/clip/media", old, 405, "method"},    {"GET", "/projects", old.left(old.size() - 1), 401, "bad-token"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method.toStdString() + " " + c.path.toStdString() + " " + c.token.toStdString());
        // Headers are written out here because the fixture's helper would add the valid token to
        // every request.
        const RawHttp::Answer answer =
            RawHttp::request(engine->port(), c.method, c.path, {{"origin", extension}, {"x-clip-token", c.token}});
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(bodyOf(answer)["error"], c.error);
        // Errors carry this header too, since without it a browser would not let the extension
        // read the code.
        EXPECT_EQ(answer.headers.value("access-control-allow-origin"), extension);
    }

    // Replaces the fixture's token, so the final call sends the new one, while the old copy is
    // kept to show that it is now refused on every route tried below.
    token = TestCoro::wait(ClipToken::rotate(root())).toUtf8();
    EXPECT_NE(token, old);
    EXPECT_EQ(secrets.items().value(u"clip-token"_s).toUtf8(), token);
    for (const QByteArray path : {"/clip", "/clip/media", "/clip/video"}) {
        const RawHttp::Answer answer =
            RawHttp::request(engine->port(), "POST", path, {{"x-clip-token", old}}, "{\"markdown\":\"x\"}");
        EXPECT_EQ(answer.status, 401) << path.toStdString();
    }
    EXPECT_EQ(RawHttp::request(engine->port(), "GET", "/projects", {{"x-clip-token", old}}).status, 401);
    EXPECT_EQ(call("GET", "/projects").status, 200);
}

TEST_F(ClipEndpointsTest, AClipBecomesADocumentInALiveSpace)
{
    NotesDb &db = NotesDb::instance();
    const Project live = TestCoro::wait(db.createProject(u"Reading"_s, QString()));
    const Project gone = TestCoro::wait(db.createProject(u"Gone"_s, QString()));
    TestCoro::wait(db.deleteProject(gone.uuid));

    struct Case {
        QString project;
        Json expected;
    };
    // A live space is kept; a deleted and an unknown one both give null. In all three cases the
    // clip is still stored, so a stale choice of space does not lose it.
    for (const Case &c : {Case{live.uuid, Json(live.uuid.toStdString())}, Case{gone.uuid, Json(nullptr)},
                          Case{u"no-such"_s, Json(nullptr)}}) {
        // The spaces around the space's id and around one tag must be trimmed. The Markdown
        // already opens with the title, which is why the note must hold "# Trains" exactly once.
        const Json clip{{"title", "Trains"},
                        {"markdown", "# Trains\n\nAll about trains."},
                        {"tags", {"#rail", " travel "}},
                        {"project_uuid", " " + c.project.toStdString() + " "}};
        const RawHttp::Answer answer = call("POST", "/clip", QByteArray::fromStdString(clip.dump()),
                                            {{"content-type", "application/json"}});
        ASSERT_EQ(answer.status, 200) << answer.body.toStdString();
        const Json body = bodyOf(answer);
        EXPECT_EQ(body["ok"], true);
        EXPECT_EQ(body["title"], "Trains");
        EXPECT_EQ(body["project_uuid"], c.expected);
        EXPECT_EQ(answer.headers.value("access-control-allow-origin"), extension);
        // Looked up by the uuid from the answer, so this also shows that the uuid names a stored
        // note.
        const std::optional<Note> note =
            TestCoro::wait(db.findByUuid(QString::fromStdString(body["uuid"].get<std::string>())));
        ASSERT_TRUE(note);
        EXPECT_EQ(note->content.count(u"# Trains"_s), 1);
        EXPECT_EQ(note->tags, (QStringList{u"rail"_s, u"travel"_s}));
    }
    EXPECT_EQ(changes, 3);

    struct Refusal {
        QByteArray body;
        int status;
        const char *error;
    };
    // Bodies of the wrong shape get 400 with a code. A field of the wrong type gets 500 with a
    // message naming the field.
    for (const Refusal &r : {Refusal{"{oops", 400, "bad-json"}, Refusal{"\"text\"", 400, "bad-body"},
                             Refusal{"{\"title\":\"t\"}", 400, "empty"},
                             Refusal{"{\"markdown\":\"x\",\"title\":7}", 500, "\"title\" is not text"}}) {
        const RawHttp::Answer answer = call("POST", "/clip", r.body);
        EXPECT_EQ(answer.status, r.status) << r.body.toStdString();
        EXPECT_EQ(bodyOf(answer)["error"], r.error);
        EXPECT_EQ(answer.headers.value("access-control-allow-origin"), extension);
    }
    // Still three, from the three stored clips: the four refusals raised no change notice.
    EXPECT_EQ(changes, 3);
}

TEST_F(ClipEndpointsTest, ImagesAreSniffedAndCappedAtTwentyMebibytes)
{
    QByteArray png(20 * 1024 * 1024, 'x');
    // Four bytes replace four, so the picture stays exactly at the cap of 20 MiB. It is sent as
    // image/jpeg but must be stored as .png, because the leading bytes win over the declared type.
    png.replace(0, 4, QByteArray("\x89PNG", 4));
    RawHttp::Answer answer = call("POST", "/clip/media", png, {{"content-type", "image/jpeg"}});
    ASSERT_EQ(answer.status, 200);
    const QString name = QString::fromStdString(bodyOf(answer)["name"].get<std::string>());
    EXPECT_TRUE(name.startsWith(u"clip_"_s) && name.endsWith(u".png"_s)) << name.toStdString();
    EXPECT_EQ(filesIn(images()), QStringList{name});
    QFile stored(QDir(images()).filePath(name));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), png);

    answer = call("POST", "/clip/media", png + 'x');
    EXPECT_EQ(answer.status, 413);
    EXPECT_EQ(bodyOf(answer)["error"], "too-large");
    EXPECT_EQ(answer.headers.value("access-control-allow-origin"), extension);
    // The same size, one byte over, but sent in chunks. No length is declared, so the cap has to
    // be applied to the bytes as they arrive.
    answer = RawHttp::chunked(engine->port(), "/clip/media", {{"x-clip-token", token}}, 'x', png.size() + 1);
    EXPECT_EQ(answer.status, 413);
    EXPECT_EQ(call("POST", "/clip/media").status, 400);
    EXPECT_EQ(filesIn(images()), QStringList{name});

    struct Sniff {
        QByteArray start;
        QByteArray type;
        const char *extension;
    };
    // Shows the order of choice: known leading bytes first, then the declared type in any letter
    // case, then .jpg. The RIFF sample gives its length of 15 because it contains zero bytes,
    // which would otherwise end the text after four.
    for (const Sniff &s : {Sniff{"GIF89a", "image/png", ".gif"}, Sniff{QByteArray("RIFF\0\0\0\0WEBPVP8", 15), "", ".webp"},
                           Sniff{"\xff\xd8\xff\xe0", "image/png", ".jpg"}, Sniff{"????", "image/WebP", ".webp"},
                           Sniff{"????", "", ".jpg"}}) {
        answer = call("POST", "/clip/media", s.start, {{"content-type", s.type}});
        EXPECT_TRUE(QString::fromStdString(bodyOf(answer)["name"].get<std::string>()).endsWith(
            QString::fromLatin1(s.extension)))
            << s.extension;
    }
}

TEST_F(ClipEndpointsTest, VideosStreamToDiskAndLeaveNothingWhenRefusedOrCut)
{
    struct Kind {
        QByteArray type;
        const char *extension;
    };
    for (const Kind &k : {Kind{"video/quicktime", ".mov"}, Kind{"", ".mp4"}, Kind{"video/webm", ".webm"}}) {
        RawHttp::Headers headers;
        // The header is left out, not sent empty, so the second case covers a video with no
        // declared type, which is stored as .mp4.
        if (!k.type.isEmpty())
            headers.append({"content-type", k.type});
        const RawHttp::Answer answer = call("POST", "/clip/video", "frames", headers);
        ASSERT_EQ(answer.status, 200);
        EXPECT_TRUE(QString::fromStdString(bodyOf(answer)["name"].get<std::string>()).endsWith(
            QString::fromLatin1(k.extension)));
    }
    // The listing to compare with later: the refused and cut uploads below must neither add a file
    // nor remove one of these three.
    const QStringList kept = filesIn(videos());
    EXPECT_EQ(kept.size(), 3);

    EXPECT_EQ(call("POST", "/clip/video").status, 400); // empty
    // Over the cap while streaming (no length given ahead), and declared too long.
    RawHttp::Answer answer =
        RawHttp::chunked(engine->port(), "/clip/video", {{"x-clip-token", token}}, 'v', 150LL * 1024 * 1024 + 1);
    EXPECT_EQ(answer.status, 413);
    EXPECT_EQ(bodyOf(answer)["error"], "too-large");
    // Declares 157286401 bytes but sends none, so the refusal has to come from the header alone.
    answer = call("POST", "/clip/video", QByteArray(), {{"content-length", QByteArray::number(150LL * 1024 * 1024 + 1)}});
    EXPECT_EQ(answer.status, 413);
    // A connection that drops half-way.
    RawHttp::cutOff(engine->port(), "/clip/video", {{"x-clip-token", token}}, 8 * 1024 * 1024, 1024 * 1024);
    // The engine notices the dropped connection in its own time, so the folder is polled until the
    // partial file is gone.
    EXPECT_TRUE(eventually([&] { return filesIn(videos()) == kept; })) << filesIn(videos()).join(u' ').toStdString();
}

// Clips still arriving hold the most they may write; what was written
// counts for the rest of the day; the disk keeps its free share.
TEST(ClipMediaBudgetTest, ArrivingAndStoredClipsCountUntilTheNextDay)
{
    // Keep a tenth of the disk free, and take at most 100 bytes a day.
    const ClipMediaBudget::Settings settings{0.1, 100};
    const ClipMediaBudget::Disk roomy{1000, 1000};
    const QDate day(2026, 3, 7);
    ClipMediaBudget budget;
    // The returned reservation holds its bytes for as long as it lives, so the variable has to
    // stay in scope for the next check to mean anything.
    auto first = budget.reserve(50, settings, roomy, day);
    ASSERT_TRUE(first.ok());
    // 50 held and 60 asked make 110, over the daily 100.
    auto second = budget.reserve(60, settings, roomy, day);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error().code, u"daily-limit"_s);
    first.value()->commit(30); // it turned out shorter
    // Only the 30 written still count, the other 20 went back: 30 + 60 = 90 fits.
    first = budget.reserve(60, settings, roomy, day);
    ASSERT_TRUE(first.ok());
    EXPECT_FALSE(budget.reserve(20, settings, roomy, day).ok()); // 30 + 60 + 20
    // The new reservation is made before the assignment drops the old one, so it is checked at 30
    // + 60 + 1 = 91. Afterwards only the 30 and the 1 count.
    first = budget.reserve(1, settings, roomy, day); // the 60 went back unwritten
    EXPECT_TRUE(first.ok());
    first = Error{}; // dropped
    // 30 + 70 is exactly 100 and fits. The temporary reservation ends with the statement, so the
    // next line starts from 30 again and 71 makes 101.
    EXPECT_TRUE(budget.reserve(70, settings, roomy, day).ok());
    EXPECT_FALSE(budget.reserve(71, settings, roomy, day).ok());
    EXPECT_TRUE(budget.reserve(100, settings, roomy, day.addDays(1)).ok());

    // 150 bytes free of 1000, a tenth to keep: 50 may be set aside at once.
    const ClipMediaBudget::Disk tight{150, 1000};
    ClipMediaBudget other;
    auto held = other.reserve(40, settings, tight, day);
    ASSERT_TRUE(held.ok());
    // 150 - 40 - 20 leaves 90 free, under the 100 to keep. The day's total would be only 60, so it
    // is the disk that refuses.
    auto refused = other.reserve(20, settings, tight, day);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, u"disk-full"_s);
    // The refused request held nothing: 150 - 40 - 10 leaves exactly the 100 to keep, which is
    // allowed.
    EXPECT_TRUE(other.reserve(10, settings, tight, day).ok());
}

// Sixteen videos sent at once against a daily total of four: the first
// four are taken while their bodies still stream, the other twelve are
// refused before theirs, and the day's total stays spent. A disk short of
// its free share refuses pictures too. Nothing refused reaches the disk.
TEST_F(ClipEndpointsTest, ClippedMediaStayWithinTheDiskBudget)
{
    constexpr qint64 videoBytes = 1024 * 1024;
    // Starts from the engine's current limits so that only the clip budget changes.
    SyncEngine::Limits limits = engine->limits();
    limits.clipMedia.dailyBytes = 4 * videoBytes;
    engine->setLimits(limits);

    struct Upload {
        QTcpSocket socket;
        QByteArray received;
    };
    // Held by pointer because sockets cannot be copied and the read handler keeps each upload's
    // address, which must not move when the vector grows.
    std::vector<std::unique_ptr<Upload>> uploads;
    for (int i = 0; i < 16; ++i) {
        auto upload = std::make_unique<Upload>();
        Upload *raw = upload.get();
        QObject::connect(&raw->socket, &QTcpSocket::readyRead, [raw] { raw->received += raw->socket.readAll(); });
        raw->socket.connectToHost(QHostAddress::LocalHost, engine->port());
        ASSERT_TRUE(raw->socket.waitForConnected(10000));
        // Sends only the head. The engine must set the space aside from the declared length,
        // before any byte of video arrives.
        raw->socket.write("POST /clip/video HTTP/1.1\r\nhost: 127.0.0.1\r\ncontent-type: video/mp4\r\nx-clip-token: " +
                          token + "\r\ncontent-length: " + QByteArray::number(videoBytes) + "\r\n\r\n");
        uploads.push_back(std::move(upload));
    }
    const auto refused = [&] {
        return std::count_if(uploads.cbegin(), uploads.cend(),
                             [](const auto &upload) { return upload->received.startsWith("HTTP/1.1 429"); });
    };
    // No body has been sent yet, so the twelve refusals rest on what the four admitted uploads
    // have reserved, not on stored files.
    ASSERT_TRUE(eventually([&] { return refused() == 12; }));
    for (const auto &upload : uploads) {
        // An upload that has received nothing yet is one of the four admitted. The refused ones
        // already hold their 429 answer and get no body.
        if (upload->received.isEmpty())
            upload->socket.write(QByteArray(videoBytes, 'v'));
    }
    const auto stored = [&] {
        return std::count_if(uploads.cbegin(), uploads.cend(),
                             [](const auto &upload) { return upload->received.contains("\"ok\":true"); });
    };
    EXPECT_TRUE(eventually([&] { return stored() == 4; }));
    EXPECT_EQ(refused(), 12);
    EXPECT_EQ(filesIn(videos()).size(), 4);

    // Only 14 bytes, yet refused: the four stored videos have used up the day's 4 MiB exactly.
    RawHttp::Answer answer = call("POST", "/clip/video", "one more frame");
    EXPECT_EQ(answer.status, 429);
    EXPECT_EQ(bodyOf(answer)["error"], "daily-limit");
    EXPECT_EQ(answer.headers.value("access-control-allow-origin"), extension);

    // Raised far out of reach, so that only the free share can refuse the picture below.
    limits.clipMedia.dailyBytes = qint64(1) << 50;
    limits.clipMedia.minFreeShare = 1.0; // no disk has all of itself free
    engine->setLimits(limits);
    answer = call("POST", "/clip/media", "GIF89a");
    EXPECT_EQ(answer.status, 507);
    EXPECT_EQ(bodyOf(answer)["error"], "disk-full");
    EXPECT_TRUE(filesIn(images()).isEmpty());
    EXPECT_EQ(filesIn(videos()).size(), 4);
}

TEST_F(ClipEndpointsTest, SpacesAreListedAsATree)
{
    NotesDb &db = NotesDb::instance();
    const Project top = TestCoro::wait(db.createProject(u"Work"_s, QString()));
    const Project child = TestCoro::wait(db.createProject(u"Plans"_s, top.uuid));
    const Project shelf = TestCoro::wait(db.createProject(u"Shelf"_s, QString()));
    const Project book = TestCoro::wait(db.createProject(u"Book"_s, shelf.uuid));
    ProjectUpdate archive;
    archive.status = ProjectStatus::Archived;
    TestCoro::wait(db.updateProject(shelf.uuid, archive));

    const Json projects = bodyOf(call("GET", "/projects"))["projects"];
    // Keyed by uuid so that the checks do not depend on the order of the list.
    Json byUuid = Json::object();
    for (const Json &entry : projects)
        byUuid[entry["uuid"].get<std::string>()] = entry;
    // Work, Plans and Book; the archived Shelf is left out, but the space inside it stays.
    ASSERT_EQ(projects.size(), 3u);
    EXPECT_FALSE(byUuid.contains(shelf.uuid.toStdString()));
    EXPECT_EQ(byUuid[child.uuid.toStdString()],
              (Json{{"uuid", child.uuid.toStdString()}, {"name", "Work / Plans"}, {"short_name", "Plans"},
                    {"parent_uuid", top.uuid.toStdString()}, {"depth", 1}}));
    // A space at the top has no parent field at all, not a null one.
    EXPECT_EQ(byUuid[top.uuid.toStdString()].contains("parent_uuid"), false);
    // Its parent is archived: listed at the top, still naming the parent.
    EXPECT_EQ(byUuid[book.uuid.toStdString()]["depth"], 0);
    EXPECT_EQ(byUuid[book.uuid.toStdString()]["parent_uuid"], shelf.uuid.toStdString());
}

TEST_F(ClipEndpointsTest, TheTokenGoesOnlyToAnApprovedExtension)
{
    const auto auth = [this](const QByteArray &origin, const QByteArray &method = "POST") {
        return RawHttp::request(engine->port(), method, "/clip/auth", {{"origin", origin}});
    };
    // No approval handler is set yet, so even a proper extension origin cannot be given the token.
    EXPECT_EQ(bodyOf(auth(extension))["error"], "unsupported");
    EXPECT_EQ(auth(extension, "GET").status, 405);
    const RawHttp::Answer page = auth("https://example.com");
    EXPECT_EQ(page.status, 403);
    EXPECT_EQ(bodyOf(page)["error"], "forbidden");
    // Without this header a browser keeps the answer from the page that asked.
    EXPECT_FALSE(page.headers.contains("access-control-allow-origin"));

    QStringList asked;
    bool allow = true;
    // Records each question, so the test can tell a refusal made before asking from one given by
    // the user.
    engine->onClipAuth = [&](QString origin) -> QCoro::Task<bool> {
        asked.append(origin);
        co_return allow;
    };
    // Only the extension id's own form is an extension: anything else is
    // refused before the user is asked, so the question never shows an
    // origin dressed up as another (a right-to-left override reverses what
    // follows it on screen).
    const QByteArray ill[] = {
        "chrome-extension://abcdefghijklmnopabcdefghijklmno\xE2\x80\xAE",
        "chrome-extension://\xE2\x80\xAEponmlkjihgfedcbaponmlkjihgfedcb",
        "chrome-extension://abcdefghijklmnop",
        "chrome-extension://ABCDEFGHIJKLMNOPABCDEFGHIJKLMNOP",
        "chrome-extension://abcdefghijklmnopabcdefghijklmnoq",
        "chrome-extension://abcdefghijklmnopabcdefghijklmnop/",
        "chrome-extension://abcdefghijklmnopabcdefghijklmnop evil",
        "moz-extension://abcdefghijklmnopabcdefghijklmnop",
        "chrome-extension://",
    };
    for (const QByteArray &origin : ill) {
        SCOPED_TRACE(origin.toStdString());
        const RawHttp::Answer refused = auth(origin);
        EXPECT_EQ(refused.status, 403);
        EXPECT_EQ(bodyOf(refused)["error"], "forbidden");
        EXPECT_FALSE(refused.headers.contains("access-control-allow-origin"));
    }
    EXPECT_EQ(asked, QStringList());

    RawHttp::Answer answer = auth(extension);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(bodyOf(answer)["token"], token.toStdString());
    EXPECT_EQ(asked, QStringList{QString::fromLatin1(extension)});
    // The earlier approval does not carry over: the same origin is now denied.
    allow = false;
    EXPECT_EQ(bodyOf(auth(extension))["error"], "denied");
}

TEST_F(ClipEndpointsTest, OneApprovalAtATimeSharedByItsOrigin)
{
    ValueNotifierBase answered;
    bool allow = false;
    int asked = 0;
    // The handler stays suspended until the notifier fires, which keeps the question open. A
    // coroutine lambda reads its captures from the stored closure, so the handler must not be
    // replaced while it waits. It reads allow only after waking, so the value set just before the
    // notice is the answer.
    engine->onClipAuth = [&](QString) -> QCoro::Task<bool> {
        ++asked;
        co_await qCoro(&answered, &ValueNotifierBase::changed);
        co_return allow;
    };
    // Two requests from the extension wait for one answer; another origin
    // is busy meanwhile.
    QTcpSocket first;
    QTcpSocket second;
    // With "connection: close" the engine ends the connection after answering, which is how the
    // loop below knows that an answer is complete.
    const QByteArray request = "POST /clip/auth HTTP/1.1\r\nhost: 127.0.0.1\r\norigin: " + extension +
                               "\r\ncontent-length: 0\r\nconnection: close\r\n\r\n";
    for (QTcpSocket *socket : {&first, &second}) {
        socket->connectToHost(QHostAddress::LocalHost, engine->port());
        // Written before the connection is up; the socket buffers it and sends it once connected.
        socket->write(request);
    }
    ASSERT_TRUE(eventually([&] { return asked == 1; }));
    const RawHttp::Answer busy = RawHttp::request(engine->port(), "POST", "/clip/auth",
                                                  {{"origin", "chrome-extension://ponmlkjihgfedcbaponmlkjihgfedcba"}});
    EXPECT_EQ(busy.status, 409);
    EXPECT_EQ(bodyOf(busy)["error"], "busy");
    allow = true;
    answered.notifyListeners();
    for (QTcpSocket *socket : {&first, &second}) {
        ASSERT_TRUE(eventually([socket] { return socket->state() == QAbstractSocket::UnconnectedState; }));
        const QByteArray raw = socket->readAll();
        EXPECT_TRUE(raw.startsWith("HTTP/1.1 200")) << raw.toStdString();
        EXPECT_TRUE(raw.contains(token));
    }
    // Both requests got the token from a single question.
    EXPECT_EQ(asked, 1);
}

TEST_F(ClipEndpointsTest, TheTokenStoreMigratesTheOldFileAndNeverWritesOne)
{
    // Clears the token kept in memory and then the stored one, leaving the old file as the only
    // source that ensure can find.
    ClipToken::forgetForTesting();
    ASSERT_TRUE(TestCoro::wait(secrets.remove(u"clip-token"_s)));
    QFile legacy(ClipToken::legacyFile(root()));
    ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
    legacy.write(" tl_fromTheOldFile \n");
    // Closing writes out the buffered text before ensure reads the file. The space and line break
    // around the token must be trimmed.
    legacy.close();
    EXPECT_EQ(TestCoro::wait(ClipToken::ensure(root())), u"tl_fromTheOldFile"_s);
    EXPECT_FALSE(QFile::exists(legacy.fileName()));
    EXPECT_EQ(secrets.items().value(u"clip-token"_s), u"tl_fromTheOldFile"_s);

    // A store that cannot be used: the token lives in memory only.
    ClipToken::forgetForTesting();
    secrets.setFailure(Error{u"credential-store"_s, u"locked"_s});
    const QString token = TestCoro::wait(ClipToken::ensure(root()));
    // The prefix "tl_" and 32 more characters, with no "=" padding.
    EXPECT_EQ(token.size(), 35);
    EXPECT_TRUE(token.startsWith(u"tl_"_s));
    EXPECT_FALSE(token.contains(u'='));
    // The store still fails, so an equal token can only come from memory. A fresh one on each call
    // would lock out an extension that had just received its token.
    EXPECT_EQ(TestCoro::wait(ClipToken::ensure(root())), token);
    EXPECT_EQ(filesIn(root()).filter(u"clip"_s), QStringList());
    secrets.setFailure(std::nullopt);
}
