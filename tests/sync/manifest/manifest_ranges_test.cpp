/*
 * Tests the step before a manifest in which two devices compare digests of uuid ranges, so that
 * summaries travel only for ranges that differ. One test runs a real SyncEngine against a
 * RecordingPeer with a prepared answer and inspects the manifest it then received. Another takes
 * digests and ranges through their JSON forms and back, and feeds in malformed ones. The last
 * syncs two device processes while a separate SQLite connection changes their files.
 */
#include "app/data/store/ids.h"
#include "app/data/store/notes_db.h"
#include "app/data/store/sqlite_connection.h"
#include "app/sync/transport/http_server.h"
#include "app/sync/transport/json_answer.h"
#include "app/sync/manifest/manifest_ranges.h"
#include "app/sync/sync_engine.h"
#include "tests/data/open_store_fixture.h"
#include "tests/support/coro_wait.h"
#include "tests/support/qt_printers.h"
#include "tests/sync/generated_library.h"
#include "tests/sync/two_devices_fixture.h"

#include <QDir>

using namespace Qt::StringLiterals;
using Json = WireJson::Json;

namespace {

// A peer of the test's own on loopback that keeps the body of every request
// by path. It answers "/manifest/ranges" with rangesAnswer (404 without
// one, as a device that does not know ranges) and a manifest with an
// answer that gives and needs nothing.
class RecordingPeer {
public:
    RecordingPeer()
        : m_server(HttpServer::Handlers{[](HttpRequest) -> QCoro::Task<HttpAdmission> {
                                            // Lets each request in without looking at its
                                            // signature, so the secret made in manifestSentTo()
                                            // needs no counterpart here.
                                            HttpAdmission admission;
                                            admission.bodyCap = 1024 * 1024;
                                            co_return admission;
                                        },
                                        [this](HttpRequest request) -> QCoro::Task<HttpResponse> {
                                            // A second request to the same path replaces the first
                                            // one's body.
                                            bodies.insert(request.path, request.body);
                                            if (request.path == "/manifest/ranges") {
                                                if (!rangesAnswer)
                                                    co_return errorAnswer(404, "not found");
                                                co_return jsonAnswer(200, *rangesAnswer);
                                            }
                                            co_return jsonAnswer(200, Json{{"device", "00000000000000aa"},
                                                                           {"device_name", "Peer"}});
                                        }})
    {
        // Port 0 lets the system pick a free one, which port() then tells.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
    }

    quint16 port() const { return m_server.port(); }

    // Must be set before the exchange starts, as the handler reads it when the request comes.
    std::optional<Json> rangesAnswer;
    QHash<QByteArray, QByteArray> bodies;

private:
    // Declared after the members its handler uses, so it is destroyed before them.
    HttpServer m_server;
};

class ManifestRangesTest : public OpenStoreFixture {
protected:
    void SetUp() override
    {
        OpenStoreFixture::SetUp();
        for (int i = 0; i < 40; ++i)
            m_notes.append(DbTest::wait(db().createDoc(u"# Note %1"_s.arg(i))).uuid);
    }

    // The manifest this device sends to peer in an exchange.
    Json manifestSentTo(RecordingPeer &peer)
    {
        // A new engine for each call, so nothing an earlier case left in an engine can shape this
        // manifest.
        SyncEngine engine(db(), u"Desk"_s);
        TrustedDevice device;
        device.id = u"00000000000000aa"_s;
        device.secret = newSecret();
        TestCoro::wait(engine.syncWith(device, u"127.0.0.1"_s, peer.port()));
        return WireJson::parseObject(peer.bodies.value("/manifest"));
    }

    // Sorted, so that comparisons do not depend on the order of the summaries.
    static QStringList uuidsIn(const Json &summaries)
    {
        QStringList uuids;
        for (const Json &summary : summaries)
            uuids.append(QString::fromStdString(summary["uuid"].get<std::string>()));
        uuids.sort();
        return uuids;
    }

    QStringList m_notes;
};

} // namespace

