/*
 * Breaks exchanges between two device processes and checks that neither store is damaged and that
 * a later exchange brings both to the same content. The break is a relay that cuts the connection
 * at a chosen point, the death of the server, or a trigger that refuses one insert. Each test
 * makes the devices trust each other, creates content, runs the broken exchange and then syncs
 * directly, without the relay. The text from failureOf is empty when an exchange succeeds.
 */
#include "tests/support/qt_printers.h"
#include "tests/sync/cutting_relay.h"
#include "tests/sync/two_devices_fixture.h"

using namespace Qt::StringLiterals;
using Json = WireJson::Json;

namespace {

void expectIntact(DeviceProcess &device)
{
    EXPECT_EQ(device.sql(u"PRAGMA integrity_check"_s)[0]["integrity_check"], "ok") << device.root().toStdString();
}

Json syncThrough(DeviceProcess &from, const DeviceProcess &to, const CuttingRelay &relay)
{
    // Names the peer by its own id but gives the relay's port, so the exchange passes through the
    // relay.
    return Json{{"cmd", "syncWith"}, {"peer", to.id().toStdString()}, {"host", "127.0.0.1"}, {"port", relay.port()}};
}

void addNotes(DeviceProcess &device, int count, const char *prefix)
{
    // Each note carries 200 letters of filler, so 300 notes hold over 60,000 characters, far more
    // than the 4,000 bytes after which the push is cut.
    for (int i = 0; i < count; ++i)
        device.send(Json{{"cmd", "createDoc"},
                         {"markdown", QStringLiteral("# %1 %2\n\n%3").arg(QString::fromUtf8(prefix)).arg(i)
                                          .arg(QString(200, u'x')).toStdString()}});
    device.call(Json{{"cmd", "info"}}); // commands answer in order of their writes
}

} // namespace

class SyncFaultsTest : public TwoDevicesFixture {};

TEST_F(SyncFaultsTest, AConnectionCutMidMediaOrMidPushLosesNothing)
{
    trustEachOther(*a, *b);
    const QByteArray picture = QByteArray("0123456789abcdef").repeated(64 * 1024); // 1 MiB
    b->call(Json{{"cmd", "writeMedia"}, {"name", "big.png"}, {"base64", picture.toBase64().toStdString()}});
    b->call(Json{{"cmd", "createDoc"}, {"markdown", "# Picture\n\n![p](big.png)"}});
    CuttingRelay relay(b->port());

    // 102,400 of the picture's 1,048,576 bytes get through, so the client is left with the
    // beginning of a file.
    relay.cutAfter("GET /media/big.png", CuttingRelay::Direction::ToClient, 100 * 1024);
    EXPECT_EQ(a->failureOf(syncThrough(*a, *b, relay)), QString()); // media failures never fail an exchange
    const int mediaCuts = relay.cuts(); // the client may try a cut GET once more
    EXPECT_GE(mediaCuts, 1);
    EXPECT_TRUE(a->call(Json{{"cmd", "readMedia"}, {"name", "big.png"}}).is_null()); // no partial file

    addNotes(*a, 300, "from a");
    relay.cutAfter("POST /push", CuttingRelay::Direction::ToServer, 4000);
    EXPECT_NE(a->failureOf(syncThrough(*a, *b, relay)), QString());
    // More cuts than before show that the push itself was cut, and that the failure above has no
    // other cause.
    EXPECT_GT(relay.cuts(), mediaCuts);
    expectIntact(*a);
    expectIntact(*b);

    // The picture came in the failed exchange, before its push: kept.
    a->syncWith(*b);
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(
                  a->call(Json{{"cmd", "readMedia"}, {"name", "big.png"}}).get<std::string>())),
              picture);
    expectSameLibrary(*a, *b);
}

TEST_F(SyncFaultsTest, AServerKilledWhileApplyingAPushRecoversAtTheNextExchange)
{
    trustEachOther(*a, *b);
    addNotes(*a, 500, "pushed");
    CuttingRelay relay(b->port());
    relay.cutAfterRequestBody("POST /push");
    // The push's body has passed in full by now, so b dies with a complete request in hand,
    // wherever it is in applying it.
    relay.onCut = [this] { b->kill(); };
    EXPECT_FALSE(a->failureOf(syncThrough(*a, *b, relay)).isEmpty());
    ASSERT_EQ(relay.cuts(), 1);

    b->restart();
    expectIntact(*b);
    expectIntact(*a);
    a->syncWith(*b);
    expectSameLibrary(*a, *b);
    // b had no notes of its own, so exactly 500 means that none was lost or stored twice.
    EXPECT_EQ(b->rows("notes").size(), 500u);
}

TEST_F(SyncFaultsTest, ABatchOfRowsFailingMidwayLeavesTheStoreAsItWasAndTheNextExchangeCompletes)
{
    trustEachOther(*a, *b);
    b->call(Json{{"cmd", "createDoc"}, {"markdown", "# Kept on b"}});
    a->syncWith(*b);
    addNotes(*a, 300, "batch");
    // One insert in the middle of the 300 fails on b.
    b->sql(u"CREATE TRIGGER refuse_one BEFORE INSERT ON notes WHEN NEW.title = 'batch 150' "
           u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    const Json before = b->rows("notes");

    // Received in a manifest answer: b's exchange fails.
    EXPECT_NE(b->failureOf(Json{{"cmd", "syncWith"}, {"peer", a->id().toStdString()}, {"host", "127.0.0.1"},
                                {"port", a->port()}}),
              QString());
    // The notes inserted before the refused one must be gone too, not just the one that failed.
    EXPECT_EQ(b->rows("notes"), before);
    // Received in a push: b refuses it, a's exchange goes on.
    EXPECT_EQ(a->syncWith(*b)["pushed"], 0);
    EXPECT_EQ(b->rows("notes"), before);
    expectIntact(*b);

    b->sql(u"DROP TRIGGER refuse_one"_s);
    // All 300 arrive now, so the failed attempts have not marked any of them as already exchanged.
    EXPECT_EQ(b->syncWith(*a)["pulled"], 300);
    expectSameLibrary(*a, *b);
}
