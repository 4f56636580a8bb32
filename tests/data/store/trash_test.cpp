/*
 * Follows notes and spaces through the trash: deletion, restoring, expiry, and the purge that
 * leaves an emptied row behind and removes media files nobody else uses. The tests run the store's
 * coroutines to their end with wait, move the fixture's clock by hand, and then read the raw table
 * rows and the files on disk. The deleted_at column carries the state: null for a live row, the
 * time of deletion for a trashed one, and 0 when read from a purged one. Most changes are also
 * checked by their stamps, the row's rev and the store's revision.
 */
#include "app/data/notes/image_store.h"
#include "app/data/sync/sync_rows.h"
#include "app/data/store/trash_store.h"
#include "tests/data/data_printers.h"
#include "tests/data/open_store_fixture.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using DbTest::wait;

namespace {

// 24 * 60 * 60 * 1000 milliseconds.
constexpr qint64 dayMs = 86'400'000;

// The helpers are public because the case tables call them through a TrashTest reference from
// inside a test's own class, where protected members of the base could not be reached that way.
class TrashTest : public OpenStoreFixture {
public:
    void SetUp() override
    {
        // The images folder is remembered per process: resolve it in this
        // test's folder.
        ImageStore::resetForTesting();
        OpenStoreFixture::SetUp();
    }

    // The remembered folder is forgotten after the store has closed, so the next test in this
    // process does not inherit a path that belonged to this one.
    void TearDown() override
    {
        OpenStoreFixture::TearDown();
        ImageStore::resetForTesting();
    }

    QString imagePath(const QString &name) const { return QDir(root()).filePath(u"images/"_s + name); }
    QString audioPath(const QString &name) const { return QDir(root()).filePath(u"audio/"_s + name); }

