/*
 * Feeds ProposalStore a database of hand-written proposal rows and checks what listing,
 * dismissing, applying and restoring leave behind. Rows enter through raw SQL in addProposal(),
 * the store call under test runs to its end in wait(), and the outcome is read from the returned
 * value and again from the tables. Time comes from the fixture's clock, so a test moves m_clock
 * before the call whose timestamps it checks. The language is held at English for a test's whole
 * run because snapshot reasons are compared as text.
 */
#include "app/common/app_error.h"
#include "app/data/markdown/markdown_convert.h"
#include "app/data/memory/proposal_store.h"
#include "tests/data/data_printers.h"
#include "tests/data/open_store_fixture.h"
#include "tests/data/shown_language.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using DbTest::wait;

// Has to stay outside the unnamed namespace below: GoogleTest finds PrintTo by argument-dependent
// lookup, which does not see overloads hidden in an unnamed namespace, and a failure would then
// print without these fields.
void PrintTo(const NoteSnapshot &snapshot, std::ostream *os)
{
    *os << '#' << snapshot.id << ' ' << snapshot.noteUuid.toStdString() << ' '
        << noteKindName(snapshot.kind).toStdString() << " \"" << snapshot.content.toStdString() << '"';
}

namespace {

// A proposal row as the agents' MCP script writes it.
struct ProposalRow {
    // Tests fill this with designated initializers, which C++ accepts only in declaration order,
    // so moving a field breaks its users. The uuid has no useful default and must be given.
    QString uuid;
    // An invalid QVariant, not an empty string, stands for a proposal without a project; the
    // target below works the same way.
    QVariant projectUuid{};
    QVariant targetNoteUuid{};
    QString kind = u"doc"_s;
    QString summary{};
    QString content = u"# Proposed\nbody"_s;
    int setAsMain = 0;
    QString status = u"pending"_s;
    qint64 createdAt = 1;
};

class ProposalStoreTest : public OpenStoreFixture {
protected:
    void SetUp() override
    {
        OpenStoreFixture::SetUp();
        m_english = std::make_unique<ShownLanguage>(true);
    }

    void TearDown() override
    {
        // Ends the language override before the base tears down, the reverse of SetUp. Left to the
        // member's destructor, it would outlast the base's TearDown.
        m_english.reset();
        OpenStoreFixture::TearDown();
    }

    // Title and source agent are literals in the statement, so the nine bound values must match
    // the nine placeholders in order. A column added to one list has to be added to the other.
    void addProposal(const ProposalRow &row)
    {
        execute(u"INSERT INTO proposals(uuid, project_uuid, target_note_uuid, kind, title, summary, "
                u"proposed_content, source_agent, set_as_main, status, created_at) "
                u"VALUES (?, ?, ?, ?, 'T', ?, ?, 'claude', ?, ?, ?)"_s,
                {row.uuid, row.projectUuid, row.targetNoteUuid, row.kind, row.summary, row.content, row.setAsMain,
                 row.status, row.createdAt});
    }

    // The proposal must exist, because first() is called on the result without a check for
    // emptiness.
    SqlRow proposalRow(const QString &uuid)
    {
        return rows(u"SELECT status, resolved_at FROM proposals WHERE uuid = ?"_s, {uuid}).first();
    }

    // Keeps the order the store returned, which the listing test relies on. An empty project uuid
    // lists the pending proposals of all projects.
    QStringList listedUuids(const QString &projectUuid = {})
    {
        QStringList uuids;
        for (const Proposal &proposal : wait(ProposalStore::listProposals(db(), projectUuid)))
            uuids.append(proposal.uuid);
        return uuids;
    }

    // With an empty project uuid the option keeps its default instead of being set to an empty
    // string.
    Note doc(const QString &markdown, const QString &projectUuid = {})
    {
        CreateDocOptions options;
        if (!projectUuid.isEmpty())
            options.projectUuid = projectUuid;
        return wait(db().createDoc(markdown, options));
    }

    // Changes the row alone; the Note held by the caller keeps its old values, so tests go through
    // reread() afterwards.
    void trash(const Note &note) { execute(u"UPDATE notes SET deleted_at = 5 WHERE uuid = ?"_s, {note.uuid}); }

