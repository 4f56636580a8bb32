// List and search over a generated library of a few hundred notes of every
// kind, with tags, pins, Spaces, trashed rows and purged tombstones mixed
// in. Expectations come from a small model over the stored columns: a note
// matches when the query occurs in its text, title, Markdown or one of its
// tag names, ASCII letters compared without case and every other character
// (%, _, quotes and backslashes included) only as itself.

#include "app/data/markdown/markdown_convert.h"
#include "tests/data/data_printers.h"
#include "tests/data/model_library.h"
#include "tests/data/notes_db_fixture.h"
#include "tests/data/space_test_support.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using SpaceTest::rows;

namespace {

// Used as the bound that the number of live notes has to stay below.
constexpr int noteCount = ModelLibrary::noteCount;

// One row of notes with its tags, holding the raw column values instead of the parsed ones in
// Note. The default values let a caller name just the fields that matches needs and leave the rest
// out.
struct StoredNote {
    QString uuid{};
    QString kind{};
    QString text{}, title{}, content{};
    QStringList tags{};
    bool pinned = false;
    qint64 createdAt = 0;
    bool live = true;
    QString projectUuid{};
};

// ASCII letters lowered, every other character kept: what LIKE compares.
QString asciiFolded(const QString &text)
{
    // Works on a copy. Adding 'a' - 'A', which is 32, turns 'A' (65) into 'a' (97). "NAÏVE"
    // becomes "naÏve", which still differs from "naïve".
    QString folded = text;
    for (QChar &c : folded) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return folded;
}

// Outer spaces of the query are ignored, and a query with nothing left matches every note. Each
// field is searched on its own, so a query cannot match across the end of the title and the start
// of the text.
bool matches(const StoredNote &note, const QString &query)
{
    const QString needle = asciiFolded(query.trimmed());
    if (needle.isEmpty())
        return true;
    for (const QString &field : {note.text, note.title, note.content}) {
        if (asciiFolded(field).contains(needle))
            return true;
    }
    return std::any_of(note.tags.cbegin(), note.tags.cend(),
                       [&](const QString &tag) { return asciiFolded(tag).contains(needle); });
}

// Compares two answers to the same question: expected() computes it in plain C++ from the stored
// rows, and listed() asks the store.
class NotesLibraryTest : public NotesDbFixture {
protected:
    void SetUp() override
    {
        // The base fixture has to be set up before the store can be opened, and the library is
        // built in the open store.
        NotesDbFixture::SetUp();
        openDb();
        const ModelLibrary library = ModelLibrary::build(m_clock);
        top = library.top;
        mid = library.mid;
        leaf = library.leaf;
        archived = library.archived;
        archivedChild = library.archivedChild;
        trashed = library.trashed;
        ghost = library.ghost;
        // A snapshot taken once per test. Tests that change rows afterwards compare with a fresh
        // list() instead, because expected() would still answer from the old rows.
        m_stored = readBack();
    }

    NotesDb &db() { return NotesDb::instance(); }

    QList<StoredNote> readBack()
    {
        // Tags are grouped by note id first, so each note below finds its names with one lookup. A
        // note without tags gets an empty list.
        QHash<qint64, QStringList> tags;
        for (const SqlRow &row : rows(u"SELECT note_id, name FROM note_tags"_s))
            tags[row[u"note_id"_s].toLongLong()] << row[u"name"_s].toString();
        QList<StoredNote> notes;
        for (const SqlRow &row : rows(u"SELECT * FROM notes"_s)) {
            StoredNote note;
            note.uuid = row[u"uuid"_s].toString();
            note.kind = row[u"kind"_s].toString();
            note.text = row[u"text"_s].toString();
            note.title = row[u"title"_s].toString();
            note.content = row[u"content"_s].toString();
            note.tags = tags.value(row[u"id"_s].toLongLong());
            note.pinned = row[u"pinned"_s].toInt() == 1;
            note.createdAt = row[u"created_at"_s].toLongLong();
            // Any deletion time makes a row dead for the model, whether it was trashed or purged.
            note.live = row[u"deleted_at"_s].isNull();
            // A missing Space reads as an empty string here, so NULL and '' look the same to the
            // model.
            note.projectUuid = row[u"project_uuid"_s].toString();
            notes << note;
        }
        return notes;
    }

