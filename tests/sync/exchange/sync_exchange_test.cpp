/*
 * Runs two device processes, a and b, through whole exchanges and checks both the report the
 * asking side returns and the state each side ends in. A test makes the devices trust each other,
 * prepares rows or files by command or direct SQL, and then has one device sync with the other.
 * Pulled and pushed are seen from the device that asks, so the same change counts differently
 * depending on who calls. Most tests end by comparing the libraries or repeating the exchange,
 * which must then find nothing to do.
 */
#include "app/sync/exchange/row_versions.h"
#include "tests/support/qt_printers.h"
#include "tests/sync/two_devices_fixture.h"

#include <QFile>

using namespace Qt::StringLiterals;
using Json = WireJson::Json;

namespace {

// The devices report failures in this language, and the tests compare the whole text, so the
// wording here has to match the application's.
constexpr const char *noLongerInGroup = "本机已退出或被移出同步设备组";
constexpr const char *peerUnpaired = "对方已解绑这台设备，需要重新配对";

Json report(int pulled, int pushed, int media, int ties)
{
    return Json{{"pulled", pulled}, {"pushed", pushed}, {"media", media}, {"ties", ties}};
}

// Drops the duration, which differs from run to run, so that the rest can be compared as a whole.
Json counts(Json full)
{
    full.erase("ms");
    return full;
}

// Everything but the arguments is fixed, so two rows with the same uuid and clock differ only in
// title and text, and so do the inputs to their fingerprints.
Json noteRow(const QString &uuid, const QString &hlc, const QString &title)
{
    return Json{{"uuid", uuid.toStdString()},   {"kind", "memo"},  {"title", title.toStdString()},
                {"text", title.toStdString()},  {"hlc", hlc.toStdString()}, {"created_at", 1000},
                {"updated_at", 1000},           {"rev", 1},        {"tags", Json::array()}};
}

// The counter is always zero: hlcOf(1500, "x") gives "1500-0000-x".
QString hlcOf(qint64 ms, const QString &device)
{
    return u"%1-0000-%2"_s.arg(ms).arg(device);
}

} // namespace

class SyncExchangeTest : public TwoDevicesFixture {};

TEST_F(SyncExchangeTest, IdenticalLibrariesExchangeNothingAndShareAGroupAfterTheFirstExchange)
{
    trustEachOther(*a, *b);
    EXPECT_EQ(counts(a->syncWith(*b)), report(0, 0, 0, 0));

    const QString group = a->meta("mesh_secret");
    // Checking the length first keeps the comparison below from passing on two empty values.
    EXPECT_EQ(group.size(), 44);
    EXPECT_EQ(b->meta("mesh_secret"), group);
    // Asking from the other side shows that b can also start an exchange with what the first one
    // left it.
    EXPECT_EQ(counts(b->syncWith(*a)), report(0, 0, 0, 0));

    const Json peer = a->call(Json{{"cmd", "peers"}})[0];
    EXPECT_EQ(peer["peer_id"], b->id().toStdString());
    EXPECT_EQ(peer["last_host"], "127.0.0.1");
    EXPECT_EQ(peer["name"], ("Device " + b->id().left(4)).toStdString());
    EXPECT_TRUE(peer["last_sync_at"].is_number_integer());
}