    // Dereferences the result unchecked, so the note must exist. Trashed notes are found too,
    // which the tests on trashed targets depend on.
    Note reread(const Note &note) { return *wait(db().findByUuid(note.uuid)); }

    std::unique_ptr<ShownLanguage> m_english;
};

TEST(Proposal, ReadsARowAndNamesItsOperation)
{
    const ShownLanguage english(true);
    // Title, target, summary and source agent are left out and the project is null: all of them
    // have to read as empty strings instead of failing.
    QVariantMap row;
    row.insert(u"uuid"_s, u"p"_s);
    row.insert(u"project_uuid"_s, QVariant());
    row.insert(u"kind"_s, u"mindmap"_s);
    row.insert(u"proposed_content"_s, u"# M"_s);
    row.insert(u"set_as_main"_s, qint64(1));
    const Proposal read = Proposal::fromRow(row);
    EXPECT_EQ(read, (Proposal{u"p"_s, u""_s, u""_s, NoteKind::Mindmap, u""_s, u""_s, u"# M"_s, u""_s, true}));

    struct Case {
        QString target;
        NoteKind kind;
        QString en;
        QString zh;
    };
    // Whether there is a target picks update or new, and the kind picks mind map or article. A
    // memo is worded like a document in both halves.
    const std::vector<Case> cases = {
        {u"n"_s, NoteKind::Mindmap, u"Update Mind Map"_s, u"更新导图"_s},
        {u"n"_s, NoteKind::Doc, u"Update Article"_s, u"更新文档"_s},
        {u"n"_s, NoteKind::Memo, u"Update Article"_s, u"更新文档"_s},
        {u""_s, NoteKind::Mindmap, u"New Mind Map"_s, u"新建导图"_s},
        {u""_s, NoteKind::Memo, u"New Article"_s, u"新建文档"_s},
    };
    for (const Case &c : cases) {
        Proposal proposal;
        proposal.targetNoteUuid = c.target;
        proposal.kind = c.kind;
        EXPECT_EQ(proposal.opLabel(), c.en);
        // Lives to the end of the iteration, so the next case starts in English again. The same
        // proposal object gives both labels, which shows that the language is read at the call.
        const ShownLanguage chinese(false);
        EXPECT_EQ(proposal.opLabel(), c.zh);
    }

    // A kind the program does not know reads as a memo, and a set_as_main of 2 is false: being
    // non-zero is not enough.
    row.insert(u"kind"_s, u"spreadsheet"_s);
    row.insert(u"set_as_main"_s, qint64(2));
    EXPECT_EQ(Proposal::fromRow(row).kind, NoteKind::Memo);
    EXPECT_FALSE(Proposal::fromRow(row).setAsMain);
}

TEST_F(ProposalStoreTest, ListsAndCountsPendingProposals)
{
    // Creation times differ from insertion order, so a listing by insertion would fail. By time
    // the order is b1 (4), none (3), a2 (2), a1 (1); the applied row has 9 and would lead the list
    // if status were not filtered.
    addProposal({.uuid = u"a1"_s, .projectUuid = u"A"_s, .createdAt = 1});
    addProposal({.uuid = u"b1"_s, .projectUuid = u"B"_s, .createdAt = 4});
    addProposal({.uuid = u"none"_s, .createdAt = 3});
    addProposal({.uuid = u"a2"_s, .projectUuid = u"A"_s, .createdAt = 2});
    addProposal({.uuid = u"done"_s, .projectUuid = u"A"_s, .status = u"applied"_s, .createdAt = 9});

    EXPECT_EQ(listedUuids(), (QStringList{u"b1"_s, u"none"_s, u"a2"_s, u"a1"_s}));
    EXPECT_EQ(listedUuids(u"A"_s), (QStringList{u"a2"_s, u"a1"_s}));
    // Proposals without a project are counted under the empty key, and the applied one of A is
    // left out, which makes A two and not three.
    const QMap<QString, int> expected{{u""_s, 1}, {u"A"_s, 2}, {u"B"_s, 1}};
    EXPECT_EQ(wait(ProposalStore::pendingProposalCountsByProject(db())), expected);
}

TEST_F(ProposalStoreTest, DismissingResolvesPendingProposals)
{
    addProposal({.uuid = u"a1"_s, .projectUuid = u"A"_s, .createdAt = 4});
    addProposal({.uuid = u"a2"_s, .projectUuid = u"A"_s, .createdAt = 3});
    addProposal({.uuid = u"b1"_s, .projectUuid = u"B"_s, .createdAt = 2});
    addProposal({.uuid = u"none"_s, .createdAt = 1});

    // Moves time off the start value, so that a resolved_at of nowMs + 10 can come only from the
    // dismissal.
    m_clock.advance(10);
    wait(ProposalStore::dismissProposal(db(), u"a1"_s));
    EXPECT_EQ(proposalRow(u"a1"_s).value(u"status"_s), QVariant(u"dismissed"_s));
    EXPECT_EQ(proposalRow(u"a1"_s).value(u"resolved_at"_s).toLongLong(), nowMs + 10);

    wait(ProposalStore::dismissAllProposals(db(), u"A"_s));
    EXPECT_EQ(listedUuids(), (QStringList{u"b1"_s, u"none"_s}));
    // An empty uuid means all projects here, not the proposals without one: b1 belongs to B and
    // has to go as well.
    wait(ProposalStore::dismissAllProposals(db(), u""_s));
    EXPECT_TRUE(listedUuids().isEmpty());
}

TEST_F(ProposalStoreTest, ApplyReplacesALiveDocumentAfterASnapshot)
{
    const Note target = doc(u"# Old\ntext"_s);
    // The proposed kind differs from the target's on purpose, to show which of the two wins when
    // the target is a document.
    addProposal({.uuid = u"p"_s,
                 .targetNoteUuid = target.uuid,
                 .kind = u"mindmap"_s,
                 .summary = u"tidy"_s,
                 .content = u"# New\nmore"_s});
    // Read after the setup writes and just before applying, so the difference checked at the end
    // belongs to the apply alone.
    const qint64 revision = db().revision().value();
    m_clock.advance(10);

    const AppliedProposal applied = wait(ProposalStore::applyProposal(db(), u"p"_s));

    // The note keeps its own kind.
    EXPECT_EQ(applied.note.uuid, target.uuid);
    EXPECT_EQ(applied.note.kind, NoteKind::Doc);
    EXPECT_EQ(applied.note.content, u"# New\nmore"_s);
    EXPECT_EQ(applied.note.title, u"New"_s);
    // Stops the test here when there is no snapshot, since the lines below dereference it.
    ASSERT_TRUE(applied.snapshot);
    EXPECT_EQ(applied.snapshot->noteUuid, target.uuid);
    EXPECT_EQ(applied.snapshot->kind, NoteKind::Doc);
    EXPECT_EQ(applied.snapshot->content, u"# Old\ntext"_s);
    EXPECT_EQ(wait(ProposalStore::listSnapshots(db(), target.uuid)), QList<NoteSnapshot>{*applied.snapshot});
    const SqlRow snapshotRow = rows(u"SELECT title, reason FROM note_snapshots"_s).first();
    // The snapshot's title is that of the replaced text, although the note itself is already
    // called New.
    EXPECT_EQ(snapshotRow.value(u"title"_s), QVariant(u"Old"_s));
    EXPECT_EQ(snapshotRow.value(u"reason"_s), QVariant(u"Before merge: tidy"_s));
    EXPECT_EQ(proposalRow(u"p"_s).value(u"status"_s), QVariant(u"applied"_s));
    EXPECT_EQ(proposalRow(u"p"_s).value(u"resolved_at"_s).toLongLong(), nowMs + 10);
    // Only the note write stamps.
    EXPECT_EQ(db().revision().value(), revision + 1);
}

TEST_F(ProposalStoreTest, ApplyToAMemoWritesWhatAMemoNeeds)
{
    const Note memo = wait(db().insert(u"old line"_s, NoteDoc::fromLegacy(u"old line"_s)));
    addProposal(
        {.uuid = u"p"_s, .targetNoteUuid = memo.uuid, .kind = u"memo"_s, .content = u"- [ ] call\n**bold** text"_s});

    const AppliedProposal applied = wait(ProposalStore::applyProposal(db(), u"p"_s));

    // A memo stores blocks and the text joined from them, not raw Markdown. The expected blocks
    // come from the same conversion, so the checks below compare both forms with one source.
    const NoteDoc expected = markdownToDoc(u"- [ ] call\n**bold** text"_s);
    EXPECT_EQ(applied.note.kind, NoteKind::Memo);
    EXPECT_EQ(applied.note.doc, expected);
    EXPECT_EQ(applied.note.text, expected.join(true));
    // The stored block document is the new one, so the editor neither shows
    // nor saves the old blocks.
    const QString stored =
        rows(u"SELECT doc FROM notes WHERE uuid = ?"_s, {memo.uuid}).first().value(u"doc"_s).toString();
    EXPECT_EQ(NoteDoc::decode(stored), expected);
    EXPECT_EQ(applied.snapshot->content, u"old line"_s);
    // The proposal has no summary, so the reason is the fixed sentence instead of "Before merge: "
    // followed by the summary.
    EXPECT_EQ(rows(u"SELECT reason FROM note_snapshots"_s).first().value(u"reason"_s),
              QVariant(u"Auto-backup before merge"_s));
}

TEST_F(ProposalStoreTest, ApplyADocumentToAMemoMakesItADocument)
{
    const Note memo = wait(db().insert(u"old"_s));
    // The opposite of a mind map proposed for a document: a memo does take on the kind doc, and
    // its block document is replaced along with the content.
    addProposal({.uuid = u"p"_s, .targetNoteUuid = memo.uuid, .kind = u"doc"_s});
    const AppliedProposal applied = wait(ProposalStore::applyProposal(db(), u"p"_s));
    EXPECT_EQ(applied.note.kind, NoteKind::Doc);
    EXPECT_EQ(applied.note.content, u"# Proposed\nbody"_s);
    EXPECT_EQ(applied.note.doc, markdownToDoc(u"# Proposed\nbody"_s));
}

TEST_F(ProposalStoreTest, WithoutALiveTargetTheProposalBecomesANewNote)
{
    const Note trashed = doc(u"# Trashed"_s);
    trash(trashed);
    struct Case {
        QVariant target;
        QString kind;
        NoteKind made;
    };
    // Three ways to lack a live target: none named, one in the trash, and a uuid that is not in
    // the library. The unknown kind also shows that what fromRow reads as a memo still becomes a
    // document when a new note is made.
    const std::vector<Case> cases = {
        {QVariant(), u"mindmap"_s, NoteKind::Mindmap},
        {trashed.uuid, u"doc"_s, NoteKind::Doc},
        {u"no-such-note"_s, u"weird"_s, NoteKind::Doc},
    };
    int i = 0;
    for (const Case &c : cases) {
        const QString uuid = u"p"_s + QString::number(i++);
        addProposal({.uuid = uuid, .projectUuid = u"S"_s, .targetNoteUuid = c.target, .kind = c.kind});
        const AppliedProposal applied = wait(ProposalStore::applyProposal(db(), uuid));
        EXPECT_FALSE(applied.snapshot);
        EXPECT_NE(applied.note.uuid, trashed.uuid);
        EXPECT_EQ(applied.note.kind, c.made);
        EXPECT_EQ(applied.note.content, u"# Proposed\nbody"_s);
        EXPECT_EQ(applied.note.projectUuid, u"S"_s);
    }
    // The trashed note is neither revived nor overwritten, and since nothing was replaced there is
    // no snapshot to take.
    EXPECT_EQ(reread(trashed).content, u"# Trashed"_s);
    EXPECT_TRUE(rows(u"SELECT * FROM note_snapshots"_s).isEmpty());
}

TEST_F(ProposalStoreTest, SetAsMainNeedsASpace)
{
    const Project space = wait(db().createProject(u"Space"_s, QString()));
    // Asks to become a main document without naming a project. Applying must succeed all the same
    // and leave the existing Space without a main document.
    addProposal({.uuid = u"free"_s, .setAsMain = 1});
    wait(ProposalStore::applyProposal(db(), u"free"_s));
    EXPECT_TRUE(wait(db().projectByUuid(space.uuid))->mainDocUuid.isEmpty());

    addProposal({.uuid = u"main"_s, .projectUuid = space.uuid, .setAsMain = 1});
    const AppliedProposal applied = wait(ProposalStore::applyProposal(db(), u"main"_s));
    EXPECT_EQ(wait(db().projectByUuid(space.uuid))->mainDocUuid, applied.note.uuid);
}

TEST_F(ProposalStoreTest, UnknownProposalFailsAndResolvedOnesApplyAgain)
{
    try {
        wait(ProposalStore::applyProposal(db(), u"nope"_s));
        // Reached only if applying returned normally; FAIL() then records the failure and leaves
        // the test.
        FAIL() << "applied an unknown proposal";
    } catch (const AppError &error) {
        EXPECT_EQ(error.message(), u"Proposal not found: nope"_s);
    }
    // A resolved status does not block applying: the dismissed proposal goes through and its
    // status moves on to applied.
    addProposal({.uuid = u"p"_s, .status = u"dismissed"_s});
    wait(ProposalStore::applyProposal(db(), u"p"_s));
    EXPECT_EQ(proposalRow(u"p"_s).value(u"status"_s), QVariant(u"applied"_s));
}

TEST_F(ProposalStoreTest, KeepsTheNewestTenSnapshotsPerNote)
{
    const Note note = doc(u"# A"_s);
    const Note other = doc(u"# B"_s);
    // Older than all eleven snapshots that follow, so it would be the first to go if the limit
    // counted across notes.
    wait(ProposalStore::saveSnapshot(db(), other, u"other"_s));
    QList<NoteSnapshot> saved;
    for (int i = 0; i < 11; ++i) {
        m_clock.advance(1);
        // Prepending gives the newest-first order in which the store lists them. Eleven are saved
        // and ten kept, so the first one saved is the one missing.
        saved.prepend(wait(ProposalStore::saveSnapshot(db(), note, u"r"_s)));
    }
    saved.removeLast(); // the oldest
    EXPECT_EQ(wait(ProposalStore::listSnapshots(db(), note.uuid)), saved);
    EXPECT_EQ(wait(ProposalStore::listSnapshots(db(), other.uuid)).size(), 1);

    // Within one millisecond the later snapshot is listed first.
    const Note third = doc(u"# C"_s);
    const NoteSnapshot first = wait(ProposalStore::saveSnapshot(db(), third, u"r"_s));
    const NoteSnapshot second = wait(ProposalStore::saveSnapshot(db(), third, u"r"_s));
    EXPECT_EQ(wait(ProposalStore::listSnapshots(db(), third.uuid)), (QList<NoteSnapshot>{second, first}));
}

TEST_F(ProposalStoreTest, RestoreWritesTheSnapshotBack)
{
    // A plain document in spite of its variable name; it serves the trashed case further down,
    // while mindMap is the one restored.
    const Note map = doc(u"# Map\n- a"_s);
    CreateDocOptions options;
    options.kind = NoteKind::Mindmap;
    const Note mindMap = wait(db().createDoc(u"# Map\n- a"_s, options));
    const NoteSnapshot snapshot = wait(ProposalStore::saveSnapshot(db(), mindMap, u"r"_s));
    wait(db().saveMarkdown(mindMap.id, u"# Map\n- b"_s, NoteKind::Mindmap));

    const std::optional<Note> restored = wait(ProposalStore::restoreSnapshot(db(), snapshot.id));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->kind, NoteKind::Mindmap);
    EXPECT_EQ(restored->content, u"# Map\n- a"_s);
    // Restoring takes no snapshot of the text it overwrites: the count stays at the one saved
    // above.
    EXPECT_EQ(wait(ProposalStore::listSnapshots(db(), mindMap.uuid)).size(), 1);

    EXPECT_FALSE(wait(ProposalStore::restoreSnapshot(db(), 9999)));
    const NoteSnapshot ofTrashed = wait(ProposalStore::saveSnapshot(db(), map, u"r"_s));
    wait(db().saveMarkdown(map.id, u"# Changed"_s));
    trash(map);
    // Taken after the note went to the trash, so an unchanged revision shows that the refused
    // restore wrote nothing. An unknown id and a trashed note both give an empty result instead of
    // an error.
    const qint64 revision = db().revision().value();
    EXPECT_FALSE(wait(ProposalStore::restoreSnapshot(db(), ofTrashed.id)));
    EXPECT_EQ(reread(map).content, u"# Changed"_s);
    EXPECT_EQ(db().revision().value(), revision);
}

} // namespace
