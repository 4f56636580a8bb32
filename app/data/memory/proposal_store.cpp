/*
 * Lists, applies and dismisses agents' proposals, and saves, prunes and restores the snapshots of
 * notes. Work on the two tables is packed into jobs that the database runs on its connection,
 * while changes to notes go through the database's own note methods. Applying is a chain of
 * separately awaited steps: read the proposal, save a snapshot, write the note, set the main
 * document, mark the proposal. An error in one step ends the chain and leaves the earlier steps
 * done.
 */
#include "app/data/memory/proposal_store.h"

#include "app/common/app_error.h"
#include "app/common/clock.h"
#include "app/common/tr.h"
#include "app/data/markdown/markdown_convert.h"
#include "app/data/store/notes_db.h"

using namespace Qt::StringLiterals;

namespace ProposalStore {

namespace {

// Snapshots kept per note.
constexpr int snapshotsKept = 10;

// Tells the kinds whose text is kept as Markdown from memos, which need other columns written and
// are saved in snapshots as plain text.
bool _isMarkdownKind(NoteKind kind)
{
    return kind == NoteKind::Doc || kind == NoteKind::Mindmap;
}

QString _snapshotReason(const QString &summary)
{
    if (summary.isEmpty())
        return trPair(u"合入前自动备份"_s, u"Auto-backup before merge"_s);
    return trPair(u"合入前："_s, u"Before merge: "_s) + summary;
}

// The note read again after a write; a note that vanished meanwhile is a
// failure of the write.
QCoro::Task<Note> _reread(NotesDb &db, QString uuid)
{
    const std::optional<Note> note = co_await db.findByUuid(uuid);
    if (!note)
        throw AppError(trPair(u"笔记不存在："_s, u"Note not found: "_s) + uuid);
    co_return *note;
}

// Writes markdown into the note as kind. A memo keeps a memo's columns: its
// plain text with list markers and its block document, so its editor shows
// the new text and its next save keeps it.
QCoro::Task<> _writeInto(NotesDb &db, Note note, QString markdown, NoteKind kind)
{
    if (kind != NoteKind::Memo) {
        co_await db.saveMarkdown(note.id, markdown, kind);
        co_return;
    }
    // Text and block document come from the same parse, so the two stored forms of the memo agree.
    const NoteDoc doc = markdownToDoc(markdown);
    const QString text = doc.join(true);
    co_await db.updateContent(note.id, text, doc);
}

// Sets status and time on the rows that where selects. The clause is joined into the SQL as text,
// so it must be built from fixed strings, with one placeholder for each entry of args. A clause
// that matches no row changes nothing and raises no error.
QCoro::Task<> _resolve(NotesDb &db, QString where, QVariantList args, QString status)
{
    const qint64 now = Clock::instance().nowMs();
    auto job = [where, args, status, now](SqliteConnection &connection) {
        // The placeholders of SET stand before those of WHERE, so status and time must come first
        // in the list.
        QVariantList values{status, now};
        values.append(args);
        connection.rawUpdate(u"UPDATE proposals SET status = ?, resolved_at = ? WHERE "_s + where, values);
    };
    co_await db.run(std::move(job));
}

} // namespace

QCoro::Task<QList<Proposal>> listProposals(NotesDb &db, QString projectUuid)
{
    auto job = [projectUuid](SqliteConnection &connection) {
        QString where = u"status = 'pending'"_s;
        QVariantList args;
        if (!projectUuid.isEmpty()) {
            where += u" AND project_uuid = ?"_s;
            args.append(projectUuid);
        }
        return connection.query(u"proposals"_s, {}, where, args, u"created_at DESC"_s);
    };
    const SqlRows rows = co_await db.run(std::move(job));
    QList<Proposal> proposals;
    for (const SqlRow &row : rows)
        proposals.append(Proposal::fromRow(row));
    co_return proposals;
}

QCoro::Task<QMap<QString, int>> pendingProposalCountsByProject(NotesDb &db)
{
    auto job = [](SqliteConnection &connection) {
        QMap<QString, int> counts;
        // COALESCE puts a null Space and an empty one in the same group. Grouped apart, both would
        // arrive under the key "" and the second insert would overwrite the first: 2 null rows and
        // 3 empty ones must give 5.
        const SqlRows rows =
            connection.rawQuery(u"SELECT COALESCE(project_uuid, '') AS p, COUNT(*) AS c FROM proposals "
                                u"WHERE status = 'pending' GROUP BY COALESCE(project_uuid, '')"_s);
        for (const SqlRow &row : rows)
            counts.insert(row.value(u"p"_s).toString(), row.value(u"c"_s).toInt());
        return counts;
    };
    const QMap<QString, int> counts = co_await db.run(std::move(job));
    co_return counts;
}

QCoro::Task<AppliedProposal> applyProposal(NotesDb &db, QString uuid)
{
    auto read = [uuid](SqliteConnection &connection) {
        return connection.query(u"proposals"_s, {}, u"uuid = ?"_s, {uuid}, QString(), 1);
    };
    const SqlRows rows = co_await db.run(std::move(read));
    if (rows.isEmpty())
        throw AppError(trPair(u"提案不存在："_s, u"Proposal not found: "_s) + uuid);
    const Proposal proposal = Proposal::fromRow(rows.first());

    AppliedProposal applied;
    std::optional<Note> target;
    if (!proposal.targetNoteUuid.isEmpty())
        target = co_await db.findByUuid(proposal.targetNoteUuid);
    // The lookup can also return a trashed note, hence the test of deletedAt.
    if (target && !target->deletedAt) {
        const QString reason = _snapshotReason(proposal.summary);
        // Saved before the write, so a failure here leaves the note untouched.
        applied.snapshot = co_await saveSnapshot(db, *target, reason);
        // A document or mind map keeps its kind whatever the proposal says. A memo takes the
        // proposal's kind: a mind map proposal turns it into a mind map, a memo proposal leaves it
        // a memo.
        const NoteKind kind = _isMarkdownKind(target->kind) ? target->kind : proposal.kind;
        co_await _writeInto(db, *target, proposal.proposedContent, kind);
        // target still holds the text from before the write, so the note is read again for the
        // caller.
        applied.note = co_await _reread(db, target->uuid);
    } else {
        // No live note to replace (none named, missing, trashed or purged):
        // the proposal becomes a new note.
        CreateDocOptions options;
        // A proposal of kind memo, which is also what an unknown kind reads as, becomes a document
        // here.
        options.kind = proposal.kind == NoteKind::Mindmap ? NoteKind::Mindmap : NoteKind::Doc;
        if (!proposal.projectUuid.isEmpty())
            options.projectUuid = proposal.projectUuid;
        applied.note = co_await db.createDoc(proposal.proposedContent, options);
    }

    // applied.note is set by both branches above, so a replaced note and a new one can equally
    // become the main document.
    if (proposal.setAsMain && !proposal.projectUuid.isEmpty()) {
        ProjectUpdate changes;
        changes.mainDocUuid = applied.note.uuid;
        co_await db.updateProject(proposal.projectUuid, changes);
    }
    // Marked last: when an earlier step throws, the proposal keeps its status and stays in the
    // pending list.
    QVariantList args;
    args.append(uuid);
    co_await _resolve(db, u"uuid = ?"_s, args, u"applied"_s);
    co_return applied;
}

QCoro::Task<> dismissProposal(NotesDb &db, QString uuid)
{
    QVariantList args;
    args.append(uuid);
    co_await _resolve(db, u"uuid = ?"_s, args, u"dismissed"_s);
}

QCoro::Task<> dismissAllProposals(NotesDb &db, QString projectUuid)
{
    // The status condition keeps proposals that are already applied or dismissed from getting a
    // new status and time.
    QString where = u"status = 'pending'"_s;
    QVariantList args;
    if (!projectUuid.isEmpty()) {
        where += u" AND project_uuid = ?"_s;
        args.append(projectUuid);
    }
    co_await _resolve(db, where, args, u"dismissed"_s);
}

QCoro::Task<NoteSnapshot> saveSnapshot(NotesDb &db, Note note, QString reason)
{
    NoteSnapshot snapshot;
    snapshot.noteUuid = note.uuid;
    snapshot.kind = note.kind;
    // A document or mind map whose Markdown is empty falls back on its plain text.
    snapshot.content = _isMarkdownKind(note.kind) && !note.content.isEmpty() ? note.content : note.text;
    const qint64 now = Clock::instance().nowMs();
    const QString title = note.title;
    auto job = [snapshot, title, reason, now](SqliteConnection &connection) {
        const qint64 id = connection.rawInsert(
            u"INSERT INTO note_snapshots(note_uuid, kind, title, content, reason, created_at) "
            u"VALUES (?, ?, ?, ?, ?, ?)"_s,
            {snapshot.noteUuid, noteKindName(snapshot.kind), title, snapshot.content, reason, now});
        // Runs in the same job as the insert. With 10 snapshots stored, the insert makes 11 and
        // this removes the oldest. The id decides between rows of the same millisecond. The uuid
        // is bound twice: the inner one picks this note's newest rows, the outer one keeps the
        // snapshots of other notes from being deleted.
        connection.rawUpdate(u"DELETE FROM note_snapshots WHERE note_uuid = ? AND id NOT IN (SELECT id FROM "
                             u"note_snapshots WHERE note_uuid = ? ORDER BY created_at DESC, id DESC LIMIT ?)"_s,
                             {snapshot.noteUuid, snapshot.noteUuid, snapshotsKept});
        return id;
    };
    // The id exists only after the insert; the job worked on its own copy of the snapshot, so it
    // is filled in here.
    snapshot.id = co_await db.run(std::move(job));
    co_return snapshot;
}

QCoro::Task<QList<NoteSnapshot>> listSnapshots(NotesDb &db, QString noteUuid)
{
    auto job = [noteUuid](SqliteConnection &connection) {
        return connection.query(u"note_snapshots"_s, {}, u"note_uuid = ?"_s, {noteUuid}, u"created_at DESC, id DESC"_s);
    };
    const SqlRows rows = co_await db.run(std::move(job));
    QList<NoteSnapshot> snapshots;
    for (const SqlRow &row : rows)
        snapshots.append(NoteSnapshot::fromRow(row));
    co_return snapshots;
}

QCoro::Task<std::optional<Note>> restoreSnapshot(NotesDb &db, qint64 id)
{
    auto read = [id](SqliteConnection &connection) {
        return connection.query(u"note_snapshots"_s, {}, u"id = ?"_s, {id}, QString(), 1);
    };
    const SqlRows rows = co_await db.run(std::move(read));
    if (rows.isEmpty())
        co_return std::nullopt;
    const NoteSnapshot snapshot = NoteSnapshot::fromRow(rows.first());
    const std::optional<Note> note = co_await db.findByUuid(snapshot.noteUuid);
    if (!note || note->deletedAt)
        co_return std::nullopt;
    // The plain text of a memo snapshot is written back as Markdown, and the note becomes a
    // document.
    const NoteKind kind = snapshot.kind == NoteKind::Mindmap ? NoteKind::Mindmap : NoteKind::Doc;
    co_await db.saveMarkdown(note->id, snapshot.content, kind);
    const Note restored = co_await _reread(db, note->uuid);
    co_return restored;
}

} // namespace ProposalStore
