/*
 * Drives RemoteApply::applyReceived against a real store to pin what happens when a peer's rows
 * meet the local ones. Most tests store a local row for uuid n-1, hand over a batch keyed by kind,
 * then compare the outcome of each row with what the table holds. Outcomes are positional: whether
 * the row was stored, whether the local version was kept as a conflict copy, and whether the
 * clocks were equal. Clocks are written by hand, so their leading number decides which version is
 * newer.
 */
#include "app/common/app_error.h"
#include "app/data/sync/sync_rows.h"
#include "app/sync/exchange/remote_apply.h"
#include "app/sync/exchange/row_versions.h"
#include "tests/data/open_store_fixture.h"
#include "tests/data/shown_language.h"
#include "tests/data/synced_table_cases.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using DbTest::wait;
using SyncedTableCases::with;

namespace {

// Each memo shares the uuid n-1, so any two of them are versions of one note and differ only in
// title and clock.
QVariantMap memo(const QString &title, const QString &hlc)
{
    return {{u"uuid"_s, u"n-1"_s}, {u"kind"_s, u"memo"_s}, {u"title"_s, title}, {u"hlc"_s, hlc}};
}

class RemoteApplyTest : public OpenStoreFixture {
protected:
    // Fills only the notes slot of the batch and returns only that slot's outcomes, one for each
    // row in the order given.
    QList<ApplyOutcome> applyNotes(QList<QVariantMap> rows)
    {
        SyncKinds::RowsByKind received;
        received[SyncKinds::Notes] = std::move(rows);
        return wait(RemoteApply::applyReceived(db(), received))[SyncKinds::Notes];
    }

    // Dereferences the lookup, so n-1 has to be stored before this is called.
    QString storedTitle() { return wait(SyncRows::rowByUuid(db(), u"n-1"_s))->value(u"title"_s).toString(); }
};

} // namespace

TEST_F(RemoteApplyTest, RowsOfOneBatchMeetTheLocalRowAndEachOtherAsIfAppliedInTurn)
{
    const QVariantMap local = memo(u"Local"_s, u"100-0000-me"_s);
    // Same clock as the local row but another title, so only the fingerprints can separate the
    // two.
    const QVariantMap tied = memo(u"Tied"_s, u"100-0000-me"_s);
    // Which title has the greater fingerprint is not evident, so the expected winner is worked out
    // with the same comparison. A result above zero means the first version, the tied one, wins.
    const bool tiedWins = RowVersions::compareVersions(u"100-0000-me"_s, RowVersions::rowFingerprint(tied),
                                                       u"100-0000-me"_s, RowVersions::rowFingerprint(local)) > 0;
    // Its clock of 400 would beat the local 100, so only the missing uuid can keep it out.
    QVariantMap noUuid = memo(u"X"_s, u"400-0000-peer"_s);
    noUuid.remove(u"uuid"_s);
    struct Case {
        const char *what;
        QList<QVariantMap> received;
        QList<ApplyOutcome> outcomes;
        QString title;
    };
    // In "newest first", B at 300 replaces Local at 100, and A at 200 is then measured against B,
    // not against the row the batch started from, so it loses. "older" also shows that millis
    // compare as numbers: as text, "50" would sort after "100". Rows without a uuid or a readable
    // clock yield a default outcome and leave the stored row as it was.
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
        // Puts the row back whatever the case before left. After the first case n-1 holds B at
        // 300, and it has to return to Local at 100 although that clock is older.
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
    // The edit's clock of 300 is above the peer's 200, while the version the batch reads has 100.
    // Deciding from that read alone would let the peer's row overwrite the edit.
    auto edit = [](SqliteConnection &connection) {
        connection.execute(u"UPDATE notes SET title = 'Mine', hlc = '300-0000-me' WHERE uuid = 'n-1'"_s);
    };
    // QCoro tasks start running when called, so both jobs are queued before either is waited for.
    // Waiting for the first task before this call would put the edit after the write and test
    // nothing.
    QCoro::Task<> editing = db().run(std::move(edit));
    // The peer's row won against 100 when read, but has to lose against 300 when written, so it is
    // reported as not stored.
    EXPECT_EQ(wait(std::move(applying))[SyncKinds::Notes], (QList<ApplyOutcome>{{false, false, false}}));
    wait(std::move(editing));
    EXPECT_EQ(storedTitle(), u"Mine"_s);
}

