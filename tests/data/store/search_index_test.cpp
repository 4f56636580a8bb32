// The search index only narrows a search: with it, a search finds exactly the
// notes that comparing every note finds (ASCII letters without case, every
// other character only as itself), whatever wrote the notes and whether the
// index was there from the start or filled later.

#include "app/data/mirror/note_save_over.h"
#include "app/data/store/search_index.h"
#include "app/data/sync/sync_batch.h"
#include "tests/data/notes_db_fixture.h"

#include <QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Texts with what searches trip over: scripts without spaces, letters of
// every case, wildcards, quotes and words of the index's query language.
const QStringList memoTexts = {
    u"中文搜索测试，数据很多"_s,
    u"数据库与算法 #标签一"_s,
    u"Zephyr winds over the orchard"_s,
    u"ZEPHYR in capitals, zephyr in small letters"_s,
    u"a naïve café, NAÏVE in capitals"_s,
    u"100% sure, not 100 percent"_s,
    u"snake_case and a_b and aXb"_s,
    u"it's a \"quoted\" word"_s,
    u"back\\slash and 50%_ of it"_s,
    u"AND NEAR OR NOT are plain words here"_s,
    u"stars * and a* and \"*\" and (brackets) and title:colons ^caret"_s,
    u"emoji 😀 smile 😀ab"_s,
    u"Kelvin sign \u212A and plain k"_s,
    u"ab"_s,
    u"a"_s,
};

const QStringList documents = {
    u"# Orchard plan\n\nRows of **apple** trees, 中文 notes.\n\n- zephyr\n- 100%\n"_s,
    u"# Snake_Case\n\nA document about `a_b` and \"quotes\" #work\n"_s,
};

const QStringList queries = {
    u"中"_s,
    u"中文"_s,
    u"中文搜索"_s,
    u"数据"_s,
    u"标签一"_s,
    u"zephyr"_s,
    u"ZePhYr"_s,
    u"orchard plan"_s,
    u"naïve"_s,
    u"NAÏVE"_s,
    u"café"_s,
    u"%"_s,
    u"_"_s,
    u"100%"_s,
    u"50%_"_s,
    u"a_b"_s,
    u"a%b"_s,
    u"snake_case"_s,
    u"'"_s,
    u"it's"_s,
    u"\""_s,
    u"\"quoted\""_s,
    u"back\\slash"_s,
    u"\\"_s,
    u"AND"_s,
    u"NEAR"_s,
    u"OR NOT"_s,
    u"\"*\""_s,
    u"a*"_s,
    u"(brackets)"_s,
    u"title:colons"_s,
    u"^caret"_s,
    u"*"_s,
    u"a"_s,
    u"ab"_s,
    u"abc"_s,
    u"😀"_s,
    u"😀a"_s,
    u"😀ab"_s,
    u"\u212A"_s,
    u"k"_s,
    u"work"_s,
    u"no such words"_s,
    u"  zephyr  "_s,
};

// What the store compared before the index: every live note's text, title,
// Markdown and tags, in the list's order.
QStringList scanned(const QString &path, const QString &query)
{
    QString pattern = u"%"_s;
    for (const QChar c : query.trimmed()) {
        if (c == u'\\' || c == u'%' || c == u'_')
            pattern += u'\\';
        pattern += c;
    }
    pattern += u'%';
    QStringList uuids;
    const SqlRows rows = DbTest::readFile(
        path,
        u"SELECT uuid FROM notes WHERE deleted_at IS NULL AND (text LIKE ?1 ESCAPE '\\' OR title LIKE ?1 ESCAPE '\\' "
        "OR content LIKE ?1 ESCAPE '\\' OR id IN (SELECT note_id FROM note_tags WHERE name LIKE ?1 ESCAPE '\\')) "
        "ORDER BY pinned DESC, created_at DESC, id"_s,
        {pattern});
    for (const SqlRow &row : rows)
        uuids << row[u"uuid"_s].toString();
    return uuids;
}

// The notes whose index entries hold the phrase, by id.
QList<qint64> indexed(SqliteConnection &db, const QString &text)
{
    QList<qint64> ids;
    for (const SqlRow &row : db.rawQuery(u"SELECT rowid AS id FROM notes_fts WHERE notes_fts MATCH ? ORDER BY rowid"_s,
                                         {*SearchIndex::matchPhrase(text)}))
        ids << row[u"id"_s].toLongLong();
    return ids;
}