TEST_F(SyncExchangeTest, EditsOfEveryKindOnBothSidesConverge)
{
    trustEachOther(*a, *b);
    const Json doc = a->call(Json{{"cmd", "createDoc"}, {"markdown", "# Plan\n\nfrom a #work"}});
    a->call(Json{{"cmd", "insertMemo"}, {"text", "memo from a"}});
    a->call(Json{{"cmd", "createProject"}, {"name", "Space A"}});
    const QString scene = newUuidV4();
    // Stored as a finished row with a chosen clock. The uuid is made beforehand because the card
    // below refers to its scene by it.
    a->call(Json{{"cmd", "put"},
                 {"kind", "memory_scenes"},
                 {"row", {{"uuid", scene.toStdString()}, {"name", "Reading"}, {"hlc", hlcOf(1500, a->id()).toStdString()}}}});
    a->call(Json{{"cmd", "put"},
                 {"kind", "memory_items"},
                 {"row", {{"uuid", newUuidV4().toStdString()}, {"scene_uuid", scene.toStdString()},
                          {"title", "Card"}, {"hlc", hlcOf(1500, a->id()).toStdString()}}}});
    // b does not have this note yet: the annotation travels to a while the document it belongs to
    // travels to b in the same exchange.
    b->call(Json{{"cmd", "put"},
                 {"kind", "annotations"},
                 {"row", {{"uuid", newUuidV4().toStdString()}, {"note_uuid", doc["uuid"]}, {"quote", "Plan"},
                          {"created_at", 1700}, {"updated_at", 1700}}}});
    b->call(Json{{"cmd", "createDoc"}, {"markdown", "# Notes from b"}});

    // a pulls b's annotation and document, 2 rows, and pushes its document, memo, project, scene
    // and card, 5 rows.
    EXPECT_EQ(counts(a->syncWith(*b)), report(2, 5, 0, 0));
    expectSameLibrary(*a, *b);

    // A deletion travels like any other change.
    const QString later = hlcOf(QDateTime::currentMSecsSinceEpoch() + 60000, a->id());
    // The clock is set a minute ahead of now so that it beats the one the document got when it was
    // created. With an older clock the deletion would lose to the version b already holds.
    a->sql(u"UPDATE notes SET deleted_at = 5000, hlc = ? WHERE uuid = ?"_s,
           Json::array({later.toStdString(), doc["uuid"]}));
    // b asks this time, so the deletion counts as one row pulled.
    EXPECT_EQ(counts(b->syncWith(*a)), report(1, 0, 0, 0));
    EXPECT_EQ(b->sql(u"SELECT deleted_at FROM notes WHERE uuid = ?"_s, Json::array({doc["uuid"]}))[0]["deleted_at"],
              5000);
    expectSameLibrary(*a, *b);
}

TEST_F(SyncExchangeTest, EqualClocksPickTheGreaterFingerprintOnBothDevices)
{
    struct Case {
        const char *name;
        bool answeringSideHoldsWinner;
    };
    // Both directions are needed because the asking device either takes the winner or sends it,
    // and these are different paths.
    for (const Case &c : {Case{"answering side wins", true}, Case{"asking side wins", false}}) {
        SCOPED_TRACE(c.name);
        const QString uuid = newUuidV4();
        // One clock, device part included, serves both rows, so nothing but the fingerprint can
        // decide.
        const QString hlc = hlcOf(1234, u"ffff"_s);
        Json first = noteRow(uuid, hlc, u"Alpha"_s);
        Json second = noteRow(uuid, hlc, u"Beta"_s);
        // Works out the winner with the application's own fingerprint, since the titles do not
        // show which is greater.
        const bool firstWins = RowVersions::rowFingerprint(WireJson::toVariant(first).toMap()) >
                               RowVersions::rowFingerprint(WireJson::toVariant(second).toMap());
        const Json &winner = firstWins ? first : second;
        const Json &loser = firstWins ? second : first;
        b->call(Json{{"cmd", "put"}, {"kind", "notes"}, {"row", c.answeringSideHoldsWinner ? winner : loser}});
        a->call(Json{{"cmd", "put"}, {"kind", "notes"}, {"row", c.answeringSideHoldsWinner ? loser : winner}});
        trustEachOther(*a, *b);

        const Json done = counts(a->syncWith(*b));
        // The tie is counted only when the asking side takes the other's row. When its own row
        // wins, the report shows a plain push and no tie.
        EXPECT_EQ(done, c.answeringSideHoldsWinner ? report(1, 0, 0, 1) : report(0, 1, 0, 0));
        for (DeviceProcess *device : {a.get(), b.get()})
            EXPECT_EQ(device->sql(u"SELECT title FROM notes WHERE uuid = ?"_s, Json::array({uuid.toStdString()}))[0]["title"],
                      winner["title"]);
        // Once both hold the winner their fingerprints agree, so equal clocks no longer cause a
        // transfer.
        EXPECT_EQ(counts(a->syncWith(*b)), report(0, 0, 0, 0));
    }
}

