/*
 * Exercises the note store's write operations against a database opened for the test and checks
 * the outcome from two sides: the Note values the store hands back, and the raw rows read with
 * SQL. Store calls yield coroutine tasks, so DbTest::wait runs one to its end before the next step
 * looks at the database. Time comes from the fixture's m_clock, which stands at nowMs until a test
 * advances it, so expected timestamps are exact. Table-driven tests write several notes into the
 * same database, which is why they look rows up by the id just created.
 */
#include "app/data/store/ids.h"
#include "app/data/markdown/markdown_convert.h"
#include "app/data/mirror/markdown_save_over.h"
#include "app/data/mirror/note_save_over.h"
#include "app/data/sync/sync_rows.h"
#include "tests/data/data_printers.h"
#include "tests/data/notes_db_fixture.h"
#include "tests/data/shown_language.h"
#include "tests/data/space_test_support.h"

#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using SpaceTest::rows;

namespace {

class NoteOpsTest : public NotesDbFixture {
protected:
    // The base fixture has to be set up before openDb(), and the tests below rely on the store
    // being open when their bodies start.
    void SetUp() override
    {
        NotesDbFixture::SetUp();
        openDb();
    }

    NotesDb &db() { return NotesDb::instance(); }

    // Reads all columns, so tests can check ones such as rev, hlc and content_hash, and can
    // compare whole rows before and after a call. An id without a row gives an empty SqlRow rather
    // than a failure in first().
    SqlRow stored(qint64 id)
    {
        const SqlRows found = rows(u"SELECT * FROM notes WHERE id = ?"_s, {id});
        return found.isEmpty() ? SqlRow() : found.first();
    }

    // Sorted by name, so expected lists are alphabetical whatever order the tags had in the text.
    // A tag filed twice would show up twice.
    QStringList tagRows(qint64 id)
    {
        QStringList names;
        for (const SqlRow &row : rows(u"SELECT name FROM note_tags WHERE note_id = ? ORDER BY name"_s, {id}))
            names << row[u"name"_s].toString();
        return names;
    }

    // Keeps the order of the list, so comparing the result with an expected list checks the order
    // as well as the members.
    QStringList uuidsOf(const QList<Note> &notes)
    {
        QStringList uuids;
        for (const Note &note : notes)
            uuids << note.uuid;
        return uuids;
    }

    QStringList found(const QString &query)
    {
        NoteListOptions options;
        options.query = query;
        return uuidsOf(DbTest::wait(db().list(options)));
    }

