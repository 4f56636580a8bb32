/*
 * Compares the fingerprints kept in sync_fingerprints with ones computed from the rows as they
 * stand, after writes of many kinds. SetUp creates a Space, a note, a scene, a card and an
 * annotation, and the tests then change them through the store, through a second connection,
 * through received rows or while the store is closed. The check they share, expectFresh, also
 * fills in what is missing. A test that looks for stale entries therefore runs it before the write
 * as well, so that there is something kept that could go stale.
 */
#include "app/data/notes/annotation_store.h"
#include "app/data/memory/memory_store.h"
#include "app/data/sync/row_fingerprints.h"
#include "app/data/store/sqlite_connection.h"
#include "app/data/sync/sync_rows.h"
#include "app/data/store/trash_store.h"
#include "app/sync/exchange/remote_apply.h"
#include "app/sync/exchange/sync_kinds.h"
#include "tests/data/open_store_fixture.h"

#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using DbTest::wait;

namespace {

// The kept fingerprints against fingerprints computed from the rows as
// they are stored now.
class RowFingerprintsTest : public OpenStoreFixture {
protected:
    // Every kind's summaries are its rows in store order, each with its
    // version and the fingerprint of the row as stored, and every row has
    // one kept.
    void expectFresh()
    {
        qsizetype total = 0;
        for (const SyncKind &kind : SyncKinds::all()) {
            SCOPED_TRACE(kind.rowsKey);
            // A kind without a clock has updated_at as its version, so both sides of the
            // comparison switch to it together.
            const bool byTime = !kind.hasClock;
            QStringList expected;
            for (const QVariantMap &row : wait(kind.allRows(db()))) {
                const QString version =
                    byTime ? QString::number(row.value(u"updated_at"_s).toLongLong()) : row.value(u"hlc"_s).toString();
                expected << row.value(u"uuid"_s).toString() + u' ' + version + u' ' + kind.fingerprint(row);
            }
            // The first pass fills what is missing, the second reads what is
            // kept.
            for (int pass = 0; pass < 2; ++pass) {
                // Each pass collects its own list, so the second cannot succeed on what the first
                // one gathered.
                QStringList visited;
                wait(RowFingerprints::visitSummaries(
                    db(), *kind.table, kind.fingerprint, [&](const RowFingerprints::SummaryView &row) {
                        // The view's texts are converted to QString inside the callback, so
                        // nothing of the view is held once it returns.
                        const QString version = byTime ? QString::number(row.updatedAt) : QString::fromUtf8(row.hlc);
                        visited << QString::fromUtf8(row.uuid) + u' ' + version + u' ' + QString::fromUtf8(row.h);
                    }));
                EXPECT_EQ(visited, expected) << "pass " << pass;
            }
            total += expected.size();
        }
        // The visits are compared with rows that exist and say nothing of entries left behind for
        // deleted ones. The table's size does: one leftover makes it larger than the total over
        // the kinds.
        EXPECT_EQ(rows(u"SELECT count(*) AS n FROM sync_fingerprints"_s).first().value(u"n"_s).toLongLong(), total);
    }

    // Reads the note anew at each call and dereferences the result, so the note has to exist. It
    // must be found in the trash too, since the restore case gets its id here; the purge is the
    // last case.
    Note note() { return *wait(db().findByUuid(m_noteUuid)); }

    // A statement from a connection of its own, as the agents' MCP script
    // (another process) writes the same file.
    void fromOtherWriter(const QString &sql)
    {
        // The statement bypasses the store's own code, so only triggers in the database file can
        // drop the fingerprint it makes stale.
        SqliteConnection other;
        other.openFile(dbPath());
        // Waits up to five seconds for a lock held by the store's connection, where the statement
        // would otherwise fail at once as busy.
        other.execute(u"PRAGMA busy_timeout = 5000"_s);
        other.execute(sql);
    }

    void SetUp() override
    {
        // The order matters from here on: the card needs the scene's uuid, and the annotation
        // needs the note's uuid and quotes a word of its body.
        OpenStoreFixture::SetUp();
        const Project space = wait(db().createProject(u"Space"_s, QString()));
        m_spaceUuid = space.uuid;
        m_noteUuid = wait(db().createDoc(u"# Doc\n\nBody #tag"_s)).uuid;
        m_sceneUuid = wait(MemoryStore::createMemoryScene(db(), NewMemoryScene{u"Scene"_s})).uuid;
        NewMemoryItem card;
        card.sceneUuid = m_sceneUuid;
        card.title = u"Card"_s;
        m_cardUuid = wait(MemoryStore::createMemoryItem(db(), card)).uuid;
        AnnotationDraft draft;
        draft.noteUuid = m_noteUuid;
        draft.quote = u"Body"_s;
        m_annotationUuid = wait(AnnotationStore::upsertAnnotation(db(), draft)).uuid;
    }

    QString m_spaceUuid, m_noteUuid, m_sceneUuid, m_cardUuid, m_annotationUuid;
};

} // namespace