// The manifest holds the summaries of the ranges whose digests differ from
// the peer's, or that the peer could not tell, and says which they are; a
// peer that does not know ranges, or tells them in a shape not understood,
// gets every summary.
TEST_F(ManifestRangesTest, TheManifestHoldsTheRangesThatDifferOrEverything)
{
    // Any note would do. Others may fall into the same range, and the manifest must then hold them
    // too, so the expected list is gathered by range rather than taken as this one note.
    const ManifestRanges::Range oneRange = ManifestRanges::rangeOf(m_notes[7].toStdString());
    QStringList inOneRange;
    for (const QString &uuid : std::as_const(m_notes)) {
        if (ManifestRanges::rangeOf(uuid.toStdString()) == oneRange)
            inOneRange.append(uuid);
    }
    inOneRange.sort();
    QStringList every = m_notes;
    every.sort();
    ManifestRanges::Ranges one;
    // Index 0 is the notes' place in the digests and ranges.
    one[0].insert(oneRange);

    // What a peer with an equal library would answer: this device's own digests, and no range it
    // could not tell.
    const ManifestRanges::Kept same{TestCoro::wait(ManifestRanges::read(db())), {}};
    ManifestRanges::Kept otherSum = same;
    // Flipping one bit is sure to change the sum, whatever it was, and leaves the rest of the
    // digest alone.
    otherSum.digests[0][oneRange].sum ^= 1;
    ManifestRanges::Kept untold = same;
    // The range leaves the digests and is named as unknown instead, so the peer states nothing
    // about its content.
    untold.digests[0].remove(oneRange);
    untold.unknown = one;

    struct Case {
        const char *what;
        std::optional<Json> answer;
        std::optional<Json> ranges; // named by the manifest
        QStringList notes;
    };
    // A manifest without "ranges" goes with every note, while one whose "ranges" names nothing
    // goes with no note; the first three cases hold these two apart.
    const std::vector<Case> cases = {
        {"a peer that does not know ranges", std::nullopt, std::nullopt, every},
        {"a peer in a shape not understood", Json{{"ranges", "all"}}, std::nullopt, every},
        {"nothing differs", ManifestRanges::keptJson(same), ManifestRanges::rangesJson({}), {}},
        {"one range's digest differs", ManifestRanges::keptJson(otherSum), ManifestRanges::rangesJson(one),
         inOneRange},
        {"the peer could not tell one range", ManifestRanges::keptJson(untold), ManifestRanges::rangesJson(one),
         inOneRange},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new peer for each case, so a body recorded earlier cannot satisfy the checks below.
        RecordingPeer peer;
        peer.rangesAnswer = c.answer;
        const Json manifest = manifestSentTo(peer);
        // The digests are asked for in each case, also from the peer that answers 404.
        EXPECT_TRUE(peer.bodies.contains("/manifest/ranges"));
        EXPECT_EQ(manifest.contains("ranges"), c.ranges.has_value());
        if (c.ranges) {
            EXPECT_EQ(manifest["ranges"], *c.ranges);
        }
        EXPECT_EQ(uuidsIn(manifest["notes"]), c.notes);
    }
}