// Whether a newer peer's version of a document first keeps the local one as
// a conflict copy depends on where the local version came from and on the
// version the peer's was edited from (its "sync_hlc" as sent), not on
// whether the local edit has been sent anywhere yet.
TEST_F(RemoteApplyTest, ALocalEditIsKeptUnlessThePeersVersionWasMadeFromIt)
{
    // The peer's version is always at 300, above both of these, so it wins in each case and only
    // the conflict copy varies.
    const QString start = u"100-0000-peer"_s;
    const QString mine = u"200-0000-me"_s;
    const QVariantMap base{{u"uuid"_s, u"n-1"_s}, {u"kind"_s, u"doc"_s}, {u"title"_s, u"Start"_s},
                           {u"content"_s, u"# Start"_s}, {u"hlc"_s, start}};
    // The local content and clock are the same in all three states. They differ in whether the
    // version was written as a peer's row or by a local update, and whether that update was then
    // marked as sent.
    enum class Local { Received, EditUnsent, EditSent };
    struct Case {
        const char *what;
        Local local;
        QString kind;
        QVariant theirBase; // the sync_hlc their version arrives with
        bool theyDeleted;
        bool copy;
    };
    // A copy is due when the local version is an edit of a doc and the peer's version does not
    // name that edit, 200-0000-me, as its base. An absent base, or one equal to the peer's own
    // clock of 300, proves nothing about the edit, so the copy is still made. Memos and deletions
    // by the peer replace the local row without one.
    const std::vector<Case> cases = {
        {"an unsent edit, theirs made from the start", Local::EditUnsent, u"doc"_s, start, false, true},
        {"a sent edit, theirs made from the start", Local::EditSent, u"doc"_s, start, false, true},
        {"a sent edit, theirs from an unknown version", Local::EditSent, u"doc"_s, QVariant(), false, true},
        {"a sent edit, theirs names only itself", Local::EditSent, u"doc"_s, u"300-0000-peer"_s, false, true},
        {"an unsent edit, theirs made from it", Local::EditUnsent, u"doc"_s, mine, false, false},
        {"a sent edit, theirs made from it", Local::EditSent, u"doc"_s, mine, false, false},
        {"a version received from a peer", Local::Received, u"doc"_s, start, false, false},
        {"a memo edit", Local::EditSent, u"memo"_s, start, false, false},
        {"their version deletes it", Local::EditSent, u"doc"_s, start, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one uuid and count every other note as a copy, so rows and lineage from
        // the case before must not remain.
        execute(u"DELETE FROM notes"_s);
        execute(u"DELETE FROM note_lineage"_s);
        QVariantMap first = base;
        first.insert(u"kind"_s, c.kind);
        wait(SyncRows::upsertRemote(db(), first));
        if (c.local != Local::Received) {
            // A plain update changes the content and the clock but not sync_hlc, which leaves the
            // row looking like an edit that has not been sent.
            execute(u"UPDATE notes SET title = 'Mine', content = '# Mine', hlc = ? WHERE uuid = 'n-1'"_s, {mine});
            if (c.local == Local::EditSent)
                wait(SyncRows::markSynced(db(), {{u"n-1"_s, mine}}));
        } else {
            // Ends with the same title, content and clock as the edit, but goes in by the path for
            // peer rows, so there is no local work to keep.
            QVariantMap received = first;
            received.insert(u"title"_s, u"Mine"_s);
            received.insert(u"content"_s, u"# Mine"_s);
            received.insert(u"hlc"_s, mine);
            wait(SyncRows::upsertRemote(db(), received));
        }
        QVariantMap theirs = first;
        theirs.insert(u"title"_s, u"Theirs"_s);
        theirs.insert(u"content"_s, u"# Theirs"_s);
        theirs.insert(u"hlc"_s, u"300-0000-peer"_s);
        // For the unknown version this inserts the key with a null value, so the row carries the
        // field but names no base.
        theirs.insert(u"sync_hlc"_s, c.theirBase);
        if (c.theyDeleted)
            theirs.insert(u"deleted_at"_s, 5);

        EXPECT_EQ(applyNotes({theirs}), (QList<ApplyOutcome>{{true, c.copy, false}}));
        EXPECT_EQ(storedTitle(), u"Theirs"_s);
        // A conflict copy gets a uuid of its own, so whatever is not n-1 is a copy.
        const SqlRows copies = rows(u"SELECT content, sync_hlc FROM notes WHERE uuid <> 'n-1'"_s);
        // Stops the test on a wrong count, because first() below needs a row.
        ASSERT_EQ(copies.size(), c.copy ? 1 : 0);
        if (c.copy) {
            EXPECT_EQ(copies.first().value(u"content"_s), u"# Mine"_s);
            EXPECT_TRUE(copies.first().value(u"sync_hlc"_s).isNull()) << "the copy is a new edit of this device";
        }
    }
}

// The version a note was edited from travels with it once it has been sent
// or received, so a third device learns it from whichever device passes
// the note on.
TEST_F(RemoteApplyTest, SentRowsNameTheVersionTheirContentWasEditedFrom)
{
    const QVariantMap start{{u"uuid"_s, u"n-1"_s}, {u"kind"_s, u"doc"_s}, {u"title"_s, u"Start"_s},
                            {u"hlc"_s, u"100-0000-peer"_s}};
    // Reads the stored row afresh on each call, so it reports the base as it stands after the step
    // before.
    const auto sentBase = [this] {
        const QList<QVariantMap> sent = wait(RemoteApply::notesAsSent(db(), {*wait(SyncRows::rowByUuid(db(), u"n-1"_s))}));
        return sent.first().value(u"sync_hlc"_s);
    };
    wait(SyncRows::upsertRemote(db(), start));
    EXPECT_EQ(sentBase(), u"100-0000-peer"_s) << "a version received with no base names only itself";

    execute(u"UPDATE notes SET title = 'Mine', hlc = '200-0000-me' WHERE uuid = 'n-1'"_s);
    EXPECT_EQ(sentBase(), u"100-0000-peer"_s) << "an unsent edit";
    // Marking 200 as sent must not turn it into its own base: the content was still made from 100,
    // and receivers need to learn that.
    wait(SyncRows::markSynced(db(), {{u"n-1"_s, u"200-0000-me"_s}}));
    EXPECT_EQ(sentBase(), u"100-0000-peer"_s) << "the same edit once sent";

    // This version has clock 300 and names 200 as its base. Passing it on has to repeat that 200,
    // not the earlier 100 nor its own 300.
    QVariantMap next = start;
    next.insert(u"hlc"_s, u"300-0000-peer"_s);
    next.insert(u"sync_hlc"_s, u"200-0000-me"_s);
    applyNotes({next});
    EXPECT_EQ(sentBase(), u"200-0000-me"_s) << "a peer's version passed on";
}

// A malformed uuid anywhere in a batch refuses all of it with the peer-row
// check's message before any row is stored or moves the clock; the same
// batch without it applies.
TEST_F(RemoteApplyTest, ABatchWithAMalformedUuidIsRefusedWholeAndStoresNothing)
{
    // The refusal is compared by its English text, so the language is set before anything can
    // fail.
    const ShownLanguage english(true);
    const QString clockBefore = NotesDb::instance().clock()->encode();
    // The millis lie centuries ahead, so accepting this clock would visibly move the local one.
    const QVariantMap note = memo(u"Theirs"_s, u"9000000000000-0000-peer"_s);
    // This uuid is not in the usual hexadecimal form and still has to pass, as the last part of
    // the test shows.
    const QVariantMap annotation = {{u"uuid"_s, u"hl_1714000000000_k3j9x2"_s},
                                    {u"note_uuid"_s, u"n-1"_s},
                                    {u"quote"_s, u"q"_s},
                                    {u"updated_at"_s, 5}};
    // A line break, a right-to-left override and a space: each is refused inside an otherwise
    // short and plain uuid.
    for (const QString &uuid : {u"a-1\nevil: true"_s, u"a\u202E1"_s, u"a 1"_s}) {
        SCOPED_TRACE(uuid.toStdString());
        SyncKinds::RowsByKind received;
        received[SyncKinds::Notes] = {note};
        // The bad row comes last, behind a valid note and a valid annotation. Checking rows one by
        // one while storing them would leave those two behind.
        received[SyncKinds::Annotations] = {annotation, with(annotation, {{u"uuid"_s, uuid}})};
        try {
            wait(RemoteApply::applyReceived(db(), received));
            ADD_FAILURE() << "applied";
        } catch (const InvalidArgumentError &error) {
            EXPECT_TRUE(error.detail().startsWith(u"Invalid synchronised row (annotations): the uuid is malformed"_s))
                << error.detail().toStdString();
        }
        EXPECT_FALSE(wait(SyncRows::rowByUuid(db(), u"n-1"_s)));
        EXPECT_FALSE(wait(SyncRows::annotationRowByUuid(db(), annotation.value(u"uuid"_s).toString())));
        EXPECT_EQ(NotesDb::instance().clock()->encode(), clockBefore);
    }

    // Without the bad row the same note and annotation are stored, so the refusals above were due
    // to the uuid alone.
    SyncKinds::RowsByKind received;
    received[SyncKinds::Notes] = {note};
    received[SyncKinds::Annotations] = {annotation};
    const RemoteApply::Outcomes outcomes = wait(RemoteApply::applyReceived(db(), received));
    EXPECT_EQ(outcomes[SyncKinds::Notes], (QList<ApplyOutcome>{{true, false, false}}));
    EXPECT_EQ(outcomes[SyncKinds::Annotations], (QList<ApplyOutcome>{{true, false, false}}));
    EXPECT_EQ(storedTitle(), u"Theirs"_s);
}