TEST_F(RowFingerprintsTest, EveryWritePathLeavesNoStaleFingerprint)
{
    // Fills the table first; with nothing kept, no write could leave a stale entry.
    expectFresh();
    struct Case {
        const char *what;
        std::function<void()> write;
    };
    // The cases run in order on the same rows and build on each other: the note is trashed before
    // it is restored, and the tag is added before the tags are removed. The MCP script's statement
    // sets hlc to itself, so the scene's content changes while its version stays, and only the
    // fingerprint can show the difference.
    const std::vector<Case> cases = {
        {"note saved", [&] { wait(db().saveMarkdown(note().id, u"# Doc\n\nOther body #tag #more"_s)); }},
        {"note pinned", [&] { wait(db().setPinned(note().id, true)); }},
        {"note moved to a Space", [&] { wait(db().setNoteProject(note().id, m_spaceUuid)); }},
        {"note trashed", [&] { wait(TrashStore::deleteNote(db(), note())); }},
        {"note restored", [&] { wait(TrashStore::restoreNote(db(), note().id)); }},
        {"tag added by another writer",
         [&] { fromOtherWriter(u"INSERT INTO note_tags(note_id, name) SELECT id, 'zz' FROM notes"_s); }},
        {"tags removed by another writer", [&] { fromOtherWriter(u"DELETE FROM note_tags"_s); }},
        {"note title by another writer", [&] { fromOtherWriter(u"UPDATE notes SET title = 'Agent'"_s); }},
        {"Space renamed", [&] { wait(db().updateProject(m_spaceUuid, ProjectUpdate{u"Renamed"_s})); }},
        {"scene's MBTI set", [&] { wait(MemoryStore::updateMemoryScene(db(), m_sceneUuid, MemorySceneUpdate{{}, {}, {}, u"intj"_s})); }},
        {"scene's MBTI set by the MCP script's statement",
         [&] { fromOtherWriter(u"UPDATE memory_scenes SET mbti = 'ENFP', hlc = hlc"_s); }},
        {"card changed", [&] { wait(MemoryStore::updateMemoryItem(db(), m_cardUuid, MemoryItemUpdate{{}, {}, u"Card 2"_s})); }},
        {"card deleted", [&] { wait(MemoryStore::deleteMemoryItem(db(), m_cardUuid)); }},
        {"annotation saved again",
         [&] {
             // With the uuid filled in, the draft addresses the annotation from SetUp, whose own
             // draft had none.
             AnnotationDraft draft;
             draft.uuid = m_annotationUuid;
             draft.noteUuid = m_noteUuid;
             draft.quote = u"Body"_s;
             draft.comment = u"A comment"_s;
             wait(AnnotationStore::upsertAnnotation(db(), draft));
         }},
        {"annotation deleted", [&] { wait(AnnotationStore::deleteAnnotation(db(), m_annotationUuid)); }},
        {"a peer's newer note applied",
         [&] {
             SyncKinds::RowsByKind received;
             // The high clock lets the row win over the local edits of the earlier cases. Its tags
             // come unsorted and with "b" twice, so a fingerprint taken from the received map
             // could differ from that of the stored row.
             received[SyncKinds::Notes] = {{{u"uuid"_s, m_noteUuid},
                                            {u"kind"_s, u"doc"_s},
                                            {u"title"_s, u"Theirs"_s},
                                            {u"hlc"_s, u"99999999999999-0000-peer"_s},
                                            {u"tags"_s, QStringList{u"b"_s, u"a"_s, u"b"_s}}}};
             wait(RemoteApply::applyReceived(db(), received));
         }},
        {"note purged", [&] { wait(TrashStore::purgeNote(db(), note().id)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.write();
        // Besides checking, this refills what the write dropped, so the next case starts with
        // every row's fingerprint kept again.
        expectFresh();
    }
}

TEST_F(RowFingerprintsTest, AppliedRowsKeepTheFingerprintOfTheRowAsStored)
{
    // Rows that the store completes or normalises on the way in: absent
    // columns, an unknown format, a tag sent twice.
    SyncKinds::RowsByKind received;
    received[SyncKinds::Notes] = {{{u"uuid"_s, u"n-peer"_s},
                                   {u"hlc"_s, u"100-0000-peer"_s},
                                   {u"doc_format"_s, u"unknown"_s},
                                   {u"tags"_s, QStringList{u"b"_s, u"a"_s, u"b"_s}}}};
    received[SyncKinds::Projects] = {{{u"uuid"_s, u"p-peer"_s}, {u"hlc"_s, u"100-0000-peer"_s}}};
    received[SyncKinds::Scenes] = {{{u"uuid"_s, u"s-peer"_s}, {u"hlc"_s, u"100-0000-peer"_s}}};
    received[SyncKinds::Items] = {{{u"uuid"_s, u"i-peer"_s}, {u"hlc"_s, u"100-0000-peer"_s}}};
    // The annotation carries updated_at in place of hlc, and as a fraction, so the kept version
    // and the one read back have to agree on what 5.5 becomes. It refers to the note from SetUp.
    received[SyncKinds::Annotations] = {{{u"uuid"_s, u"a-peer"_s}, {u"note_uuid"_s, m_noteUuid},
                                         {u"quote"_s, u"q"_s}, {u"updated_at"_s, 5.5}}};
    for (const QList<ApplyOutcome> &kind : wait(RemoteApply::applyReceived(db(), received)))
        EXPECT_EQ(kind, (QList<ApplyOutcome>{{true, false, false}}));
    // Counted before expectFresh runs, because its visit would fill in missing entries and hide
    // that the apply had kept none. One row of each of the five kinds was sent, hence 5.
    const qsizetype kept =
        rows(u"SELECT count(*) AS n FROM sync_fingerprints WHERE uuid LIKE '%-peer'"_s).first().value(u"n"_s).toLongLong();
    EXPECT_EQ(kept, 5) << "the applied rows' fingerprints are kept as they are written";
    expectFresh();
}

TEST_F(RowFingerprintsTest, AMissingTriggerAtOpenDropsWhatWasKept)
{
    expectFresh();
    // A file written meanwhile by something that had dropped a trigger.
    NotesDb::resetInstanceForTesting();
    // With its trigger gone, the title change leaves the old fingerprint in place. The missing
    // trigger is the one sign at the next open that the kept entries can no longer be relied on.
    onFile({u"DROP TRIGGER sync_fp2_notes_upd"_s, u"UPDATE notes SET title = 'Unseen'"_s});
    openDb();
    expectFresh();
    // Opening must also put the trigger back, or later updates of notes would go unnoticed.
    EXPECT_EQ(rows(u"SELECT count(*) AS n FROM sqlite_master WHERE name = 'sync_fp2_notes_upd'"_s)
                  .first()
                  .value(u"n"_s)
                  .toLongLong(),
              1);
}

TEST_F(RowFingerprintsTest, AFileWithTheOlderKeptShapeOpensWithTheNewOne)
{
    NotesDb::resetInstanceForTesting();
    // Rebuilds the earlier layout by hand, with a trigger under the fp1 prefix. The text 'stale'
    // is no computed fingerprint, so an entry carried over into the new table would fail the check
    // below.
    onFile({u"DROP TABLE sync_fingerprints"_s,
            u"CREATE TABLE sync_fingerprints(tbl TEXT NOT NULL, uuid TEXT NOT NULL, h TEXT NOT NULL, "
            "PRIMARY KEY(tbl, uuid)) WITHOUT ROWID"_s,
            u"INSERT INTO sync_fingerprints(tbl, uuid, h) SELECT 'notes', uuid, 'stale' FROM notes"_s,
            u"DROP TRIGGER sync_fp2_notes_ins"_s,
            u"CREATE TRIGGER sync_fp1_notes_ins AFTER INSERT ON notes BEGIN "
            "DELETE FROM sync_fingerprints WHERE tbl = 'notes' AND uuid = NEW.uuid; END"_s});
    openDb();
    expectFresh();
    // The old triggers have to go along with the old table, not stay beside the new ones.
    EXPECT_TRUE(rows(u"SELECT name FROM sqlite_master WHERE name LIKE 'sync_fp1_%'"_s).isEmpty());
}

TEST_F(RowFingerprintsTest, ARowReplacedUnderItsPlaceLeavesNothingKeptForTheOldOne)
{
    expectFresh();
    // INSERT OR REPLACE deletes the row it conflicts with without firing
    // its delete trigger; here the conflict is on the place, not the uuid.
    fromOtherWriter(u"INSERT OR REPLACE INTO projects(id, uuid, name, created_at, updated_at, hlc) "
                    "SELECT id, 'p-replacing', 'Other', 1, 1, '1-0000-x' FROM projects"_s);
    // The id stays and the uuid changes, so an entry left under the old uuid would push the
    // table's count above the number of rows.
    expectFresh();
}

TEST_F(RowFingerprintsTest, OnlyTheWantedRowsGetAFingerprintWhereNoneIsKept)
{
    const QString other = wait(db().createDoc(u"# Other"_s)).uuid;
    // Drops the entries that earlier writes may have kept, so a fingerprint seen below was
    // computed during this visit.
    execute(u"DELETE FROM sync_fingerprints"_s);
    const SyncKind &notes = SyncKinds::of(SyncKinds::Notes);
    QStringList visited;
    wait(RowFingerprints::visitSummaries(
        db(), *notes.table, notes.fingerprint,
        [&](const RowFingerprints::SummaryView &row) {
            visited << QString::fromUtf8(row.uuid) + u' ' + QString::fromUtf8(row.h);
        },
        {}, [&](const QString &uuid) { return uuid == m_noteUuid; }));
    const QString h = notes.fingerprint(*wait(SyncRows::rowByUuid(db(), m_noteUuid)));
    // The row that was not asked for is still visited, in its place, but with an empty
    // fingerprint.
    EXPECT_EQ(visited, (QStringList{m_noteUuid + u' ' + h, other + u' '}));
    const SqlRows kept = rows(u"SELECT uuid FROM sync_fingerprints"_s);
    // The size is asserted before first() is called, which needs a list that is not empty.
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.first().value(u"uuid"_s).toString(), m_noteUuid);

    // Asked again without a choice, the other row is filled and all are
    // read from what is kept.
    expectFresh();
}
