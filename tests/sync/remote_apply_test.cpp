/*
 * Drives the batch apply of received sync rows against an open store and checks both the reported
 * outcomes and the title left in the store. Both tests write a local row first, hand over rows
 * that carry the same uuid and read that row back. The first runs a table of batches in one store;
 * the second puts a local edit between the apply's read and its write.
 */
#include "app/data/sync_rows.h"
#include "app/sync/remote_apply.h"
#include "app/sync/row_versions.h"
#include "tests/data/open_store_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using DbTest::wait;

namespace {

// The fixed uuid makes these rows compete for one stored note, so title and hlc alone tell them
// apart.
QVariantMap memo(const QString &title, const QString &hlc)
{
    return {{u"uuid"_s, u"n-1"_s}, {u"kind"_s, u"memo"_s}, {u"title"_s, title}, {u"hlc"_s, hlc}};
}

class RemoteApplyTest : public OpenStoreFixture {
protected:
    QList<ApplyOutcome> applyNotes(QList<QVariantMap> rows)
    {
        SyncKinds::RowsByKind received;
        received[SyncKinds::Notes] = std::move(rows);
        return wait(RemoteApply::applyReceived(db(), received))[SyncKinds::Notes];
    }

    QString storedTitle() { return wait(SyncRows::rowByUuid(db(), u"n-1"_s))->value(u"title"_s).toString(); }
};

} // namespace

TEST_F(RemoteApplyTest, RowsOfOneBatchMeetTheLocalRowAndEachOtherAsIfAppliedInTurn)
{
    const QVariantMap local = memo(u"Local"_s, u"100-0000-me"_s);
    const QVariantMap tied = memo(u"Tied"_s, u"100-0000-me"_s);
    // On equal clocks the row's fingerprint decides. Which of the two is greater is not evident
    // from the titles, so the expected winner comes from the same comparison.
    const bool tiedWins = RowVersions::compareVersions(u"100-0000-me"_s, RowVersions::rowFingerprint(tied),
                                                       u"100-0000-me"_s, RowVersions::rowFingerprint(local)) > 0;
    QVariantMap noUuid = memo(u"X"_s, u"400-0000-peer"_s);
    noUuid.remove(u"uuid"_s);
    struct Case {
        const char *what;
        QList<QVariantMap> received;
        QList<ApplyOutcome> outcomes;
        QString title;
    };
    // In the first case 200 beats the local 100 and 300 beats 200, so both apply. In reverse order
    // 200 loses to the 300 before it, although it would have beaten the stored row. A row without
    // a usable uuid or clock still takes its place in the outcomes.
    const std::vector<Case> cases = {
        {"newer, then newer still",
         {memo(u"A"_s, u"200-0000-peer"_s), memo(u"B"_s, u"300-0000-peer"_s)},
         {{true, false, false}, {true, false, false}},
         u"B"_s},
        {"newest first",
         {memo(u"B"_s, u"300-0000-peer"_s), memo(u"A"_s, u"200-0000-peer"_s)},
         {{true, false, false}, {false, false, false}},
         u"B"_s},
        {"older", {memo(u"Old"_s, u"50-0000-peer"_s)}, {{false, false, false}}, u"Local"_s},
        {"same clock, other content", {tied}, {{tiedWins, false, true}}, tiedWins ? u"Tied"_s : u"Local"_s},
        {"no uuid, no clock", {noUuid, memo(u"Y"_s, u"soon"_s), memo(u"Z"_s, u""_s)}, {{}, {}, {}}, u"Local"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A case may leave clock 300 behind, so this write has to replace the row without
        // comparing clocks; otherwise "older" would find B in place of Local.
        wait(SyncRows::upsertRemote(db(), local));
        EXPECT_EQ(applyNotes(c.received), c.outcomes);
        EXPECT_EQ(storedTitle(), c.title);
    }
}

TEST_F(RemoteApplyTest, ALocalEditThatLandsWhileTheBatchIsDecidedIsKept)
{
    wait(SyncRows::upsertRemote(db(), memo(u"Local"_s, u"100-0000-me"_s)));
    SyncKinds::RowsByKind received;
    received[SyncKinds::Notes] = {memo(u"Theirs"_s, u"200-0000-peer"_s)};
    // The batch's read is on the worker's queue when the edit joins it, so
    // the edit lands between the read and the write.
    QCoro::Task<RemoteApply::Outcomes> applying = RemoteApply::applyReceived(db(), received);
    // The edit's clock, 300, is above the received 200, so the received row must lose although it
    // was newer than the row first read.
    auto edit = [](SqliteConnection &connection) {
        connection.execute(u"UPDATE notes SET title = 'Mine', hlc = '300-0000-me' WHERE uuid = 'n-1'"_s);
    };
    QCoro::Task<> editing = db().run(std::move(edit));
    EXPECT_EQ(wait(std::move(applying))[SyncKinds::Notes], (QList<ApplyOutcome>{{false, false, false}}));
    wait(std::move(editing));
    EXPECT_EQ(storedTitle(), u"Mine"_s);
}