TEST_F(SyncExchangeTest, ADocumentEditedOnBothSidesKeepsTheOlderEditAsAConflictCopy)
{
    trustEachOther(*a, *b);
    const Json doc = a->call(Json{{"cmd", "createDoc"}, {"markdown", "# Shared\n\nfirst"}});
    const Json memo = a->call(Json{{"cmd", "insertMemo"}, {"text", "memo first"}});
    a->syncWith(*b);
    // Row ids belong to one database, so b's id for the document has to be looked up by the uuid
    // they share.
    const qint64 docOnB = b->sql(u"SELECT id FROM notes WHERE uuid = ?"_s, Json::array({doc["uuid"]}))[0]["id"];

    // The order of these two saves picks the winner. If a saved first, the conflict copy would
    // hold a's text instead.
    b->call(Json{{"cmd", "saveMarkdown"}, {"note", docOnB}, {"markdown", "# Shared\n\nedited on b"}});
    a->call(Json{{"cmd", "saveMarkdown"}, {"note", doc["note"]}, {"markdown", "# Shared\n\nedited on a"}});
    // A clock of 1000 ms is far older than the one a's memo was given, so b's text loses, and as a
    // memo it leaves no copy.
    b->sql(u"UPDATE notes SET text = 'memo on b', hlc = ? WHERE uuid = ?"_s,
           Json::array({hlcOf(1000, b->id()).toStdString(), memo["uuid"]}));

    a->syncWith(*b); // a's later edit replaces b's, which b keeps as a copy
    a->syncWith(*b); // the copy travels back
    for (DeviceProcess *device : {a.get(), b.get()}) {
        // The copy's title starts with the original's and goes on, so sorting by title puts the
        // winning document first.
        const Json docs = device->sql(u"SELECT title, content FROM notes WHERE kind = 'doc' ORDER BY title"_s);
        ASSERT_EQ(docs.size(), 2u);
        EXPECT_EQ(docs[0]["content"], "# Shared\n\nedited on a");
        EXPECT_TRUE(docs[1]["title"].get<std::string>().starts_with("Shared（冲突副本 ")) << docs[1]["title"];
        EXPECT_EQ(docs[1]["content"], "# Shared\n\nedited on b");
        // A memo simply takes the newer version.
        EXPECT_EQ(device->sql(u"SELECT count(*) AS n FROM notes WHERE kind = 'memo'"_s)[0]["n"], 1);
    }
    expectSameLibrary(*a, *b);
}

TEST_F(SyncExchangeTest, MediaOfReceivedAndPushedNotesTravelInTheSameExchange)
{
    trustEachOther(*a, *b);
    // 18 bytes repeated 1000 times make 18,000 bytes, starting with one that is not valid text on
    // its own.
    const QByteArray picture = QByteArray("\x89PNG picture bytes", 18).repeated(1000);
    const QByteArray sound("RIFF sound", 10);
    // b holds a document whose picture a lacks; a holds one whose sound b lacks.
    b->call(Json{{"cmd", "writeMedia"}, {"name", "pic one.png"}, {"base64", picture.toBase64().toStdString()}});
    b->call(Json{{"cmd", "createDoc"}, {"markdown", "# Pic\n\n![x](images/pic one.png)\n![web](https://e.org/w.png)"}});
    // The name holds a literal %1, which has to survive every step that builds a path or a request
    // from it.
    a->call(Json{{"cmd", "writeMedia"}, {"name", "voice%1.wav"}, {"base64", sound.toBase64().toStdString()}});
    a->call(Json{{"cmd", "createDoc"}, {"markdown", "# Voice\n\n![v](voice%1.wav)"}});
    // A name that would leave the media folders is never asked for.
    b->call(Json{{"cmd", "createDoc"}, {"markdown", "# Bad\n\n![b](..%2Fsecrets.json)"}});

    // a pulls the two documents of b and pushes its own. Two files move, but the media count is 1,
    // because the sound is fetched by b and not by the asking side.
    EXPECT_EQ(counts(a->syncWith(*b)), report(2, 1, 1, 0));
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(
                  a->call(Json{{"cmd", "readMedia"}, {"name", "pic one.png"}}).get<std::string>())),
              picture);
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(
                  b->call(Json{{"cmd", "readMedia"}, {"name", "voice%1.wav"}}).get<std::string>())),
              sound);
    // These are a's own sound and the fetched picture. Neither the web image nor the name with the
    // encoded slash left a file.
    EXPECT_EQ(a->call(Json{{"cmd", "mediaNames"}}).size(), 2u);
}