    // The model's answer: live notes that match, documents of spaces only
    // when spaces is given, pinned first, newest first.
    QStringList expected(const QString &query, const std::optional<QSet<QString>> &spaces) const
    {
        QList<StoredNote> hits;
        for (const StoredNote &note : m_stored) {
            if (!note.live || !matches(note, query))
                continue;
            // Without spaces this filter is skipped and notes of every kind stay. With them, a
            // memo or mind map drops out even if it names one of the Spaces.
            if (spaces && (note.kind != u"doc" || !spaces->contains(note.projectUuid)))
                continue;
            hits << note;
        }
        // Creation time is the last key, and std::sort does not keep the order of equal elements.
        // The model's order is therefore only definite while notes with the same pin state have
        // different creation times.
        std::sort(hits.begin(), hits.end(), [](const StoredNote &a, const StoredNote &b) {
            if (a.pinned != b.pinned)
                return a.pinned;
            return a.createdAt > b.createdAt;
        });
        QStringList uuids;
        for (const StoredNote &note : hits)
            uuids << note.uuid;
        return uuids;
    }

    // Returns the uuids in the order the store gives them, so comparing with expected() checks the
    // order as well as the selection. No space means no filter by Space.
    QStringList listed(const QString &query, const std::optional<QString> &space)
    {
        NoteListOptions options;
        options.query = query;
        options.projectUuid = space;
        QStringList uuids;
        for (const Note &note : DbTest::wait(db().list(options)))
            uuids << note.uuid;
        return uuids;
    }