// The notes, trashed ones included, whose text, title or Markdown holds
// text (lower-case ASCII here), by id: what the index must name for it.
QList<qint64> containing(SqliteConnection &db, const QString &text)
{
    QList<qint64> ids;
    for (const SqlRow &row : db.rawQuery(u"SELECT id FROM notes WHERE instr(lower(text), ?1) > 0 OR "
                                         "instr(lower(title), ?1) > 0 OR instr(lower(content), ?1) > 0 ORDER BY id"_s,
                                         {text}))
        ids << row[u"id"_s].toLongLong();
    return ids;
}

// The index agrees with the notes table, entry for entry (FTS5's own check
// reads every note and compares).
void expectConsistent(SqliteConnection &db)
{
    EXPECT_NO_THROW(db.execute(u"INSERT INTO notes_fts(notes_fts, rank) VALUES ('integrity-check', 1)"_s));
}

class SearchIndexTest : public NotesDbFixture {
protected:
    NotesDb &db() { return NotesDb::instance(); }

    void writeLibrary()
    {
        for (const QString &text : memoTexts)
            DbTest::wait(db().insert(text));
        for (const QString &markdown : documents)
            DbTest::wait(db().createDoc(markdown));
        // The agents' script files tags of its own, and trashes notes.
        onOpenFile({u"INSERT INTO note_tags(note_id, name) VALUES ((SELECT MIN(id) FROM notes), 'Orchard_Tag')"_s,
                    u"UPDATE notes SET deleted_at = 5 WHERE text LIKE 'ab'"_s});
    }

    // Statements through a connection of the test's own while the store
    // keeps the file open, as another program writes it.
    void onOpenFile(const QStringList &statements)
    {
        SqliteConnection other;
        other.openFile(dbPath());
        for (const QString &sql : statements)
            other.execute(sql);
    }

    // The list as the note list reads it: whole, or a page of it.
    QStringList listed(const QString &query, std::optional<int> limit = std::nullopt, int offset = 0)
    {
        NoteListOptions options;
        options.query = query;
        options.limit = limit;
        options.offset = offset;
        QStringList uuids;
        for (const Note &note : DbTest::wait(db().list(options)))
            uuids << note.uuid;
        return uuids;
    }

    // Puts the notes still waiting for the index in, as the store's next
    // fill does.
    void waitIndexed()
    {
        SqliteConnection file;
        file.openFile(dbPath());
        while (!SearchIndex::addNextNotes(file, SearchIndex::sliceNotes)) {
        }
    }

    void expectSameAsScanning(const QStringList &searches)
    {
        for (const QString &query : searches) {
            SCOPED_TRACE(query.toStdString());
            EXPECT_EQ(listed(query), scanned(dbPath(), query));
            NoteListOptions options;
            options.query = query;
            EXPECT_EQ(DbTest::wait(db().countListed(options)), scanned(dbPath(), query).size());
            // Pages read as the note list reads them: full ones, the last
            // one, and beyond the end.
            const QStringList all = scanned(dbPath(), query);
            for (const auto &[limit, offset] : {std::pair{1, 0}, {2, 0}, {2, 1}, {3, 2}, {60, 0}, {2, 40}})
                EXPECT_EQ(listed(query, limit, offset), all.mid(offset, limit)) << limit << " from " << offset;
        }
    }
};