TEST(ManifestRangesWireTest, DigestsAndRangesReadBackAndAnythingElseIsRefused)
{
    ManifestRanges::Digests digests;
    // This sum needs more than the 53 bits a double holds exactly, so the round trip shows that no
    // digit is rounded away.
    digests[0].insert(0x00, {3, 0xfedcba9876543210ULL});
    digests[4].insert(0xff, {1, 7});
    EXPECT_EQ(ManifestRanges::digestsFrom(ManifestRanges::digestsJson(digests)), digests);
    ManifestRanges::Ranges ranges;
    ranges[2] = {0x01, 0x80};
    EXPECT_EQ(ManifestRanges::rangesFrom(ManifestRanges::rangesJson(ranges)), ranges);
    const ManifestRanges::Kept kept = ManifestRanges::keptFrom(ManifestRanges::keptJson({digests, ranges}));
    EXPECT_EQ(kept.digests, digests);
    EXPECT_EQ(kept.unknown, ranges);
    // The digests alone are not enough: an answer that leaves out the unknown ranges is refused.
    EXPECT_THROW(ManifestRanges::keptFrom(Json{{"digests", Json::object()}}), WireJson::Invalid);

    // In turn: no object, a list in place of a kind's digests, a key of one digit, a zero before
    // the dash, a sum of two digits, nothing before the dash, a key that is not hexadecimal, and a
    // number in place of text.
    for (const char *bad : {R"([])", R"({"notes": []})", R"({"notes": {"0": "1-0000000000000000"}})",
                            R"({"notes": {"00": "0-0000000000000000"}})", R"({"notes": {"00": "1-00"}})",
                            R"({"notes": {"00": "-0000000000000000"}})", R"({"notes": {"0g": "1-0000000000000000"}})",
                            R"({"notes": {"00": 5}})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ManifestRanges::digestsFrom(Json::parse(bad)), WireJson::Invalid);
    }
    // Here a kind's ranges must be a list of two-digit texts, so "100" is too long and a bare 1
    // has the wrong type.
    for (const char *bad : {R"(null)", R"({"notes": {}})", R"({"notes": ["100"]})", R"({"notes": [1]})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ManifestRanges::rangesFrom(Json::parse(bad)), WireJson::Invalid);
    }
}

class RangesBetweenDevicesTest : public TwoDevicesFixture {
protected:
    // A statement from a connection of its own on a device's library file,
    // as the agents' script writes it beside the running application.
    static void fromOtherWriter(const DeviceProcess &device, const QString &sql, const QVariantList &args)
    {
        SqliteConnection other;
        other.openFile(QDir(device.root()).filePath(QString::fromLatin1(NotesDb::fileName)));
        // Waits up to five seconds for a lock the running device holds, instead of failing at
        // once; it has to be set before the statement that writes.
        other.execute(u"PRAGMA busy_timeout = 5000"_s);
        other.execute(sql, args);
    }

    // The time taken differs from run to run; without it a report can be compared whole. The
    // report is a copy, so the caller's keeps its time.
    static Json counts(Json report)
    {
        report.erase("ms");
        return report;
    }
};

// Exchanges that found nothing changed do not hide a change that another
// writer of the file made afterwards, on either side; the libraries end
// equal.
TEST_F(RangesBetweenDevicesTest, AChangeByAnotherWriterIsSyncedAfterUnchangedExchanges)
{
    trustEachOther(*a, *b);
    GeneratedLibrary::fill(*a, GeneratedLibrary::Shape{300, 0, 0, 6, 20, u"0000000a"_s});
    // Each note, Space and annotation counts once, 326 in all.
    EXPECT_EQ(b->syncWith(*a)["pulled"], 300 + 6 + 20);
    const Json nothing{{"pulled", 0}, {"pushed", 0}, {"media", 0}, {"ties", 0}};
    // One unchanged exchange from each side, so both devices have been caller and answerer before
    // the file changes behind their backs.
    EXPECT_EQ(counts(b->syncWith(*a)), nothing);
    EXPECT_EQ(counts(a->syncWith(*b)), nothing);

    const std::string note = a->rows("notes")[123]["uuid"].get<std::string>();
    // The new clock is later than the 1700000000000 + i that fill() gave the note, so this version
    // wins over the copy on the other device.
    fromOtherWriter(*a, u"UPDATE notes SET title = 'From the script', hlc = ? WHERE uuid = ?"_s,
                    {u"1800000000000-0000-%1"_s.arg(a->id()), QString::fromStdString(note)});
    // Exactly one row: the 299 other notes stay where they are.
    EXPECT_EQ(counts(b->syncWith(*a)), (Json{{"pulled", 1}, {"pushed", 0}, {"media", 0}, {"ties", 0}}));
    EXPECT_EQ(b->sql(u"SELECT title FROM notes WHERE uuid = ?"_s, Json::array({note}))[0]["title"],
              "From the script");

    // Annotations are ordered by change time, so one millisecond more makes this version the newer
    // one. The change is now on the side that starts the exchange, and the row counts as pushed
    // instead of pulled.
    fromOtherWriter(*b, u"UPDATE annotations SET comment = 'Edited', updated_at = updated_at + 1 WHERE rowid = 5"_s,
                    {});
    EXPECT_EQ(counts(b->syncWith(*a)), (Json{{"pulled", 0}, {"pushed", 1}, {"media", 0}, {"ties", 0}}));
    expectSameLibrary(*a, *b);
    // The pushed row must not come back when the other side starts.
    EXPECT_EQ(counts(a->syncWith(*b)), nothing);
}