    // Uuids of the Spaces in the library: leaf lies below mid, which lies below top, and
    // archivedChild lies below archived.
    QString top, mid, leaf, archived, archivedChild, trashed, ghost;
    QList<StoredNote> m_stored;
};

TEST_F(NotesLibraryTest, SearchMatchesEveryCharacterLiterallyAndAsciiWithoutCase)
{
    // Covers the empty and the blank query, the LIKE wildcards % and _, quotes and backslashes,
    // upper and lower case, non-ASCII text, outer spaces and a query without hits.
    const QStringList queries = {
        QString(),
        u"   "_s,
        u"apple"_s,
        u"APPLE"_s,
        u"100%"_s,
        u"100"_s,
        u"%"_s,
        u"_"_s,
        u"snake_case"_s,
        u"a_b"_s,
        u"a%b"_s,
        u"50%_"_s,
        u"it's"_s,
        u"'"_s,
        u"\"hi\""_s,
        u"back\\slash"_s,
        u"\\"_s,
        u"标签"_s,
        u"work"_s,
        u"naïve"_s,
        u"NAÏVE"_s,
        u"  plain words "_s,
        u"no such words"_s,
    };
    for (const QString &query : queries) {
        SCOPED_TRACE(query.toStdString());
        EXPECT_EQ(listed(query, std::nullopt), expected(query, std::nullopt));
    }

    // The model is not vacuous: wildcards would have widened these.
    EXPECT_FALSE(expected(u"100%"_s, std::nullopt).isEmpty());
    // If % acted as a wildcard, "100%" would find the same notes as "100". A strictly smaller
    // result shows that the library holds notes that tell the two apart.
    EXPECT_LT(expected(u"100%"_s, std::nullopt).size(), expected(u"100"_s, std::nullopt).size());
    EXPECT_LT(expected(u"a_b"_s, std::nullopt).size(), expected(u"a"_s, std::nullopt).size());
    // Ï is not folded, so the upper-case spelling finds nothing.
    EXPECT_TRUE(expected(u"NAÏVE"_s, std::nullopt).isEmpty());
    EXPECT_EQ(listed(QString(), std::nullopt).size(), expected(u"  "_s, std::nullopt).size());
}

TEST_F(NotesLibraryTest, ListingBySpaceTakesDocumentsOfTheSpaceAndItsLiveDescendants)
{
    struct Case {
        const char *name;
        QString space;
        QSet<QString> spaces;
    };
    // The set lists the Spaces whose documents are expected. Trashed and ghost stand for
    // themselves alone, and the check at the end of the loop needs documents in both, so some
    // documents name a Space that has no live row.
    const std::vector<Case> cases = {
        {"a top-level Space with two levels below", top, {top, mid, leaf}},
        {"a middle Space", mid, {mid, leaf}},
        {"a leaf", leaf, {leaf}},
        {"an archived Space keeps its child", archived, {archived, archivedChild}},
        {"a Space in the trash lists its own documents only", trashed, {trashed}},
        {"a Space that never existed", ghost, {ghost}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &query : {QString(), u"apple"_s, u"100%"_s, u"work"_s}) {
            SCOPED_TRACE(query.toStdString());
            const QStringList want = expected(query, c.spaces);
            EXPECT_EQ(listed(query, c.space), want);
        }
        // Makes sure each case has documents to list; otherwise two empty lists would agree and
        // prove nothing. The narrower queries may still come back empty.
        EXPECT_FALSE(expected(QString(), c.spaces).isEmpty());
    }
}

TEST_F(NotesLibraryTest, ALimitKeepsTheFirstNotesOfTheList)
{
    for (const QString &query : {QString(), u"apple"_s}) {
        for (const std::optional<QString> &space : {std::optional<QString>(), std::optional<QString>(top)}) {
            SCOPED_TRACE(query.toStdString() + (space ? " in a Space" : ""));
            const QStringList all = listed(query, space);
            // With more than three notes, the limit of 3 really cuts the list.
            ASSERT_GT(all.size(), 3);
            // A limit of 0 gives an empty list and does not mean "no limit". A limit five above
            // the size gives the whole list.
            for (const int limit : {0, 3, int(all.size()), int(all.size()) + 5}) {
                NoteListOptions options;
                options.query = query;
                options.projectUuid = space;
                options.limit = limit;
                QStringList uuids;
                for (const Note &note : DbTest::wait(db().list(options)))
                    uuids << note.uuid;
                // first() must not be asked for more elements than there are, hence the smaller of
                // the two numbers.
                EXPECT_EQ(uuids, all.first(std::min<qsizetype>(limit, all.size())));
            }
        }
    }
}

// The store's counts have to follow the same reading of odd rows as list(), so the model is
// tallied from the listed notes and not from the raw columns.
TEST_F(NotesLibraryTest, CountsAgreeWithTheNotesAsRead)
{
    // Rows written by other programs: a kind this program does not know, and
    // a document whose Space is an empty text rather than none.
    SpaceTest::execute(u"UPDATE notes SET kind = 'sketch' WHERE id = (SELECT MIN(id) FROM notes "
                       "WHERE deleted_at IS NULL AND kind = 'memo')"_s);
    SpaceTest::execute(u"UPDATE notes SET project_uuid = '' WHERE id = (SELECT MIN(id) FROM notes "
                       "WHERE deleted_at IS NULL AND kind = 'doc' AND project_uuid IS NOT NULL)"_s);

    LiveNoteCounts model;
    for (const Note &note : DbTest::wait(db().list())) {
        ++model.all;
        // A comparison adds 1 when true and 0 when false. The four numbers are independent
        // tallies: a document inside a Space counts in all but in none of the other three.
        model.memos += note.kind == NoteKind::Memo;
        model.mindMaps += note.kind == NoteKind::Mindmap;
        model.standaloneDocs += note.kind == NoteKind::Doc && note.projectUuid.isEmpty();
    }
    const LiveNoteCounts counts = DbTest::wait(db().liveNoteCounts());
    EXPECT_EQ(counts.all, model.all);
    EXPECT_EQ(counts.memos, model.memos);
    EXPECT_EQ(counts.standaloneDocs, model.standaloneDocs);
    EXPECT_EQ(counts.mindMaps, model.mindMaps);
    // Without a document outside the Spaces, the comparison of standaloneDocs would be between two
    // zeros.
    EXPECT_GT(model.standaloneDocs, 0);
    EXPECT_LT(model.all, noteCount); // the trashed and purged rows are left out
}

TEST_F(NotesLibraryTest, ListedNotesCarryTheirTagsAndDocuments)
{
    const QList<Note> notes = DbTest::wait(db().list());
    ASSERT_FALSE(notes.isEmpty());
    QHash<QString, StoredNote> byUuid;
    for (const StoredNote &note : m_stored)
        byUuid.insert(note.uuid, note);
    for (const Note &note : notes) {
        // The tag rows were read without an ORDER BY, so they are sorted here to match the sorted
        // order that list() is expected to give.
        QStringList tags = byUuid[note.uuid].tags;
        tags.sort();
        EXPECT_EQ(note.tags, tags) << note.uuid.toStdString();
        EXPECT_EQ(note.title, byUuid[note.uuid].title);
        // For documents and mind maps, doc has to be what their Markdown converts to. Memos are
        // left out of this check.
        if (note.kind != NoteKind::Memo) {
            EXPECT_EQ(note.doc, markdownToDoc(note.content)) << note.uuid.toStdString();
        }
    }
}

// One unfiltered list serves as the reference. For each set of options, the matching notes are
// picked from it in C++, and the count, the slices and the lookup by uuid must all agree with that
// selection.
TEST_F(NotesLibraryTest, SlicesCountsAndLookupsAgreeWithTheWholeList)
{
    // A kind this program does not know lists as a memo; an empty Space as none.
    SpaceTest::execute(u"UPDATE notes SET kind = 'sketch' WHERE id = (SELECT MIN(id) FROM notes "
                       "WHERE deleted_at IS NULL AND kind = 'memo')"_s);
    SpaceTest::execute(u"UPDATE notes SET project_uuid = '' WHERE id = (SELECT MIN(id) FROM notes "
                       "WHERE deleted_at IS NULL AND kind = 'doc' AND project_uuid IS NOT NULL)"_s);
    // Two notes created in the same millisecond still keep one order.
    SpaceTest::execute(u"UPDATE notes SET created_at = 10100 WHERE created_at = 10101"_s);
    // Read after the rows were changed, so it includes the odd kind, the empty Space and the
    // shared creation time, with the order the store chose for them.
    const QList<Note> all = DbTest::wait(db().list());
    // Looks for an unpinned document in leaf, which is then made the main document of mid. It
    // comes from a Space below and has no pin to lift it, so reaching the top must be due to
    // mainDocFirst.
    const QString mainDoc = [&] {
        for (const Note &note : all) {
            if (note.kind == NoteKind::Doc && note.projectUuid == leaf && !note.pinned)
                return note.uuid;
        }
        return QString();
    }();
    ASSERT_FALSE(mainDoc.isEmpty());
    ProjectUpdate main;
    main.mainDocUuid = mainDoc;
    DbTest::wait(db().updateProject(mid, main));

    struct Case {
        const char *name;
        NoteListOptions options;
        // Keeps a note of the whole unfiltered list.
        std::function<bool(const Note &)> keeps;
    };
    auto ofKind = [](NoteKind kind) {
        NoteListOptions options;
        options.kind = kind;
        return options;
    };
    NoteListOptions standalone = ofKind(NoteKind::Doc);
    standalone.withoutSpace = true;
    NoteListOptions searchedMindMaps = ofKind(NoteKind::Mindmap);
    searchedMindMaps.query = u"apple"_s;
    // Sets no kind, since listing by Space already takes documents only; the matching predicate
    // below therefore checks for Doc itself.
    NoteListOptions inSpace;
    inSpace.projectUuid = mid;
    inSpace.mainDocFirst = true;
    const QSet<QString> midSpaces = {mid, leaf};
    const std::vector<Case> cases = {
        {"every note", {}, [](const Note &) { return true; }},
        {"memos", ofKind(NoteKind::Memo), [](const Note &n) { return n.kind == NoteKind::Memo; }},
        {"documents", ofKind(NoteKind::Doc), [](const Note &n) { return n.kind == NoteKind::Doc; }},
        {"documents without a Space", standalone,
         [](const Note &n) { return n.kind == NoteKind::Doc && n.projectUuid.isEmpty(); }},
        {"mind maps matching a query", searchedMindMaps,
         [](const Note &n) {
             // Puts the listed note's fields into the model's type, so the search rule is the same
             // one the other tests use.
             return n.kind == NoteKind::Mindmap &&
                    matches({.text = n.text, .title = n.title, .content = n.content, .tags = n.tags}, u"apple"_s);
         }},
        {"a Space with its main document first", inSpace,
         [&](const Note &n) { return n.kind == NoteKind::Doc && midSpaces.contains(n.projectUuid); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<Note> want;
        for (const Note &note : all) {
            if (c.keeps(note))
                want.append(note);
        }
        // Moves the main document to the front and keeps the others in order: a, b, main, c
        // becomes main, a, b, c.
        if (c.options.mainDocFirst) {
            const auto main = std::find_if(want.begin(), want.end(), [&](const Note &n) { return n.uuid == mainDoc; });
            ASSERT_NE(main, want.end());
            want.move(main - want.begin(), 0);
        }
        // More than five notes guarantee that the offset of 3 below leaves something to read and
        // that want.last() exists.
        ASSERT_GT(want.size(), 5);
        QStringList wantUuids;
        for (const Note &note : want)
            wantUuids << note.uuid;
        EXPECT_EQ(DbTest::wait(db().countListed(c.options)), want.size());

        for (const int slice : {1, 7, 50}) {
            QStringList read;
            // Runs one slice past the end, which must come back empty. For 20 notes in slices of
            // 7, the offsets are 0, 7, 14 and 21.
            for (int offset = 0; offset < want.size() + slice; offset += slice) {
                NoteListOptions options = c.options;
                options.offset = offset;
                options.limit = slice;
                for (const Note &note : DbTest::wait(db().list(options)))
                    read << note.uuid;
            }
            // A note that is skipped or repeated at a slice boundary shows up here. With slices of
            // 1, even the two notes sharing a creation time must keep the same order from one read
            // to the next.
            EXPECT_EQ(read, wantUuids) << "in slices of " << slice;
        }
        NoteListOptions tail = c.options;
        tail.offset = 3;
        EXPECT_EQ(DbTest::wait(db().list(tail)).size(), want.size() - 3) << "an offset without a limit";

        const std::optional<Note> found = DbTest::wait(db().findListed(c.options, want.last().uuid));
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->title, want.last().title);
        EXPECT_EQ(found->tags, want.last().tags);
        // Takes a live note that the options leave out: the lookup must not find it although it
        // exists. The "every note" case has no such note, so the check is skipped there.
        const auto outside = std::find_if(all.begin(), all.end(), [&](const Note &n) { return !c.keeps(n); });
        if (outside != all.end()) {
            EXPECT_FALSE(DbTest::wait(db().findListed(c.options, outside->uuid)).has_value());
        }
    }
    EXPECT_FALSE(DbTest::wait(db().findListed({}, u"no-such-note"_s)).has_value());
}

} // namespace