TEST_F(SyncExchangeTest, AStalePairSecretRecoversThroughTheSharedGroup)
{
    trustEachOther(*a, *b);
    a->syncWith(*b);
    const QString group = a->meta("mesh_secret");
    // a forgot the pair secret; both still share the group.
    a->call(Json{{"cmd", "trust"}, {"peer", b->id().toStdString()}, {"secret", newSecret().toStdString()}});
    // The pair secrets now differ, so this succeeds only by falling back on the group secret.
    EXPECT_EQ(counts(a->syncWith(*b)), report(0, 0, 0, 0));
    const QString derived = a->call(Json{{"cmd", "peers"}})[0]["secret"].get<std::string>().c_str();
    // Both ends must hold the same pair secret again; looking at a alone would not show that they
    // agree.
    EXPECT_EQ(b->call(Json{{"cmd", "peers"}})[0]["secret"], derived.toStdString());
    EXPECT_EQ(a->meta("mesh_secret"), group);
}

TEST_F(SyncExchangeTest, RemovedOrUnpairedDevicesGetTheirTexts)
{
    struct Case {
        const char *name;
        bool bKeepsAnotherDevice; // so b keeps its group and a tombstone of a
        bool aKeepsAnotherDevice;
        const char *text;
        bool aForgetsGroup;
    };
    // What a is told depends on its own remaining peers. With b as its only peer, it treats the
    // refusal as having left the group and forgets it, whether or not b still has other devices.
    // With another peer left, it keeps the group and is told only that b unpaired it.
    const Case cases[] = {
        {"evicted from this group", true, false, noLongerInGroup, true},
        {"unbound by the last peer", false, false, noLongerInGroup, true},
        {"unbound while other peers remain", false, true, peerUnpaired, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The devices live on between cases, so the made-up peers of the case before have to go,
        // or a would seem to have others left.
        a->call(Json{{"cmd", "sql"}, {"sql", "DELETE FROM peers"}});
        b->call(Json{{"cmd", "sql"}, {"sql", "DELETE FROM peers"}});
        trustEachOther(*a, *b);
        // The group is shared only once an exchange has run, so without this a would have none to
        // lose.
        a->syncWith(*b);
        if (c.bKeepsAnotherDevice)
            b->call(Json{{"cmd", "trust"}, {"peer", "00000000000000bb"}, {"secret", newSecret().toStdString()}});
        if (c.aKeepsAnotherDevice)
            a->call(Json{{"cmd", "trust"}, {"peer", "00000000000000aa"}, {"secret", newSecret().toStdString()}});
        // Only b acts here; a learns of the removal from its next attempt to sync.
        b->call(Json{{"cmd", "removePeer"}, {"peer", a->id().toStdString()}});

        EXPECT_EQ(a->failureOf(Json{{"cmd", "syncWith"},
                                    {"peer", b->id().toStdString()},
                                    {"host", "127.0.0.1"},
                                    {"port", b->port()}}),
                  QString::fromUtf8(c.text));
        // The group secret and the peer list go together: a either loses both or, as in the last
        // case, keeps both.
        EXPECT_EQ(a->meta("mesh_secret").isEmpty(), c.aForgetsGroup);
        EXPECT_EQ(a->call(Json{{"cmd", "peers"}}).empty(), c.aForgetsGroup);
    }
}