TEST_F(SearchIndexTest, MatchPhrasesQuoteTheTextAndSkipWhatTheIndexCannotNarrow)
{
    struct Case {
        QString text;
        std::optional<QString> phrase;
    };
    const std::vector<Case> cases = {
        {u"abc"_s, u"\"abc\""_s},
        {u"say \"hi\" AND NEAR*"_s, u"\"say \"\"hi\"\" AND NEAR*\""_s},
        {u"中文字"_s, u"\"中文字\""_s},
        {u"ab"_s, std::nullopt},
        {u"中文"_s, std::nullopt},
        {u"😀a"_s, std::nullopt}, // three code units, two characters
        {u"😀ab"_s, u"\"😀ab\""_s},
        {u"a"_s + QChar(0) + u"bc"_s, std::nullopt},
        {u"ab"_s + QChar(0xD800) + u"c"_s, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(SearchIndex::matchPhrase(c.text), c.phrase);
    }
}

TEST_F(SearchIndexTest, IndexedSearchFindsWhatComparingEveryNoteFinds)
{
    openDb();
    ASSERT_TRUE(db().isSearchIndexed()) << "a new library is indexed from its first note";
    writeLibrary();
    expectSameAsScanning(queries);
    waitIndexed();
    expectSameAsScanning(queries);

    // Not vacuous: the index holds the notes and narrows the search.
    SqliteConnection file;
    file.openFile(dbPath());
    expectConsistent(file);
    EXPECT_EQ(indexed(file, u"zephyr"_s), containing(file, u"zephyr"_s));
    EXPECT_EQ(indexed(file, u"zephyr"_s).size(), 3);
    EXPECT_FALSE(scanned(dbPath(), u"orchard_tag"_s).isEmpty()) << "a tag the index does not hold";
    EXPECT_EQ(listed(u"orchard_tag"_s), scanned(dbPath(), u"orchard_tag"_s));
    EXPECT_EQ(scanned(dbPath(), u"NAÏVE"_s).size(), 1) << "non-ASCII letters keep their case";
}

TEST_F(SearchIndexTest, TagsAreFoundAmongManyTagNames)
{
    openDb();
    writeLibrary();
    // More names than a search walks one by one (it compares the tags past
    // them each): queries found among the first names, past them, in both.
    QStringList statements;
    for (int i = 0; i < 700; ++i) {
        const QString name = u"name%1"_s.arg(i, 3, 10, QChar(u'0'));
        statements << u"INSERT INTO note_tags(note_id, name) SELECT id, '%1' FROM notes ORDER BY id LIMIT 1 OFFSET %2"_s
                          .arg(name, QString::number(i % 7));
    }
    onOpenFile(statements);
    const QStringList searches = {u"name0"_s,       u"NAME69"_s, u"name"_s, u"me1"_s,
                                  u"orchard_tag"_s, u"标签"_s,   u"work"_s, u"e%"_s};
    expectSameAsScanning(searches);
    waitIndexed();
    expectSameAsScanning(searches);
}

TEST_F(SearchIndexTest, NotesWrittenOneAtATimeGoInASliceAtATime)
{
    openDb();
    for (int i = 0; i <= SearchIndex::sliceNotes; ++i)
        DbTest::wait(db().insert(u"quokka number %1"_s.arg(i)));
    SqliteConnection file;
    file.openFile(dbPath());
    EXPECT_EQ(indexed(file, u"quokka"_s).size(), SearchIndex::sliceNotes) << "one slice in, the last note waits";
    expectConsistent(file);
    expectSameAsScanning({u"quokka"_s, u"number 200"_s, u"q"_s, u"00"_s});
}

TEST_F(SearchIndexTest, NotesTooLargeForTheIndexAreComparedDirectly)
{
    openDb();
    writeLibrary();
    const Note note = DbTest::wait(db().createDoc(u"# Small\n\nwombat"_s));
    waitIndexed();
    SqliteConnection file;
    file.openFile(dbPath());
    ASSERT_EQ(indexed(file, u"wombat"_s), QList<qint64>{note.id});

    // Grown past what the index takes (300 KB of text and as much Markdown).
    DbTest::wait(db().saveMarkdown(note.id, u"# Large\n\n"_s + u"numbat burrow "_s.repeated(22000)));
    // The agents' script writes one as large.
    onOpenFile({u"INSERT INTO notes(uuid, text, title, created_at, updated_at) "
                "VALUES ('raw-large', hex(randomblob(200000)) || ' dingo', 'Dingo', 9, 9)"_s});
    EXPECT_TRUE(indexed(file, u"numbat"_s).isEmpty());
    EXPECT_TRUE(indexed(file, u"wombat"_s).isEmpty()) << "the old text left the index";
    expectConsistent(file);
    expectSameAsScanning({u"numbat"_s, u"NUMBAT BURROW"_s, u"wombat"_s, u"dingo"_s, u"n"_s, u"nu"_s, u"zephyr"_s});
    EXPECT_EQ(listed(u"numbat"_s), QStringList{note.uuid});
    EXPECT_EQ(listed(u"dingo"_s), QStringList{u"raw-large"_s});

    // Small again: back in the index.
    DbTest::wait(db().saveMarkdown(note.id, u"# Small again\n\nnumbat"_s));
    EXPECT_EQ(indexed(file, u"numbat"_s), QList<qint64>{note.id});
    expectConsistent(file);
    expectSameAsScanning({u"numbat"_s, u"burrow"_s, u"small again"_s, u"dingo"_s});
}

TEST_F(SearchIndexTest, ATenMegabyteDocumentIsSavedFoundAndReadBack)
{
    openDb();
    writeLibrary();
    waitIndexed();
    QString markdown = u"# A long document\n\n"_s;
    for (int i = 0; markdown.size() < 10'000'000; ++i)
        markdown += u"Paragraph %1 of a long **document**: kalomi vopel, 中文 words.\n\n"_s.arg(i);
    const Note big = DbTest::wait(db().createDoc(markdown + u"quokkafirst\n"_s));
    const QString edited = markdown + u"quokkasecond\n"_s;
    // Saved as the document editor saves it.
    const SavedOver saved =
        DbTest::wait(saveNoteOver(db(), big.id, big.content, NoteEdit{.kind = NoteKind::Doc, .markdown = edited}));
    EXPECT_FALSE(saved.copy.has_value());
    EXPECT_EQ(listed(u"quokkasecond"_s), QStringList{big.uuid});
    expectSameAsScanning({u"quokkasecond"_s, u"quokkafirst"_s, u"zephyr"_s, u"q"_s, u"中文"_s});

    reopenDb();
    const std::optional<Note> read = DbTest::wait(db().findByUuid(big.uuid));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->content, edited);
    EXPECT_EQ(listed(u"quokkasecond"_s), QStringList{big.uuid});
    SqliteConnection file;
    file.openFile(dbPath());
    expectConsistent(file);
}