    Note doc(const QString &markdown, const std::optional<QString> &space = std::nullopt)
    {
        CreateDocOptions options;
        options.projectUuid = space;
        return DbTest::wait(db().createDoc(markdown, options));
    }
};

TEST_F(NoteOpsTest, AnEmptyMemoHasNoTitleExcerptOrTags)
{
    const Note note = DbTest::wait(db().insert(QString()));
    EXPECT_EQ(note.kind, NoteKind::Memo);
    EXPECT_EQ(note.title, QString());
    EXPECT_EQ(note.excerpt, QString());
    EXPECT_EQ(note.text, QString());
    EXPECT_TRUE(note.tags.isEmpty());
    EXPECT_EQ(note.createdAt, nowMs);
    EXPECT_FALSE(note.deletedAt);
    const SqlRow row = stored(note.id);
    EXPECT_EQ(row[u"rev"_s].toInt(), 1);
    // The row's stamp equals the clock's present state because this insert was the last write.
    // Another write between the insert and this check would move the clock on and break the
    // comparison.
    EXPECT_EQ(row[u"hlc"_s].toString(), db().clock()->encode());
    EXPECT_EQ(row[u"updated_at"_s].toLongLong(), nowMs);
    EXPECT_EQ(row[u"doc_format"_s].toString(), u"markdown"_s);
    for (const char *column : {"doc", "content", "content_hash", "audio", "project_uuid", "source_path"})
        EXPECT_TRUE(row[QString::fromLatin1(column)].isNull()) << column;
}

TEST_F(NoteOpsTest, AMemoTakesItsTitleAndExcerptFromItsDocumentAndTagsFromItsText)
{
    // No document is passed here, so the title comes from the text, with its trailing tags left
    // out. The repeated #work must end as one row in note_tags.
    const Note repeated = DbTest::wait(db().insert(u"Call Bob #work #work"_s));
    EXPECT_EQ(repeated.tags, QStringList{u"work"_s});
    EXPECT_EQ(tagRows(repeated.id), QStringList{u"work"_s});
    EXPECT_EQ(repeated.title, u"Call Bob"_s);

    const NoteDoc blocks(QList<DocBlock>{
        DocBlock{.kind = BlockKind::Todo, .checked = true, .text = u"ship it"_s},
        DocBlock{.kind = BlockKind::Bullet, .text = u"with care"_s},
    });
    // The tags stand in this text but not in the blocks. Finding them in memo.tags while title and
    // excerpt lack them shows which of the two arguments each value is derived from.
    const QString text = u"☑ ship it\n• with care #b #a"_s;
    const Note memo = DbTest::wait(db().insert(text, blocks, u"space-1"_s));
    EXPECT_EQ(memo.title, u"ship it"_s); // titleOf of "☑ ship it\n• with care"
    EXPECT_EQ(memo.excerpt, u"ship it with care"_s);
    EXPECT_EQ(memo.doc, blocks);
    EXPECT_EQ(memo.tags, (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(memo.projectUuid, u"space-1"_s);
    EXPECT_EQ(stored(memo.id)[u"doc"_s].toString(), blocks.encode());
}

TEST_F(NoteOpsTest, UpdateContentReplacesTextTitleAndTags)
{
    const Note memo = DbTest::wait(db().insert(u"old #keep #drop"_s));
    // Moves time between the insert and the edit, so that updated_at (nowMs + 7) can be told from
    // created_at (nowMs).
    m_clock.advance(7);
    // Taken right before the edit: replacing the row and its tags together must count as one
    // revision, not one for each statement.
    const qint64 revision = db().revision().value();
    const NoteDoc blocks(QList<DocBlock>{DocBlock{.text = u"new title"_s}, DocBlock{.text = u"#keep #add"_s}});
    DbTest::wait(db().updateContent(memo.id, u"new title\n#keep #add"_s, blocks));

    EXPECT_EQ(db().revision().value(), revision + 1);
    const SqlRow row = stored(memo.id);
    EXPECT_EQ(row[u"title"_s].toString(), u"new title"_s);
    // The two blocks are joined by a space, and tags stay in the excerpt when the document itself
    // holds them.
    EXPECT_EQ(row[u"excerpt"_s].toString(), u"new title #keep #add"_s);
    EXPECT_EQ(row[u"doc"_s].toString(), blocks.encode());
    EXPECT_EQ(row[u"updated_at"_s].toLongLong(), nowMs + 7);
    EXPECT_EQ(row[u"created_at"_s].toLongLong(), nowMs);
    EXPECT_EQ(row[u"rev"_s].toInt(), 2);
    EXPECT_EQ(row[u"hlc"_s].toString(), db().clock()->encode());
    EXPECT_EQ(tagRows(memo.id), (QStringList{u"add"_s, u"keep"_s}));
}

TEST_F(NoteOpsTest, ASaveThatFailsHalfWayLeavesTheNoteAsItWas)
{
    const Note memo = DbTest::wait(db().insert(u"old #keep"_s));
    const Note page = doc(u"# Page #keep"_s);
    const int notesBefore = rows(u"SELECT id FROM notes"_s).size();
    // The note's row is written, then its tags are refused.
    auto refuseTags = [](SqliteConnection &connection) {
        // A TEMP trigger exists just for the connection that creates it, so it has to be made
        // through db().run on the store's own connection. One opened by the test would leave the
        // store's inserts unaffected.
        connection.execute(u"CREATE TEMP TRIGGER refuse_tags BEFORE INSERT ON note_tags "
                           u"BEGIN SELECT RAISE(ABORT, 'tags refused'); END"_s);
    };
    DbTest::wait(db().run(std::move(refuseTags)));

    struct Case {
        const char *name;
        std::function<QCoro::Task<>()> save;
    };
    // Each new text carries #add because the trigger fires on an inserted tag row; a text without
    // tags would be saved without error. The last case wraps insert in a coroutine since insert
    // yields a Note while save must return a plain task. Its closure lives in this vector, so the
    // captures stay valid while the task is suspended.
    const std::vector<Case> cases{
        {"memo edit", [&] { return db().updateContent(memo.id, u"new #add"_s, NoteDoc::fromLegacy(u"new #add"_s)); }},
        {"document edit", [&] { return db().saveMarkdown(page.id, u"# New #add"_s); }},
        {"new memo", [&]() -> QCoro::Task<> { co_await db().insert(u"fresh #add"_s); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(DbTest::wait(c.save()), AppError);
    }
    EXPECT_EQ(stored(memo.id)[u"text"_s].toString(), u"old #keep"_s);
    EXPECT_EQ(stored(memo.id)[u"rev"_s].toInt(), 1);
    EXPECT_EQ(stored(page.id)[u"content"_s].toString(), u"# Page #keep"_s);
    // The tag sets must be the old ones in full: if a save removes #keep before it inserts #add,
    // that removal has to be rolled back too.
    EXPECT_EQ(tagRows(memo.id), QStringList{u"keep"_s});
    EXPECT_EQ(tagRows(page.id), QStringList{u"keep"_s});
    // The refused insert had already written its notes row, so an equal count shows that this row
    // was undone.
    EXPECT_EQ(rows(u"SELECT id FROM notes"_s).size(), notesBefore);
}

TEST_F(NoteOpsTest, CreateDocStoresTheDerivedColumns)
{
    struct Case {
        const char *name;
        NoteKind kind;
        DocFormat format;
        std::optional<QString> sourcePath;
        QString storedFormat;
        QVariant storedSource;
    };
    // The inputs are normalised before they are stored. Paper is kept for a Doc but becomes
    // "markdown" for a Mindmap, and a source path of two spaces trims to nothing and is stored as
    // NULL, which the empty QVariant stands for.
    const std::vector<Case> cases = {
        {"a paper document", NoteKind::Doc, DocFormat::Paper, std::nullopt, u"paper"_s, {}},
        {"a mind map is never a paper", NoteKind::Mindmap, DocFormat::Paper, std::nullopt, u"markdown"_s, {}},
        {"a blank source path is none", NoteKind::Doc, DocFormat::Markdown, u"  "_s, u"markdown"_s, {}},
        {"a source path is trimmed", NoteKind::Doc, DocFormat::Markdown, u" /x/a.md "_s, u"markdown"_s, u"/x/a.md"_s},
    };
    // The heading's "# " yields no tag because a space follows the sign. The tags are therefore
    // #tag and #other, which come back sorted as other, tag.
    const QString markdown = u"# Plan *now*\n\n- [x] done #tag\n- next, #other\n"_s;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CreateDocOptions options;
        options.kind = c.kind;
        options.docFormat = c.format;
        options.sourcePath = c.sourcePath;
        const Note note = DbTest::wait(db().createDoc(markdown, options));
        const SqlRow row = stored(note.id);
        EXPECT_EQ(row[u"kind"_s].toString(), noteKindName(c.kind));
        EXPECT_EQ(row[u"doc_format"_s].toString(), c.storedFormat);
        EXPECT_EQ(row[u"source_path"_s], c.storedSource);
        EXPECT_EQ(row[u"content"_s].toString(), markdown);
        // This and the next expectations call the derivation functions themselves, so they check
        // that the columns agree with those functions, not that the functions are right.
        EXPECT_EQ(row[u"content_hash"_s].toString(), stableHash(markdown));
        EXPECT_EQ(row[u"title"_s].toString(), markdownTitle(markdown));
        EXPECT_EQ(row[u"text"_s].toString(), markdownPlainText(markdown));
        EXPECT_EQ(row[u"excerpt"_s].toString(), Note::excerptOf(markdownPlainText(markdown)));
        EXPECT_TRUE(row[u"doc"_s].isNull());
        EXPECT_EQ(row[u"rev"_s].toInt(), 1);
        EXPECT_EQ(note.tags, (QStringList{u"other"_s, u"tag"_s}));
        EXPECT_EQ(note.doc, markdownToDoc(markdown));
    }
    // Ties one title to a literal value, which the comparison with markdownTitle() above does not
    // do.
    EXPECT_EQ(stored(doc(u"# Plan"_s).id)[u"title"_s].toString(), u"Plan"_s);
}

TEST_F(NoteOpsTest, SaveMarkdownReplacesTagsExactlyAndLeavesPlacementAlone)
{
    CreateDocOptions options;
    options.docFormat = DocFormat::Paper;
    options.projectUuid = u"space"_s;
    options.sourcePath = u"/a.md"_s;
    const Note note = DbTest::wait(db().createDoc(u"# T #gone #kept"_s, options));
    // Shows that the search finds the note by this word first; without it, the empty result at the
    // end would prove nothing.
    EXPECT_EQ(found(u"gone"_s), QStringList{note.uuid});

    DbTest::wait(db().saveMarkdown(note.id, u"# New\n\ntext #kept #fresh"_s, NoteKind::Mindmap));
    const SqlRow row = stored(note.id);
    EXPECT_EQ(row[u"kind"_s].toString(), u"mindmap"_s);
    EXPECT_EQ(row[u"title"_s].toString(), u"New"_s);
    EXPECT_EQ(row[u"content_hash"_s].toString(), stableHash(u"# New\n\ntext #kept #fresh"_s));
    // Saving as a mind map leaves the format at paper, although createDoc would have stored
    // markdown for that kind. A save changes the kind and the content-derived columns and leaves
    // format, Space and source path alone.
    EXPECT_EQ(row[u"doc_format"_s].toString(), u"paper"_s);
    EXPECT_EQ(row[u"project_uuid"_s].toString(), u"space"_s);
    EXPECT_EQ(row[u"source_path"_s].toString(), u"/a.md"_s);
    EXPECT_EQ(row[u"rev"_s].toInt(), 2);
    EXPECT_EQ(tagRows(note.id), (QStringList{u"fresh"_s, u"kept"_s}));
    EXPECT_EQ(found(u"gone"_s), QStringList()) << "a removed tag no longer finds the note";
}

TEST_F(NoteOpsTest, SaveMarkdownOverStoresOnlyOnTopOfTheVersionItWasMadeFrom)
{
    struct Case {
        const char *name;
        QString stored;                         // what the note holds when the save arrives
        QString base;                           // what the editor started from
        std::function<void(qint64 id)> meddle{}; // a change of the row before the save
        bool saved;
    };
    // A save goes through when the stored Markdown equals the base, with NULL content counting as
    // the empty text. The last two cases both have NULL content and an empty base; deleted_at = 0,
    // the mark of a purged note, is what turns the second of them into a refusal.
    const std::vector<Case> cases{
        {"unchanged", u"# A"_s, u"# A"_s, {}, true},
        {"changed meanwhile", u"# B"_s, u"# A"_s, {}, false},
        {"no Markdown yet, from the empty text", QString(), QString(),
         [](qint64 id) { SpaceTest::execute(u"UPDATE notes SET content = NULL WHERE id = ?"_s, {id}); }, true},
        {"purged meanwhile", u"# A"_s, QString(),
         [](qint64 id) { SpaceTest::execute(u"UPDATE notes SET content = NULL, deleted_at = 0 WHERE id = ?"_s, {id}); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CreateDocOptions options;
        options.docFormat = DocFormat::Paper;
        options.projectUuid = u"space"_s;
        options.sourcePath = u"/linked.md"_s;
        const Note note = DbTest::wait(db().createDoc(c.stored, options));
        if (c.meddle)
            c.meddle(note.id);
        const SqlRow before = stored(note.id);
        // A write made from here on would carry a new updated_at, so the comparison of whole rows
        // below would notice even a save that stored the same text.
        m_clock.advance(1000);
        // An empty result means the text was stored in place; otherwise it holds the new note that
        // took the text instead.
        const std::optional<Note> copy = DbTest::wait(saveMarkdownOver(db(), note.id, c.base, u"# Mine\n\n#t"_s));
        const SqlRow after = stored(note.id);
        if (c.saved) {
            EXPECT_FALSE(copy);
            EXPECT_EQ(after[u"content"_s].toString(), u"# Mine\n\n#t"_s);
            EXPECT_EQ(after[u"rev"_s].toInt(), before[u"rev"_s].toInt() + 1);
            EXPECT_EQ(tagRows(note.id), QStringList{u"t"_s});
            continue;
        }
        EXPECT_EQ(after, before) << "the stored version stays as it was";
        ASSERT_TRUE(copy);
        EXPECT_NE(copy->uuid, note.uuid);
        EXPECT_EQ(copy->content, u"# Mine\n\n#t"_s);
        EXPECT_EQ(copy->kind, NoteKind::Doc);
        EXPECT_EQ(copy->docFormat, DocFormat::Paper);
        EXPECT_EQ(copy->projectUuid, u"space"_s);
        EXPECT_EQ(copy->sourcePath, QString()) << "a copy writes no linked file";
        // The expected label is built from the clock's current time, so the clock must not move
        // between the save and this line.
        EXPECT_EQ(copy->title, SyncRows::conflictTitle(u"Mine"_s, m_clock.nowMs()));
        EXPECT_EQ(copy->tags, QStringList{u"t"_s});
    }
}

TEST_F(NoteOpsTest, SaveMemoOverStoresOnlyOnTopOfTheVersionItWasMadeFrom)
{
    const NoteDoc mine(QList<DocBlock>{DocBlock{.kind = BlockKind::Todo, .text = u"milk #shop"_s}});
    struct Case {
        const char *name;
        std::function<void(const Note &memo)> meddle{}; // a change of the row before the save
        bool saved;
    };
    // A memo's version covers its text and its document but not its pin. The bold case keeps the
    // text "first" and changes only the document, which is enough for a conflict, while pinning
    // writes the row and is not.
    const std::vector<Case> cases{
        {"unchanged", {}, true},
        {"pinned meanwhile: the text is the same version", [this](const Note &memo) {
             DbTest::wait(db().setPinned(memo.id, true));
         }, true},
        {"another device's text meanwhile", [this](const Note &memo) {
             DbTest::wait(db().updateContent(memo.id, u"theirs"_s, NoteDoc::fromLegacy(u"theirs"_s)));
         }, false},
        {"a bold mark alone meanwhile", [this](const Note &memo) {
             const NoteDoc bold(QList<DocBlock>{DocBlock{.text = u"first"_s, .bold = {BoldRange{0, 5}}}});
             DbTest::wait(db().updateContent(memo.id, u"first"_s, bold));
         }, false},
        {"purged meanwhile", [](const Note &memo) {
             SpaceTest::execute(u"UPDATE notes SET deleted_at = 0 WHERE id = ?"_s, {memo.id});
         }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Note memo = DbTest::wait(db().insert(u"first"_s, std::nullopt, u"space"_s));
        // Taken from the note as inserted, before meddle runs, just as an editor would remember
        // the version it opened.
        const QString base = storedVersion(memo);
        if (c.meddle)
            c.meddle(memo);
        const SqlRow before = stored(memo.id);
        m_clock.advance(1000);
        const SavedOver saved = DbTest::wait(saveMemoOver(db(), memo.id, base, mine));
        // Dereferencing is sound even in the purged case, because findByUuid also returns notes
        // that are trashed or purged.
        const Note after = *DbTest::wait(db().findByUuid(memo.uuid));
        if (c.saved) {
            EXPECT_FALSE(saved.copy);
            EXPECT_EQ(after.doc, mine);
            EXPECT_EQ(after.text, u"☐ milk #shop"_s);
            EXPECT_EQ(saved.version, storedVersion(after)) << "the next save compares with what is stored";
            EXPECT_EQ(tagRows(memo.id), QStringList{u"shop"_s});
            continue;
        }
        EXPECT_EQ(stored(memo.id), before) << "the stored version stays as it was";
        ASSERT_TRUE(saved.copy);
        EXPECT_NE(saved.copy->uuid, memo.uuid);
        EXPECT_EQ(saved.copy->kind, NoteKind::Memo);
        EXPECT_EQ(saved.copy->doc, mine);
        EXPECT_EQ(saved.copy->projectUuid, u"space"_s);
        EXPECT_EQ(saved.copy->title, SyncRows::conflictTitle(u"☐ milk #shop"_s, m_clock.nowMs()));
        EXPECT_EQ(saved.copy->tags, QStringList{u"shop"_s});
        // After a conflict the returned version belongs to the copy, so further edits must be
        // saved to the copy's id, not to the original memo.
        EXPECT_EQ(saved.version, storedVersion(*saved.copy));
    }
}

TEST_F(NoteOpsTest, AConflictCopyKeepsItsLabelThroughItsEdits)
{
    const ShownLanguage chinese(false);
    // A document and a memo each get a copy from a save on an old version,
    // then the copy is edited further (also with a new first line).
    const Note doc = DbTest::wait(db().createDoc(u"# Plan\n\nbase"_s));
    DbTest::wait(db().saveMarkdown(doc.id, u"# Plan\n\ntheirs"_s));
    const std::optional<Note> docCopy =
        DbTest::wait(saveMarkdownOver(db(), doc.id, u"# Plan\n\nbase"_s, u"# Plan\n\nmine"_s));
    ASSERT_TRUE(docCopy);
    // Cuts the label off the copy's title: what follows "Plan" is the suffix that later titles
    // must still end with.
    const QString label = docCopy->title.mid(u"Plan"_s.size());
    EXPECT_TRUE(label.startsWith(u"（冲突副本 "_s)) << label.toStdString();
    // The base is the copy's own content, so this is an ordinary save in place. The title follows
    // the new heading, "Plan B", and the label is put back after it.
    EXPECT_FALSE(DbTest::wait(saveMarkdownOver(db(), docCopy->id, docCopy->content, u"# Plan B\n\nmine more"_s)));
    EXPECT_EQ(DbTest::wait(db().findByUuid(docCopy->uuid))->title, u"Plan B"_s + label);

    const Note memo = DbTest::wait(db().insert(u"first"_s));
    DbTest::wait(db().updateContent(memo.id, u"theirs"_s, NoteDoc::fromLegacy(u"theirs"_s)));
    const SavedOver memoCopy =
        DbTest::wait(saveMemoOver(db(), memo.id, storedVersion(memo), NoteDoc::fromLegacy(u"first mine"_s)));
    ASSERT_TRUE(memoCopy.copy);
    // The memo's label can equal the document's because the label depends on the time and the
    // clock is not advanced anywhere in this test.
    EXPECT_EQ(memoCopy.copy->title, u"first mine"_s + label);
    // Uses the version returned by the save that made the copy, without reading the note again,
    // and must not produce a second copy.
    const SavedOver edited =
        DbTest::wait(saveMemoOver(db(), memoCopy.copy->id, memoCopy.version, NoteDoc::fromLegacy(u"first mine more"_s)));
    EXPECT_FALSE(edited.copy);
    EXPECT_EQ(DbTest::wait(db().findByUuid(memoCopy.copy->uuid))->title, u"first mine more"_s + label);

    // The note itself, never a copy, keeps the plain title.
    DbTest::wait(saveMarkdownOver(db(), doc.id, u"# Plan\n\ntheirs"_s, u"# Plan\n\ntheirs too"_s));
    EXPECT_EQ(DbTest::wait(db().findByUuid(doc.uuid))->title, u"Plan"_s);
}

TEST_F(NoteOpsTest, UpgradeToDocKeepsIdentitySpaceAndPin)
{
    const NoteDoc blocks(QList<DocBlock>{DocBlock{.kind = BlockKind::Todo, .text = u"first"_s},
                                         DocBlock{.kind = BlockKind::Ordered, .text = u"second"_s}});
    const Note memo = DbTest::wait(db().insert(u"☐ first\n1. second"_s, blocks, u"space"_s));
    DbTest::wait(db().setPinned(memo.id, true));
    NoteListOptions bySpace;
    bySpace.projectUuid = u"space"_s;
    // Checked before the upgrade, so that finding the note in the same list at the end is due to
    // its change of kind and not to its Space, which it had from the start.
    EXPECT_TRUE(DbTest::wait(db().list(bySpace)).isEmpty()) << "memos are not listed by Space";

    m_clock.advance(3);
    // The memo value passed in was read before the pin was set, so its own pinned is out of date.
    // The note staying pinned shows that the upgrade does not write that old value back.
    DbTest::wait(db().upgradeToDoc(memo));
    const Note upgraded = *DbTest::wait(db().findByUuid(memo.uuid));
    EXPECT_EQ(upgraded.id, memo.id);
    EXPECT_EQ(upgraded.kind, NoteKind::Doc);
    EXPECT_EQ(upgraded.content, docToMarkdown(blocks));
    EXPECT_EQ(upgraded.title, markdownTitle(docToMarkdown(blocks)));
    EXPECT_EQ(upgraded.createdAt, memo.createdAt);
    EXPECT_EQ(upgraded.updatedAt, nowMs + 3);
    EXPECT_TRUE(upgraded.pinned);
    EXPECT_EQ(upgraded.projectUuid, u"space"_s);
    EXPECT_EQ(stored(memo.id)[u"doc"_s].toString(), blocks.encode()) << "the old JSON stays";
    EXPECT_EQ(uuidsOf(DbTest::wait(db().list(bySpace))), QStringList{memo.uuid});
}

TEST_F(NoteOpsTest, PinAndSpaceChangesStampTheRow)
{
    const Note note = doc(u"x"_s);
    m_clock.advance(1);
    DbTest::wait(db().setPinned(note.id, true));
    EXPECT_EQ(stored(note.id)[u"pinned"_s].toInt(), 1);
    DbTest::wait(db().setPinned(note.id, false));
    EXPECT_EQ(stored(note.id)[u"pinned"_s].toInt(), 0);

    DbTest::wait(db().setNoteProject(note.id, u"space"_s));
    EXPECT_EQ(stored(note.id)[u"project_uuid"_s].toString(), u"space"_s);
    // A Space of blanks counts as none and is stored as NULL, not as an empty string.
    DbTest::wait(db().setNoteProject(note.id, u"  "_s));
    const SqlRow row = stored(note.id);
    EXPECT_TRUE(row[u"project_uuid"_s].isNull());
    // One for the creation and one for each of the four changes: pin, unpin, set the Space, clear
    // it.
    EXPECT_EQ(row[u"rev"_s].toInt(), 5);
    EXPECT_EQ(row[u"updated_at"_s].toLongLong(), nowMs + 1);
    EXPECT_EQ(row[u"hlc"_s].toString(), db().clock()->encode());
}

TEST_F(NoteOpsTest, EveryWriterStampsOnceEvenForAMissingNote)
{
    const qint64 missing = 9999;
    struct Case {
        const char *name;
        std::function<void()> write;
    };
    // Each write waits for its task inside the lambda, so the revision read afterwards already
    // includes it. The four calls on the missing id match no row and must still raise the revision
    // by exactly one, without creating a note.
    const std::vector<Case> cases = {
        {"insert", [&] { DbTest::wait(db().insert(u"a"_s)); }},
        {"createDoc", [&] { DbTest::wait(db().createDoc(u"a"_s)); }},
        {"updateContent", [&] { DbTest::wait(db().updateContent(missing, u"a"_s, NoteDoc())); }},
        {"saveMarkdown", [&] { DbTest::wait(db().saveMarkdown(missing, u"a"_s)); }},
        {"setPinned", [&] { DbTest::wait(db().setPinned(missing, true)); }},
        {"setNoteProject", [&] { DbTest::wait(db().setNoteProject(missing, u"p"_s)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 revision = db().revision().value();
        c.write();
        EXPECT_EQ(db().revision().value(), revision + 1);
    }
    EXPECT_TRUE(rows(u"SELECT * FROM notes WHERE id = ?"_s, {missing}).isEmpty());
    EXPECT_TRUE(rows(u"SELECT * FROM note_tags WHERE note_id = ?"_s, {missing}).isEmpty());
}

TEST_F(NoteOpsTest, FindByUuidSeesEveryStateAndListsSkipTrashedOnes)
{
    const Note live = doc(u"live"_s);
    const Note trashed = doc(u"trashed"_s);
    const Note purged = doc(u"purged"_s);
    // The states are set with SQL to get exact values: NULL in deleted_at is a live note, 0 a
    // purged one, and a positive number a trashed one.
    SpaceTest::execute(u"UPDATE notes SET deleted_at = 100 WHERE id = ?"_s, {trashed.id});
    SpaceTest::execute(u"UPDATE notes SET deleted_at = 0, title = '' WHERE id = ?"_s, {purged.id});

    EXPECT_EQ(DbTest::wait(db().findByUuid(live.uuid))->title, u"live"_s);
    EXPECT_EQ(DbTest::wait(db().findByUuid(trashed.uuid))->deletedAt, 100);
    EXPECT_EQ(DbTest::wait(db().findByUuid(purged.uuid))->deletedAt, 0);
    EXPECT_FALSE(DbTest::wait(db().findByUuid(u"nope"_s)));
    // The purged note's deleted_at is 0, so a list that tested for a non-zero value instead of
    // NULL would wrongly include it.
    EXPECT_EQ(uuidsOf(DbTest::wait(db().list())), QStringList{live.uuid});
}

TEST_F(NoteOpsTest, LinkedLocalDocsAreLiveDocumentsWithASourcePathInStorageOrder)
{
    // One options object is reused and changed between the calls, so each note takes the values
    // set last: the mind map, for instance, is still created with the path and with Space p.
    CreateDocOptions linked;
    linked.sourcePath = u"/ws/b.md"_s;
    linked.projectUuid = u"p"_s;
    const Note first = DbTest::wait(db().createDoc(u"b"_s, linked));
    m_clock.advance(1);
    linked.projectUuid = u"q"_s;
    const Note second = DbTest::wait(db().createDoc(u"a"_s, linked));
    linked.projectUuid = u"p"_s;
    const Note trashed = DbTest::wait(db().createDoc(u"t"_s, linked));
    SpaceTest::execute(u"UPDATE notes SET deleted_at = 1 WHERE id = ?"_s, {trashed.id});
    linked.kind = NoteKind::Mindmap;
    DbTest::wait(db().createDoc(u"m"_s, linked));
    doc(u"unlinked"_s, u"p"_s);
    const Note emptyPath = doc(u"empty"_s, u"p"_s);
    // Written with SQL because createDoc stores a blank path as NULL. An empty string in the
    // column must be treated as no link as well.
    SpaceTest::execute(u"UPDATE notes SET source_path = '' WHERE id = ?"_s, {emptyPath.id});
    // Storage order, not creation order.
    SpaceTest::execute(u"UPDATE notes SET created_at = 1 WHERE id = ?"_s, {first.id});

    // The first note now has the oldest created_at, so the newest-first order of list() would give
    // second, then first. No Space given means documents from all Spaces; with p, the second note
    // drops out because it is in q.
    EXPECT_EQ(uuidsOf(DbTest::wait(db().linkedLocalDocs(std::nullopt))), (QStringList{first.uuid, second.uuid}));
    EXPECT_EQ(uuidsOf(DbTest::wait(db().linkedLocalDocs(u"p"_s))), QStringList{first.uuid});
}

} // namespace
