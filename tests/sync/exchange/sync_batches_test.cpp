#include "tests/support/qt_printers.h"
#include "tests/sync/cutting_relay.h"
#include "tests/sync/generated_library.h"
#include "tests/sync/paced_relay.h"
#include "tests/sync/two_devices_fixture.h"

using namespace Qt::StringLiterals;
using Json = WireJson::Json;

namespace {

// Small enough that a library of a thousand notes crosses many batches in
// each direction.
constexpr int batchRows = 7;

Json syncThrough(const DeviceProcess &to, int port)
{
    return Json{{"cmd", "syncWith"}, {"peer", to.id().toStdString()}, {"host", "127.0.0.1"}, {"port", port}};
}

int noteCount(DeviceProcess &device)
{
    return device.sql(u"SELECT COUNT(*) AS n FROM notes"_s)[0]["n"].get<int>();
}

} // namespace

class SyncBatchesTest : public TwoDevicesFixture {
protected:
    QStringList optionsA() const override { return {u"--batch-rows"_s, QString::number(batchRows)}; }
    QStringList optionsB() const override
    {
        return {u"--batch-rows"_s, QString::number(batchRows), u"--stall-ms"_s, u"2000"_s};
    }
};

// Rows go out, are parsed and applied a few at a time, both ways: the
// answer to a manifest and the pushes of what the other device needs, the
// media files of the notes fetched on the way; the libraries end equal.
TEST_F(SyncBatchesTest, ALibraryOfManyBatchesArrivesWholeBothWays)
{
    trustEachOther(*a, *b);
    const GeneratedLibrary::Shape onA{1000, 12, 4096, 30, 40, u"0000000a"_s};
    GeneratedLibrary::fill(*a, onA);
    const Json pulled = b->syncWith(*a);
    EXPECT_EQ(pulled["pulled"], 1000 + 30 + 40);
    EXPECT_EQ(pulled["media"], 12);
    expectSameLibrary(*a, *b);
    EXPECT_EQ(b->call(Json{{"cmd", "mediaNames"}}).size(), 12u);

    GeneratedLibrary::fill(*b, GeneratedLibrary::Shape{300, 5, 4096, 9, 0, u"0000000b"_s});
    const Json pushed = b->syncWith(*a);
    EXPECT_EQ(pushed["pushed"], 300 + 9);
    EXPECT_EQ(pushed["pulled"], 0);
    expectSameLibrary(*a, *b);
    EXPECT_EQ(a->call(Json{{"cmd", "mediaNames"}}).size(), 17u);
    // Nothing is left to exchange.
    const Json again = b->syncWith(*a);
    EXPECT_EQ(again["pulled"], 0);
    EXPECT_EQ(again["pushed"], 0);
}

// An answer cut in the middle keeps the batches applied before the cut;
// the next exchange brings the rest, none twice.
TEST_F(SyncBatchesTest, AnExchangeCutMidAnswerResumesWithoutLosingOrRepeatingRows)
{
    trustEachOther(*a, *b);
    GeneratedLibrary::fill(*a, GeneratedLibrary::Shape{1000, 0, 0, 0, 0, u"0000000a"_s});
    CuttingRelay relay(a->port());
    relay.cutAfter("POST /manifest", CuttingRelay::Direction::ToClient, 120 * 1024);
    EXPECT_NE(b->failureOf(syncThrough(*a, relay.port())), QString());
    EXPECT_EQ(relay.cuts(), 1);
    const int kept = noteCount(*b);
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, 1000);

    relay.disarm();
    const Json rest = b->call(syncThrough(*a, relay.port()));
    EXPECT_EQ(rest["pulled"], 1000 - kept);
    EXPECT_EQ(noteCount(*b), 1000);
    expectSameLibrary(*a, *b);
}

// The time limit measures progress: a peer whose answer stops moving is
// given up on, one whose answer keeps moving, however slowly, is waited
// for past the limit.
TEST_F(SyncBatchesTest, APeerThatStallsTimesOutAndOneThatKeepsMovingDoesNot)
{
    trustEachOther(*a, *b);
    GeneratedLibrary::fill(*a, GeneratedLibrary::Shape{300, 0, 0, 0, 0, u"0000000a"_s});

    PacedRelay stalled(a->port(), "POST /manifest");
    stalled.holdAfter(16 * 1024);
    EXPECT_EQ(b->failureOf(syncThrough(*a, stalled.port())), u"请求超时"_s);
    EXPECT_EQ(stalled.passed(), 16 * 1024);
    const int kept = noteCount(*b);

    // Slices of 8 KiB every 300 ms: more than 2 s (the stall limit) in all
    // once seven pauses were taken, never 2 s without a byte.
    PacedRelay slow(a->port(), "POST /manifest");
    slow.pace(8 * 1024, 300);
    const Json done = b->call(syncThrough(*a, slow.port()));
    EXPECT_GE(slow.pauses(), 7);
    EXPECT_EQ(done["pulled"], 300 - kept);
    expectSameLibrary(*a, *b);
}