TEST_F(SearchIndexTest, NotesWrittenByAnotherProgramAreFoundAsTheyNowRead)
{
    openDb();
    writeLibrary();
    onOpenFile({
        u"INSERT INTO notes(uuid, text, title, content, created_at, updated_at) "
        "VALUES ('raw-1', 'written by the script: quokka', 'Quokka title', NULL, 7, 7)"_s,
        u"INSERT INTO notes(uuid, kind, text, title, content, created_at, updated_at) "
        "VALUES ('raw-2', 'doc', 'plain', '', '# Wombat\n\nburrow', 8, 8)"_s,
        u"UPDATE notes SET text = 'now about a numbat' WHERE text LIKE 'Zephyr winds%'"_s,
        u"DELETE FROM notes WHERE text LIKE 'ZEPHYR in capitals%'"_s,
        u"UPDATE notes SET id = 9000 WHERE uuid = 'raw-1'"_s,
    });
    expectSameAsScanning({u"quokka"_s, u"QUOKKA TITLE"_s, u"wombat"_s, u"burrow"_s, u"numbat"_s, u"zephyr"_s,
                          u"Zephyr winds"_s, u"capitals"_s});
    EXPECT_EQ(listed(u"quokka"_s).size(), 1);
    EXPECT_EQ(listed(u"zephyr"_s).size(), 2) << "one memo deleted; one rewritten, by its title; the document";
    SqliteConnection file;
    file.openFile(dbPath());
    expectConsistent(file);
}

TEST_F(SearchIndexTest, SlicesAndWritesBetweenThemLeaveEveryNoteIndexedOnce)
{
    SqliteConnection file;
    {
        openDb();
        writeLibrary();
        NotesDb::resetInstanceForTesting();
    }
    file.openFile(dbPath());
    // An index that lost a trigger: writes may have passed it unseen.
    file.execute(u"DROP TRIGGER notes_fts_upd"_s);
    const qint64 first = file.rawQuery(u"SELECT MIN(id) AS id FROM notes"_s).first()[u"id"_s].toLongLong();

    EXPECT_FALSE(SearchIndex::ensure(file));
    EXPECT_FALSE(SearchIndex::addNextNotes(file, 4));
    // Around the mark (first + 3): rows already in and rows still to come
    // change, leave and arrive.
    for (const QString &sql : {
             u"UPDATE notes SET text = 'slice quokka one' WHERE id = %1"_s.arg(first + 1),
             u"UPDATE notes SET text = 'slice quokka two' WHERE id = %1"_s.arg(first + 8),
             u"DELETE FROM notes WHERE id = %1"_s.arg(first + 2),
             u"DELETE FROM notes WHERE id = %1"_s.arg(first + 9),
             u"UPDATE notes SET id = %1 WHERE id = %2"_s.arg(first + 2).arg(first + 10),
             u"INSERT INTO notes(uuid, text, created_at, updated_at) VALUES ('late', 'slice quokka late', 9, 9)"_s,
             u"INSERT INTO notes(id, uuid, text, created_at, updated_at) "
             "VALUES (%1, 'below', 'slice quokka below', 9, 9)"_s.arg(first + 9),
         })
        file.execute(sql);
    while (!SearchIndex::addNextNotes(file, 4)) {
    }
    expectConsistent(file);
    EXPECT_TRUE(SearchIndex::ensure(file)) << "a whole index stays whole at the next open";
    EXPECT_EQ(containing(file, u"slice quokka"_s).size(), 4);
    for (const QString &text : {u"slice quokka"_s, u"zephyr"_s, u"100%"_s, u"a_b"_s}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(indexed(file, text), containing(file, text));
    }
}