    // Creates the parent folders too. A failed ASSERT leaves this helper but not the calling test,
    // which goes on without the file.
    static void touch(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    // The text becomes the first block and the media blocks follow it. Words with a # in the text
    // end up as tags.
    Note memo(const QString &text, QList<DocBlock> media = {})
    {
        QList<DocBlock> blocks{DocBlock{.text = text}};
        blocks.append(media);
        return wait(db().insert(text, NoteDoc(blocks)));
    }

    Note doc(const QString &markdown) { return wait(db().createDoc(markdown)); }

    static DocBlock image(const QString &name) { return DocBlock{.kind = BlockKind::Image, .image = name}; }
    static DocBlock audio(const QString &name) { return DocBlock{.kind = BlockKind::Audio, .audio = name}; }

    // Trashing can be undone and purging cannot. Purging does not need the note to be in the trash
    // first; several tests purge a live one directly.
    void trash(const Note &note) { wait(TrashStore::deleteNote(db(), note)); }
    void purge(const Note &note) { wait(TrashStore::purgeNote(db(), note.id)); }

    // Gives an empty row when no note has this id, since value(0) does not fail on an empty list.
    SqlRow stored(qint64 id) { return rows(u"SELECT * FROM notes WHERE id = ?"_s, {id}).value(0); }
    SqlRow storedSpace(const QString &uuid)
    {
        return rows(u"SELECT * FROM projects WHERE uuid = ?"_s, {uuid}).value(0);
    }

    // Sorted by name, so the result can be compared with a fixed list whatever order the tags were
    // stored in.
    QStringList tagsOf(qint64 id)
    {
        QStringList names;
        for (const SqlRow &row : rows(u"SELECT name FROM note_tags WHERE note_id = ? ORDER BY name"_s, {id}))
            names << row[u"name"_s].toString();
        return names;
    }
};

TEST_F(TrashTest, ANoteTrashedThirtyOneDaysAgoBecomesASynchronisingTombstoneAtOpen)
{
    // The note gets a space, a tag, a pin, a picture, a recording and a sync mark, so that the
    // purge has something to clear or keep in each of the columns checked below.
    const Project space = wait(db().createProject(u"Space"_s, QString()));
    const Note note = wait(
        db().insert(u"Plan #work"_s,
                    NoteDoc({DocBlock{.text = u"Plan #work"_s}, image(u"a.png"_s), audio(u"rec.m4a"_s)}), space.uuid));
    wait(db().setPinned(note.id, true));
    wait(SyncRows::markSynced(db(), {{note.uuid, u"1-0000-peer"_s}}));
    touch(imagePath(u"a.png"_s));
    touch(audioPath(u"rec.m4a"_s));
    trash(note);
    EXPECT_TRUE(tagsOf(note.id).isEmpty());
    // Read after the trashing, so the expected step of one counts the purge alone.
    const qint64 revBefore = stored(note.id)[u"rev"_s].toLongLong();

    // No purge is called here: opening the store again has to find the expired note by itself.
    m_clock.advance(31 * dayMs);
    reopenDb();

    const SqlRow row = stored(note.id);
    EXPECT_EQ(row[u"deleted_at"_s].toLongLong(), 0);
    for (const QString &column : {u"title"_s, u"excerpt"_s, u"text"_s})
        EXPECT_EQ(row[column].toString(), QString()) << column.toStdString();
    for (const QString &column :
         {u"doc"_s, u"content"_s, u"content_hash"_s, u"audio"_s, u"project_uuid"_s, u"source_path"_s})
        EXPECT_TRUE(row[column].isNull()) << column.toStdString();
    EXPECT_EQ(row[u"pinned"_s].toLongLong(), 0);
    EXPECT_EQ(row[u"uuid"_s].toString(), note.uuid);
    EXPECT_EQ(row[u"kind"_s].toString(), u"memo"_s);
    // Creation keeps the time the clock started from, while the update time moves to the moment of
    // the purge.
    EXPECT_EQ(row[u"created_at"_s].toLongLong(), nowMs);
    EXPECT_EQ(row[u"updated_at"_s].toLongLong(), nowMs + 31 * dayMs);
    EXPECT_EQ(row[u"rev"_s].toLongLong(), revBefore + 1);
    // Still synchronising: its clock moved past what was exchanged.
    EXPECT_EQ(row[u"sync_hlc"_s].toString(), u"1-0000-peer"_s);
    EXPECT_NE(row[u"hlc"_s].toString(), row[u"sync_hlc"_s].toString());
    EXPECT_FALSE(QFile::exists(imagePath(u"a.png"_s)));
    EXPECT_FALSE(QFile::exists(audioPath(u"rec.m4a"_s)));

    // The emptied row can still be found by its uuid, though it is no longer listed in the trash.
    const std::optional<Note> found = wait(db().findByUuid(note.uuid));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->title, QString());
    EXPECT_EQ(found->deletedAt, 0);
    EXPECT_TRUE(wait(TrashStore::listTrashedNotes(db())).isEmpty());
}

TEST_F(TrashTest, ExpiryStartsOneMillisecondAfterThirtyDays)
{
    struct Case {
        qint64 elapsed;
        int purged;
    };
    // A note trashed for exactly the retention time stays; one millisecond more and it goes.
    const std::vector<Case> cases = {{TrashStore::retentionMs, 0}, {TrashStore::retentionMs + 1, 1}};
    for (const Case &c : cases) {
        trash(memo(u"old"_s));
        m_clock.advance(c.elapsed);
        EXPECT_EQ(wait(db().purgeExpiredTrash()), c.purged) << c.elapsed;
        // Clears the note the first case left behind. It would have expired by the second case as
        // well, and the count would be 2 instead of 1.
        wait(TrashStore::emptyTrash(db()));
    }
}

// Whether purging a memo with one image keeps the file, by what another
// note does with the same name. Every case uses its own file name.
TEST_F(TrashTest, AnImageAnotherLiveOrTrashedNoteUsesIsKept)
{
    struct Case {
        const char *what;
        std::function<void(TrashTest &, const QString &name)> other;
        bool kept;
    };
    // A live or trashed note that shows the picture keeps the file, whether as an image block or
    // as a Markdown target. A purged note no longer counts, and neither does a recording that
    // merely has the same name.
    const std::vector<Case> cases = {
        {"no other note", [](TrashTest &, const QString &) {}, false},
        {"a live memo", [](TrashTest &t, const QString &name) { t.memo(u"b"_s, {image(name)}); }, true},
        {"a memo in the trash", [](TrashTest &t, const QString &name) { t.trash(t.memo(u"b"_s, {image(name)})); },
         true},
        {"a purged tombstone", [](TrashTest &t, const QString &name) { t.purge(t.memo(u"b"_s, {image(name)})); },
         false},
        {"a document by path",
         [](TrashTest &t, const QString &name) { t.doc(u"# D\n\n![x](images/"_s + name + u")"_s); }, true},
        // The document shows the picture although the image pattern reads
        // the target with its query: one rule decides for both notes.
        {"a document with an angle-bracketed target",
         [](TrashTest &t, const QString &name) { t.doc(u"# D\n\n![](<"_s + name + u">)"_s); }, true},
        {"a document with a query string",
         [](TrashTest &t, const QString &name) { t.doc(u"# D\n\n![]("_s + name + u"?v=2)"_s); }, true},
        {"a memo's recorded audio of that name",
         [](TrashTest &t, const QString &name) { t.memo(u"b"_s, {audio(name)}); }, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const QString name = u"pic%1.png"_s.arg(i);
        touch(imagePath(name));
        const Note mine = memo(u"mine"_s, {image(name)});
        // The first memo exists by now, so in the tombstone case the other memo is purged while
        // this one still uses the picture. The file's fate is then decided by the purge below.
        cases[i].other(*this, name);
        trash(mine);
        purge(mine);
        EXPECT_EQ(QFile::exists(imagePath(name)), cases[i].kept) << cases[i].what;
    }
}

TEST_F(TrashTest, AMediaNameThatIsNotBareDeletesNothing)
{
    touch(QDir(root()).filePath(u"images/sub/x.png"_s));
    touch(imagePath(u"keep.png"_s));
    touch(imagePath(u"plain.png"_s));
    // Joined to the media folders, these names would lead elsewhere: from images, ".." is the root
    // itself, and from audio, "../images/keep.png" is a picture of another folder. The last name
    // is plain, which proves that the purge did delete files.
    const QList<DocBlock> media = {image(u"../tessaline.db"_s), image(u"sub/x.png"_s),          image(u".."_s),
                                   audio(u"../tessaline.db"_s), audio(u"../images/keep.png"_s), image(u"plain.png"_s)};
    const Note note = memo(u"hostile"_s, media);
    const Note markdown = doc(u"![](../../tessaline.db)\n![](images/..)"_s);

    purge(note);
    purge(markdown);

    EXPECT_TRUE(QFile::exists(dbPath()));
    EXPECT_TRUE(QFile::exists(QDir(root()).filePath(u"images/sub/x.png"_s)));
    EXPECT_TRUE(QFile::exists(imagePath(u"keep.png"_s)));
    EXPECT_FALSE(QFile::exists(imagePath(u"plain.png"_s))); // the bare one did go
    // The database file must not only exist but still answer a query.
    EXPECT_NO_THROW(wait(db().list()));
}

TEST_F(TrashTest, MarkdownImageNames)
{
    struct Case {
        QString markdown;
        QSet<QString> names;
    };
    // The name is the last part of the target with surrounding spaces removed: "dir/two.png" gives
    // "two.png". Web addresses, a target ending in a slash and plain links give nothing.
    const std::vector<Case> cases = {
        {u"![x](images/a.png)"_s, {u"a.png"_s}},
        {u"![](  b.jpg  )"_s, {u"b.jpg"_s}},
        {u"![](https://example.com/c.png) ![](http://x/d.png)"_s, {}},
        {u"![a](one.png) text ![b](dir/two.png)"_s, {u"one.png"_s, u"two.png"_s}},
        {u"![](folder/)"_s, {}},
        {u"[link](e.png) and !(f.png)"_s, {}},
        {QString(), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrashStore::markdownImageNames(c.markdown), c.names) << c.markdown.toStdString();
}

TEST_F(TrashTest, DeleteAndRestoreMoveTheTagsAndStamp)
{
    const Note note = memo(u"Idea #work #home"_s);
    // The store's revision is taken after the note was made, so the two steps expected at the end
    // are the deletion and the restoring.
    const qint64 revision = db().revision().value();

    trash(note);
    EXPECT_EQ(stored(note.id)[u"deleted_at"_s].toLongLong(), nowMs);
    EXPECT_TRUE(tagsOf(note.id).isEmpty());
    NoteListOptions byTag;
    byTag.query = u"home"_s;
    EXPECT_TRUE(wait(db().list(byTag)).isEmpty());
    const QList<Note> trashed = wait(TrashStore::listTrashedNotes(db()));
    ASSERT_EQ(trashed.size(), 1);
    EXPECT_EQ(trashed.first().uuid, note.uuid);

    wait(TrashStore::restoreNote(db(), note.id));
    EXPECT_TRUE(stored(note.id)[u"deleted_at"_s].isNull());
    // Creating, deleting and restoring count one each.
    EXPECT_EQ(stored(note.id)[u"rev"_s].toLongLong(), 3);
    EXPECT_EQ(tagsOf(note.id), (QStringList{u"home"_s, u"work"_s}));
    EXPECT_EQ(wait(db().list(byTag)).size(), 1);
    EXPECT_EQ(db().revision().value(), revision + 2);
}

TEST_F(TrashTest, RestoringWhatIsNotInTheTrashDoesNothing)
{
    const Note live = memo(u"live"_s);
    const Note purged = memo(u"gone"_s);
    purge(purged);
    const Project space = wait(db().createProject(u"Live"_s, QString()));
    // Taken after all the preparation: an unchanged revision at the end shows that none of the
    // five calls below stamped a change.
    const qint64 revision = db().revision().value();

    wait(TrashStore::restoreNote(db(), live.id));
    wait(TrashStore::restoreNote(db(), purged.id));
    wait(TrashStore::restoreNote(db(), 999));
    wait(TrashStore::restoreProject(db(), space.uuid));
    wait(TrashStore::restoreProject(db(), u"unknown"_s));

    EXPECT_EQ(db().revision().value(), revision);
    // A purged note has lost its content, so restoring must not turn it back into a live, empty
    // one.
    EXPECT_EQ(stored(purged.id)[u"deleted_at"_s].toLongLong(), 0);
}

TEST_F(TrashTest, ARestoredSpaceKeepsItsParentOnlyWhenItIsLiveWithRoomBelow)
{
    // Three levels, top over middle over leaf, are the deepest nesting allowed. A space restored
    // below the leaf would be on a fourth, so it moves to the top level instead.
    const Project top = wait(db().createProject(u"Top"_s, QString()));
    const Project middle = wait(db().createProject(u"Middle"_s, top.uuid));
    const Project leaf = wait(db().createProject(u"Leaf"_s, middle.uuid));
    const Project gone = wait(db().createProject(u"Gone"_s, QString()));
    wait(db().deleteProject(gone.uuid));

    struct Case {
        QString parent;
        QString restoredParent;
    };
    const std::vector<Case> cases = {
        {top.uuid, top.uuid},      {middle.uuid, middle.uuid}, {leaf.uuid, QString()}, // a fourth level
        {gone.uuid, QString()},                                                        // in the trash
        {u"nowhere"_s, QString()},
    };
    for (const Case &c : cases) {
        const Project space = wait(db().createProject(u"Child"_s, QString()));
        // Written straight into the table, so that the space can have parents such as an unknown
        // uuid or the leaf. The 5 is just some time of deletion; not being null or 0 is what puts
        // the space in the trash.
        execute(u"UPDATE projects SET parent_uuid = ?, deleted_at = 5 WHERE uuid = ?"_s, {c.parent, space.uuid});
        wait(TrashStore::restoreProject(db(), space.uuid));
        const SqlRow row = storedSpace(space.uuid);
        EXPECT_TRUE(row[u"deleted_at"_s].isNull());
        // A space at the top level reads back as an empty string here.
        EXPECT_EQ(row[u"parent_uuid"_s].toString(), c.restoredParent) << c.parent.toStdString();
    }
}

TEST_F(TrashTest, EmptyingTheTrashPurgesNotesAndSpacesOneStampEach)
{
    const Project space = wait(db().createProject(u"Space"_s, QString(), u"brief"_s, u"/ws"_s));
    CreateDocOptions inSpace;
    inSpace.projectUuid = space.uuid;
    const Note kept = wait(db().createDoc(u"# Kept"_s, inSpace));
    const Note first = memo(u"first"_s);
    const Note second = memo(u"second"_s);
    memo(u"live"_s);
    trash(first);
    // Sets the two deletion times apart, so that the order of the trash list is definite.
    m_clock.advance(10);
    trash(second);
    // Deleting the space leaves its document live: the trash below holds the two memos and not
    // this third note.
    wait(db().deleteProject(space.uuid));

    const QList<Note> notes = wait(TrashStore::listTrashedNotes(db()));
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0].uuid, second.uuid); // most recently deleted first
    const QList<Project> spaces = wait(TrashStore::listTrashedProjects(db()));
    ASSERT_EQ(spaces.size(), 1);
    EXPECT_EQ(spaces.first().noteCount, 0);

    const qint64 revision = db().revision().value();
    // Two notes and one space. The live memo and the document in the space are not counted.
    EXPECT_EQ(wait(TrashStore::emptyTrash(db())), 3);
    EXPECT_EQ(db().revision().value(), revision + 3);

    const SqlRow row = storedSpace(space.uuid);
    EXPECT_EQ(row[u"name"_s].toString(), QString());
    EXPECT_EQ(row[u"brief"_s].toString(), QString());
    EXPECT_TRUE(row[u"workspace_path"_s].isNull());
    EXPECT_EQ(row[u"deleted_at"_s].toLongLong(), 0);
    // Creation, deletion and purge, one each.
    EXPECT_EQ(row[u"rev"_s].toLongLong(), 3);
    EXPECT_EQ(row[u"status"_s].toString(), u"active"_s);
    // The document still names the purged space; emptying the trash does not touch live notes.
    EXPECT_EQ(stored(kept.id)[u"project_uuid"_s].toString(), space.uuid);
    EXPECT_TRUE(wait(TrashStore::listTrashedNotes(db())).isEmpty());
    EXPECT_TRUE(wait(TrashStore::listTrashedProjects(db())).isEmpty());
    // Purged rows stay in their tables but are not purged a second time.
    EXPECT_EQ(wait(TrashStore::emptyTrash(db())), 0);
}

} // namespace