TEST_F(SearchIndexTest, AnOldLibraryOpensAtOnceAndIsIndexedInTheBackground)
{
    openDb();
    writeLibrary();
    NotesDb::resetInstanceForTesting();
    // As a file from before the index: no table, no triggers, no mark.
    onFile({u"DROP TRIGGER notes_fts_ins"_s, u"DROP TRIGGER notes_fts_upd"_s, u"DROP TRIGGER notes_fts_del"_s,
            u"DROP TABLE notes_fts"_s, u"DROP TABLE search_index_mark"_s});

    openDb();
    EXPECT_FALSE(db().isSearchIndexed());
    expectSameAsScanning({u"zephyr"_s, u"中文搜索"_s, u"100%"_s});
    DbTest::wait(db().insert(u"written while the index fills: zephyr"_s));

    m_clock.advance(NotesDb::searchIndexStartMs);
    EXPECT_TRUE(QTest::qWaitFor([&] { return db().isSearchIndexed(); }, 30000));
    expectSameAsScanning(queries);
    EXPECT_EQ(listed(u"zephyr"_s).size(), 4);
    SqliteConnection file;
    file.openFile(dbPath());
    expectConsistent(file);
    EXPECT_EQ(indexed(file, u"zephyr"_s), containing(file, u"zephyr"_s));

    NotesDb::resetInstanceForTesting();
    openDb();
    EXPECT_TRUE(db().isSearchIndexed()) << "filled once";
}

TEST_F(SearchIndexTest, NotesReceivedInABatchAreFoundAtOnceAndIndexedInTheBackground)
{
    openDb();
    writeLibrary();
    QList<SyncBatch::RowWrite> writes;
    for (int i = 0; i < 5; ++i) {
        const QVariantMap row = {{u"uuid"_s, u"peer-%1"_s.arg(i)},
                                 {u"kind"_s, u"memo"_s},
                                 {u"text"_s, u"from a peer: zephyr %1"_s.arg(i)},
                                 {u"title"_s, u"Peer note %1"_s.arg(i)},
                                 {u"hlc"_s, db().issueSyncHlc()}};
        writes.append({row, std::nullopt, std::nullopt});
    }
    DbTest::wait(SyncBatch::write(db(), {{u"notes"_s, writes}}));

    SqliteConnection file;
    file.openFile(dbPath());
    EXPECT_TRUE(indexed(file, u"a peer"_s).isEmpty()) << "left to the background";
    EXPECT_EQ(listed(u"a peer"_s).size(), 5);
    expectSameAsScanning({u"zephyr"_s, u"a peer"_s, u"peer note"_s, u"100%"_s});
    DbTest::wait(db().insert(u"typed meanwhile: zephyr"_s));

    m_clock.advance(NotesDb::searchIndexStartMs);
    EXPECT_TRUE(QTest::qWaitFor([&] { return indexed(file, u"a peer"_s).size() == 5; }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return SearchIndex::ensure(file); }, 30000)) << "whole again";
    expectConsistent(file);
    EXPECT_EQ(indexed(file, u"zephyr"_s), containing(file, u"zephyr"_s));
    expectSameAsScanning(queries);
}

TEST_F(SearchIndexTest, RebuildingALargeIndexNeedsNoScratchSpaceOfItsSize)
{
    openDb();
    NotesDb::resetInstanceForTesting();
    SqliteConnection file;
    file.openFile(dbPath());
    file.execute(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                 "INSERT INTO notes(uuid, text, created_at, updated_at) "
                 "SELECT 'bulk-' || i, hex(randomblob(1000)), i, i FROM n"_s);
    const qint64 indexBytes =
        file.rawQuery(u"SELECT SUM(length(block)) AS n FROM notes_fts_data"_s).first()[u"n"_s].toLongLong();
    ASSERT_GT(indexBytes, 8'000'000);
    file.execute(u"DROP TRIGGER notes_fts_upd"_s);
    // Scratch files in memory, where what they take can be measured.
    file.execute(u"PRAGMA temp_store = MEMORY"_s);
    sqlite3_int64 before = 0;
    sqlite3_int64 highest = 0;
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &before, &highest, 1);

    EXPECT_FALSE(SearchIndex::ensure(file));
    sqlite3_int64 after = 0;
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &after, &highest, 0);
    EXPECT_LT(highest - before, indexBytes / 2);
    EXPECT_TRUE(file.rawQuery(u"SELECT rowid FROM notes_fts WHERE notes_fts MATCH 'ABC'"_s).isEmpty());
    while (!SearchIndex::addNextNotes(file, 1000)) {
    }
    expectConsistent(file);
}

} // namespace
