/*
 * Builds small libraries, runs the Markdown mirror over them and checks the resulting folder tree
 * by content, inode, permission bits and the counts a run reports. Most tests follow one path:
 * write through the database, run syncAll(), look at the disk, then change something and run
 * again. Expected contents come from the same renderers the mirror's output must match, so layout
 * changes in those do not break the tests. WorkerHold serves the test of job order on the database
 * worker, and the mode helpers serve the two permission tests. The last tests plant foreign files
 * and symbolic links in the tree before a run.
 */
#include "app/data/memory/memory_context_renderer.h"
#include "app/data/memory/memory_store.h"
#include "app/data/store/trash_store.h"
#include "tests/data/mirror_home_fixture.h"
#include "tests/data/shown_language.h"
#include "tests/support/qt_printers.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <semaphore>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

using DbTest::wait;

class MarkdownMirrorTest : public MirrorHomeFixture {
protected:
    // The seeded scenes go, so the library has no memory at all.
    void dropAllScenes() { execute(u"UPDATE memory_scenes SET deleted_at = 1"_s); }

    // Derived from the note's current fields, so a changed title gives another path: keep the old
    // path before a rename and pass a reread note after it. It is the plain name, without what is
    // added when two notes share one.
    QString noteFile(const Note &note) const { return notesDir() + u'/' + MarkdownMirror::fileNameFor(note); }

    // A folder beside the mirror that nothing may touch.
    QString outside(const QString &name = {}) const
    {
        // Lies in the home folder next to the mirror root. It is created on demand, so a test that
        // removed it gets it back with the next call.
        const QString dir = home() + u"/outside"_s;
        QDir().mkpath(dir);
        return name.isEmpty() ? dir : dir + u'/' + name;
    }
};

TEST_F(MarkdownMirrorTest, TheFirstRunWritesTheTreeAndALaterOneOnlyWhatChanged)
{
    const Project space = wait(db().createProject(u"Research"_s, QString()));
    const Note plain = memo(u"buy milk #home"_s);
    const Note inSpace = doc(u"# Paper notes\n\nbody"_s, space.uuid);
    const Note other = doc(u"# Other"_s);

    const MirrorStats first = syncAll();
    EXPECT_TRUE(first.failure.isEmpty()) << first.failure.toStdString();
    // Three notes, one Space, three seeded scenes and the index.
    EXPECT_EQ(first.written, 8);
    // With an empty tree no file can be found unchanged; the second run below turns the same eight
    // from written to unchanged.
    EXPECT_EQ(first.unchanged, 0);
    EXPECT_EQ(entries(QString()), (QStringList{u"MEMORY.md"_s, u"memory"_s, u"notes"_s, u"projects"_s}));
    EXPECT_EQ(entries(u"notes"_s).size(), 3);
    EXPECT_EQ(entries(u"memory"_s), (QStringList{u"profile.md"_s, u"reading.md"_s, u"writing.md"_s}));
    EXPECT_EQ(entries(u"projects"_s), QStringList{MarkdownMirror::fileNameForProject(space)});

    // Rendered from a reread note, so that the comparison uses the stored values and not those
    // held since creation.
    EXPECT_EQ(contentOf(noteFile(plain)), MarkdownMirror::renderNote(reread(plain), std::nullopt).toUtf8());
    EXPECT_EQ(contentOf(noteFile(inSpace)), MarkdownMirror::renderNote(reread(inSpace), u"Research"_s).toUtf8());
    const QList<MemoryScene> scenes = wait(MemoryStore::listMemoryScenes(db()));
    EXPECT_EQ(contentOf(rootPath(u"MEMORY.md"_s)), MemoryContextRenderer::renderIndex(scenes).toUtf8());

    const MirrorStats second = syncAll();
    EXPECT_EQ(second.written, 0);
    EXPECT_EQ(second.unchanged, 8);
    EXPECT_EQ(second.deleted, 0);

    // Inodes tell a rewritten file from an untouched one even when the content is equal, because a
    // rewrite puts a new file in place of the old.
    const ino_t plainInode = inodeOf(noteFile(plain));
    const ino_t otherInode = inodeOf(noteFile(other));
    const ino_t spaceInode = inodeOf(rootPath(u"projects/"_s + MarkdownMirror::fileNameForProject(space)));
    // The title stays, so the note keeps its file name, and it is in no Space, so no Space file
    // changes either. That leaves one file written and seven unchanged.
    wait(db().saveMarkdown(other.id, u"# Other\n\nmore"_s));
    const MirrorStats third = syncAll();
    EXPECT_EQ(third.written, 1);
    EXPECT_EQ(third.unchanged, 7);
    EXPECT_NE(inodeOf(noteFile(other)), otherInode) << "replaced by a new file";
    EXPECT_EQ(inodeOf(noteFile(plain)), plainInode) << "left as it was";
    EXPECT_EQ(inodeOf(rootPath(u"projects/"_s + MarkdownMirror::fileNameForProject(space))), spaceInode);
    // The stored text has no line break at its end; the rendered file adds one.
    EXPECT_TRUE(contentOf(noteFile(other)).endsWith("# Other\n\nmore\n"));
}

// Whatever the size of the slices a run reads and writes the notes in, the
// tree is the same; notes that share a file name get a file each (the
// older keeps the name), even when the two fall into different slices.
TEST_F(MarkdownMirrorTest, NotesWrittenSliceBySliceGiveTheTreeOfOneWholeRun)
{
    const ShownLanguage english(true);
    const Project space = wait(db().createProject(u"Research"_s, QString()));
    const Note first = memo(u"same title"_s);
    for (int i = 0; i < 3; ++i)
        memo(u"memo %1 #tag%1"_s.arg(i));
    for (int i = 0; i < 3; ++i)
        doc(u"# Paper %1\n\nbody"_s.arg(i), space.uuid);
    const Note second = memo(u"same title"_s);
    // The two share date, title and uuid8: one file name. The pinned one
    // leads the list and the other, oldest, ends it.
    const QString sharedUuid = first.uuid.first(8) + second.uuid.mid(8);
    // A day before every other note, so the unpinned one is the oldest.
    qint64 day = first.createdAt;
    for (const Note &note : wait(db().list()))
        day = std::min(day, note.createdAt);
    day -= 86400000;
    // Both notes now have the same creation time, title and first eight digits of the uuid. The
    // rest of the uuid still differs, so the rows stay distinct.
    execute(u"UPDATE notes SET uuid = ?, created_at = ? WHERE id = ?"_s, {sharedUuid, day, second.id});
    execute(u"UPDATE notes SET created_at = ? WHERE id = ?"_s, {day, first.id});
    wait(db().setPinned(first.id, true));
    // Checks the setup itself: without a real clash of names, and without the two at opposite ends
    // of the list, the test would pass and prove nothing. There are eight notes (1 + 3 + 3 + 1),
    // so at two a slice list order puts this pair in the first and the fourth slice.
    ASSERT_EQ(MarkdownMirror::fileNameFor(reread(first)), MarkdownMirror::fileNameFor(*wait(db().findByUuid(sharedUuid))));
    const QList<Note> listed = wait(db().list());
    ASSERT_EQ(listed.first().id, first.id);
    ASSERT_EQ(listed.last().id, second.id);

    // The mirror is given its notes folder and puts the other folders and the index beside it, so
    // a root of its own keeps the two trees apart.
    const auto mirrorInto = [&](const QString &root, int notesPerSlice) {
        return wait(MarkdownMirror(home() + u'/' + root + u"/notes"_s, notesPerSlice).syncAll(db()));
    };
    // A hundred a slice takes all eight notes at once, which makes this the reference for the
    // sliced run.
    const MirrorStats whole = mirrorInto(u"Whole"_s, 100);
    const MirrorStats sliced = mirrorInto(u"Sliced"_s, 2);
    EXPECT_TRUE(sliced.failure.isEmpty()) << sliced.failure.toStdString();
    EXPECT_EQ(sliced.written, whole.written);
    // The empty name stands for the root itself, where the index lies; the folders listed there
    // are skipped by the isFile() check and compared in their own turn.
    for (const QString &folder : {u"notes"_s, u"projects"_s, u"memory"_s, QString()}) {
        const QString wholeDir = home() + u"/Whole/"_s + folder;
        const QString slicedDir = home() + u"/Sliced/"_s + folder;
        ASSERT_EQ(entriesOf(slicedDir), entriesOf(wholeDir)) << folder.toStdString();
        for (const QString &name : entriesOf(wholeDir)) {
            if (QFileInfo(wholeDir + u'/' + name).isFile()) {
                EXPECT_EQ(contentOf(slicedDir + u'/' + name), contentOf(wholeDir + u'/' + name)) << name.toStdString();
            }
        }
    }
    // As many files as notes: neither of the two sharing a name has overwritten the other.
    EXPECT_EQ(entriesOf(home() + u"/Sliced/notes"_s).size(), listed.size());
    const QStringList names = MarkdownMirror::fileNamesFor({listed.first(), listed.last()});
    EXPECT_EQ(names.first(), MarkdownMirror::fileNameFor(listed.first()));
    for (const int i : {0, 1}) {
        const Note &note = i == 0 ? listed.first() : listed.last();
        EXPECT_EQ(contentOf(home() + u"/Sliced/notes/"_s + names[i]), MarkdownMirror::renderNote(note, std::nullopt).toUtf8());
    }

    // A new mirror object with no memory of the earlier run, so it has to recognise its files,
    // including the one with the altered name, from what is on disk.
    const MirrorStats again = mirrorInto(u"Sliced"_s, 2);
    EXPECT_EQ(again.written, 0) << "nothing changed";
    EXPECT_EQ(again.deleted, 0);
    EXPECT_EQ(again.unchanged, sliced.written);
}

// Holds the database worker in a job of its own until released, so that
// what is sent meanwhile queues up behind it.
class WorkerHold {
public:
    // The job captures this and starts on the worker thread, possibly before the constructor
    // returns. It may therefore use only members that are initialised before m_job.
    explicit WorkerHold(NotesDb &db)
        : m_job(db.run([this](SqliteConnection &) {
            // Set before blocking, so entered() turning true means that the worker is occupied and
            // runs nothing else until the release.
            m_entered = true;
            m_gate.acquire();
        }))
    {
    }
    // Frees the worker even when a failed assertion leaves the test early; otherwise it would stay
    // blocked in acquire().
    ~WorkerHold() { release(); }
    Q_DISABLE_COPY_MOVE(WorkerHold)

    bool entered() const { return m_entered; }
    void release()
    {
        // Lets release() be called by hand and again by the destructor. A second pass would raise
        // a semaphore that holds at most one and wait on a task already moved away.
        if (m_released.exchange(true))
            return;
        m_gate.release();
        // Waits for the job to end, because it still uses this object's members until then.
        DbTest::wait(std::move(m_job));
    }

private:
    std::atomic<bool> m_entered = false;
    std::atomic<bool> m_released = false;
    std::binary_semaphore m_gate{0};
    // Has to stay the last member: members are initialised in declaration order, and the job
    // touches the flag and the semaphore as soon as it runs.
    QCoro::Task<> m_job;
};

TEST_F(MarkdownMirrorTest, TheScreensReadsGoBeforeTheMirrorsNextSlice)
{
    // Enough notes that, at one a slice, the run is still going when the test steps in.
    constexpr int notes = 120;
    for (int i = 0; i < notes; ++i)
        memo(u"memo %1"_s.arg(i));
    std::optional<MirrorStats> stats;
    // Takes what it needs as parameters, not captures. The closure is a temporary that is gone
    // after this statement, while the coroutine runs on; parameters live in its own frame. The
    // references must outlive the task, so stats is declared before it.
    auto mirrorRun = [](NotesDb &db, QString dir, std::optional<MirrorStats> &out) -> QCoro::Task<> {
        out = co_await MarkdownMirror(dir, 1).syncAll(db);
    }(db(), notesDir(), stats);

    // Under way: the first slices are written and more are to come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QDir(notesDir()).count() > 2 || stats; }, 60000));
    ASSERT_FALSE(stats) << "the run ended before it could be overtaken";
    const auto background = DatabaseWorker::Lane::Background;
    // Optional, so that it can be let go at a chosen moment. The wait that follows needs both
    // facts: the worker is held, and the mirror's next slice is already queued behind it.
    std::optional<WorkerHold> first(db());
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->entered() && db().waitingJobs(background) > 0; }, 60000));
    // Stable from here on, because the held worker can start nothing.
    const qint64 slicesStarted = db().startedJobs(background);

    // The screen asks while the mirror's next slice waits; one more hold
    // after it keeps that slice from running once the screen is answered.
    std::optional<QList<Note>> shown;
    auto screen = [](NotesDb &db, std::optional<QList<Note>> &out) -> QCoro::Task<> {
        out = co_await db.list(NoteListOptions{.limit = 20});
    }(db(), shown);
    // Queued before the first hold is let go. The expected order is then the screen's read, this
    // hold, the mirror's slice, so the counts below are taken while the worker stands still.
    WorkerHold second(db());
    first.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.has_value(); }, 60000));
    EXPECT_EQ(shown->size(), 20);
    EXPECT_EQ(db().startedJobs(background), slicesStarted) << "the mirror's slice ran before the screen's read";
    // The slice that was waiting before the screen asked is waiting still.
    EXPECT_EQ(db().waitingJobs(background), 1);
    EXPECT_FALSE(stats);

    // Must come before the wait for the mirror's task, whose next slice cannot run while the
    // worker is held.
    second.release();
    DbTest::wait(std::move(screen));
    DbTest::wait(std::move(mirrorRun));
    ASSERT_TRUE(stats && stats->failure.isEmpty());
    EXPECT_EQ(entries(u"notes"_s).size(), notes);
}

// The permission bits of path itself (a link is not followed).
mode_t modeOf(const QString &path)
{
    struct stat info {};
    // The mask drops the file type and keeps the permission, set-id and sticky bits. A path that
    // cannot be examined gives 0, which matches neither of the modes the tests expect.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Every folder and file under root (root included, hidden entries too) by
// its path below root, with its permission bits.
QMap<QString, mode_t> modesUnder(const QString &root)
{
    // The iterator does not return the root, so it is entered by hand under ".".
    QMap<QString, mode_t> modes{{u"."_s, modeOf(root)}};
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        modes.insert(QDir(root).relativeFilePath(path), modeOf(path));
    }
    return modes;
}

// The same map with every folder at folderMode and every file at fileMode.
QMap<QString, mode_t> uniformModes(const QString &root, const QMap<QString, mode_t> &modes, mode_t folderMode,
                                   mode_t fileMode)
{
    // Paths are taken from the map passed in, so this says nothing about which files should exist;
    // a missing file has to be caught by a count or a list of names.
    QMap<QString, mode_t> expected;
    for (auto it = modes.cbegin(); it != modes.cend(); ++it)
        expected.insert(it.key(), QFileInfo(QDir(root).filePath(it.key())).isDir() ? folderMode : fileMode);
    return expected;
}

// Sets the process's umask while it lives: 022 makes what a program creates
// readable by all unless it asks for less.
class ScopedUmask {
public:
    // umask() sets the new mask and returns the old one in a single call. The mask belongs to the
    // whole process, so it also covers files created on other threads.
    explicit ScopedUmask(mode_t mask)
        : m_previous(::umask(mask))
    {
    }
    ~ScopedUmask() { ::umask(m_previous); }
    Q_DISABLE_COPY_MOVE(ScopedUmask)

private:
    mode_t m_previous;
};

// The mirror holds the whole library in clear: like the library it is the
// user's alone, whatever the umask.
TEST_F(MarkdownMirrorTest, ANewTreeIsPrivateToTheUser)
{
    // Under this mask a file asked for with 0666 comes out as 0644 and a folder asked for with
    // 0777 as 0755. The private modes below therefore appear only if the mirror asks for them.
    const ScopedUmask everyoneReads(022);
    const mode_t homeMode = modeOf(home());
    const Project space = wait(db().createProject(u"Research"_s, QString()));
    memo(u"buy milk"_s);
    doc(u"# Paper"_s, space.uuid);

    const MirrorStats stats = syncAll();
    EXPECT_TRUE(stats.failure.isEmpty()) << stats.failure.toStdString();
    const QMap<QString, mode_t> modes = modesUnder(mirrorRoot());
    EXPECT_EQ(modes.size(), 11) << "the root, three folders, two notes, a Space, three scenes and the index";
    EXPECT_EQ(modes, uniformModes(mirrorRoot(), modes, 0700, 0600));
    EXPECT_EQ(modeOf(home()), homeMode) << "the home folder is not the mirror's";
}

// A tree an older version left readable by all is narrowed by the next run:
// files that stay are narrowed in place, a file rewritten (a new file
// renamed over the old) is private from its creation, and what the user put
// beside the mirror's files keeps its mode.
TEST_F(MarkdownMirrorTest, AnOlderTreeReadableByAllIsNarrowed)
{
    const ScopedUmask everyoneReads(022);
    const Project space = wait(db().createProject(u"Research"_s, QString()));
    const Note kept = memo(u"kept"_s);
    const Note edited = doc(u"# Before"_s, space.uuid);
    syncAll();
    // Opens up the whole tree by hand, folders to 0755 and files to 0644, as the starting point
    // for the next run.
    for (const QString &path : modesUnder(mirrorRoot()).keys()) {
        const QString full = QDir(mirrorRoot()).filePath(path);
        ASSERT_EQ(::chmod(QFile::encodeName(full).constData(), QFileInfo(full).isDir() ? 0755 : 0644), 0);
    }
    // Confirms that the tree really is open before the run; otherwise finding it private
    // afterwards would prove nothing.
    ASSERT_EQ(modeOf(notesDir()), mode_t(0755));
    ASSERT_EQ(modeOf(noteFile(kept)), mode_t(0644));
    writeFile(notesDir() + u"/notes.txt"_s, "the user's");
    ASSERT_EQ(modeOf(notesDir() + u"/notes.txt"_s), mode_t(0644));
    const ino_t keptInode = inodeOf(noteFile(kept));
    const ino_t editedInode = inodeOf(noteFile(edited));
    // The heading stays the same and with it the file name, so the inodes before and after belong
    // to one path.
    wait(db().saveMarkdown(edited.id, u"# Before\n\nand after"_s));

    const MirrorStats stats = syncAll();
    EXPECT_TRUE(stats.failure.isEmpty()) << stats.failure.toStdString();
    // Narrowing the mode of a file that stays does not count as writing it.
    EXPECT_EQ(stats.written, 1) << "the edited note";
    QMap<QString, mode_t> modes = modesUnder(mirrorRoot());
    // Takes the user's file out of the map while checking it, so that what remains can be held to
    // one mode for folders and one for files.
    EXPECT_EQ(modes.take(u"notes/notes.txt"_s), mode_t(0644));
    EXPECT_EQ(modes, uniformModes(mirrorRoot(), modes, 0700, 0600));
    EXPECT_EQ(inodeOf(noteFile(kept)), keptInode) << "narrowed in place";
    EXPECT_NE(inodeOf(noteFile(edited)), editedInode) << "rewritten";
    EXPECT_TRUE(contentOf(noteFile(edited)).endsWith("and after\n"));
}

TEST_F(MarkdownMirrorTest, StaleMarkdownFilesGoAndEverythingElseStays)
{
    const Note kept = memo(u"kept"_s);
    const Note trashed = memo(u"trashed"_s);
    const Note renamed = doc(u"# Old name"_s);
    syncAll();
    // Kept now, because the name follows the title and cannot be derived from the note once it is
    // renamed.
    const QString oldName = noteFile(renamed);
    ASSERT_TRUE(QFileInfo::exists(oldName));

    // Five entries that are not the mirror's own follow, one of each sort: a regular .md file,
    // another extension, a folder and a link whose names end in .md, and the link's target
    // outside. The first is the one a run removes.
    writeFile(notesDir() + u"/x.md"_s, "a user's file");
    writeFile(notesDir() + u"/notes.txt"_s, "not Markdown");
    ASSERT_TRUE(QDir().mkpath(notesDir() + u"/folder.md"_s));
    writeFile(outside(u"target.md"_s), "outside");
    ASSERT_TRUE(QFile::link(outside(u"target.md"_s), notesDir() + u"/link.md"_s));

    wait(TrashStore::deleteNote(db(), reread(trashed)));
    wait(db().saveMarkdown(renamed.id, u"# New name"_s));
    const MirrorStats stats = syncAll();

    EXPECT_EQ(stats.deleted, 3) << "x.md, the trashed note's and the old name's";
    // The renamed note under its new name; the kept one is unchanged.
    EXPECT_EQ(stats.written, 1);
    QStringList expected{MarkdownMirror::fileNameFor(kept), MarkdownMirror::fileNameFor(reread(renamed)),
                         u"folder.md"_s, u"link.md"_s, u"notes.txt"_s};
    expected.sort();
    EXPECT_EQ(entries(u"notes"_s), expected);
    // The link is left as a link, and the file it points to is left alone as well.
    EXPECT_TRUE(QFileInfo(notesDir() + u"/link.md"_s).isSymLink());
    EXPECT_EQ(contentOf(outside(u"target.md"_s)), "outside");
}

TEST_F(MarkdownMirrorTest, SpaceAndMemoryFoldersAppearOnlyOnceNeeded)
{
    const ShownLanguage english(true);
    // A library without scenes gets neither the memory folder nor the index, so the notes folder
    // stands alone after the first run.
    dropAllScenes();
    memo(u"only a memo"_s);
    syncAll();
    EXPECT_EQ(entries(QString()), QStringList{u"notes"_s});

    const MemoryScene scene = wait(MemoryStore::createMemoryScene(db(), NewMemoryScene{.name = u"Deep Work"_s}));
    const Project space = wait(db().createProject(u"Plans"_s, QString()));
    syncAll();
    EXPECT_EQ(entries(QString()), (QStringList{u"MEMORY.md"_s, u"memory"_s, u"notes"_s, u"projects"_s}));
    EXPECT_EQ(entries(u"memory"_s), QStringList{u"deep-work.md"_s});
    const QList<MemoryItem> noItems;
    EXPECT_EQ(
        contentOf(rootPath(u"memory/deep-work.md"_s)),
        MemoryContextRenderer::renderScene(wait(MemoryStore::listMemoryScenes(db())).first(), noItems, true).toUtf8());

    // The folders stay once made; their files follow the library.
    wait(MemoryStore::deleteMemoryScene(db(), scene.uuid));
    wait(db().deleteProject(space.uuid));
    // Once the index exists it is kept up to date even without scenes: it is rewritten with a line
    // saying so, not removed. That line is compared in English, hence the language set at the top.
    syncAll();
    EXPECT_TRUE(entries(u"memory"_s).isEmpty());
    EXPECT_TRUE(entries(u"projects"_s).isEmpty());
    EXPECT_TRUE(contentOf(rootPath(u"MEMORY.md"_s)).endsWith("(No memory scenes yet)\n"));
}

TEST_F(MarkdownMirrorTest, AnUnsafeSlugIsWrittenUnderTheScenesUuidInsideTheMemoryFolder)
{
    dropAllScenes();
    const MemoryScene scene = wait(MemoryStore::createMemoryScene(db(), NewMemoryScene{.name = u"Agent's"_s}));
    // As an agent or a peer could store it.
    execute(u"UPDATE memory_scenes SET slug = '../../x' WHERE uuid = ?"_s, {scene.uuid});
    // For a uuid that starts with 3f2a91c4 this gives scene-3f2a91c4.md.
    const QString fileName = u"scene-"_s + QString(scene.uuid).remove(u'-').first(8) + u".md"_s;

    const MirrorStats stats = syncAll();
    EXPECT_TRUE(stats.failure.isEmpty()) << stats.failure.toStdString();
    EXPECT_EQ(entries(u"memory"_s), QStringList{fileName});
    // From the memory folder, two steps up is the home folder, so a slug used as it stands would
    // leave a second entry here.
    EXPECT_EQ(entriesOf(home()), QStringList{u"Tessaline"_s});
    EXPECT_EQ(entries(QString()), (QStringList{u"MEMORY.md"_s, u"memory"_s, u"notes"_s}));
    // The index links to the substituted name, not to the slug, so the link leads to the file that
    // was written.
    EXPECT_TRUE(contentOf(rootPath(u"MEMORY.md"_s)).contains("(memory/" + fileName.toUtf8() + ")"));
    EXPECT_TRUE(contentOf(rootPath(u"memory/"_s + fileName)).contains("\nslug: ../../x\n")) << "stored as it is";
}

TEST_F(MarkdownMirrorTest, ALinkAtAFilesNameIsReplacedWithoutWritingThroughIt)
{
    const Note note = memo(u"secret"_s);
    // No run has taken place yet, so the folder is made by hand to hold the link before the mirror
    // first writes there.
    ASSERT_TRUE(QDir().mkpath(notesDir()));
    writeFile(outside(u"victim"_s), "untouched");
    ASSERT_TRUE(QFile::link(outside(u"victim"_s), noteFile(note)));

    const MirrorStats stats = syncAll();
    EXPECT_TRUE(stats.failure.isEmpty()) << stats.failure.toStdString();
    EXPECT_EQ(contentOf(outside(u"victim"_s)), "untouched");
    // A regular file now stands where the link was. Writing by renaming a new file into place
    // replaces the link itself, while opening the path for writing would have followed it.
    EXPECT_FALSE(QFileInfo(noteFile(note)).isSymLink());
    EXPECT_EQ(contentOf(noteFile(note)), MarkdownMirror::renderNote(reread(note), std::nullopt).toUtf8());
}

TEST_F(MarkdownMirrorTest, ALinkedFolderOfTheTreeIsNeitherWrittenNorCleanedThrough)
{
    const Note note = memo(u"a note"_s);
    wait(db().createProject(u"Plans"_s, QString()));
    for (const QString &linked :
         {u"Tessaline"_s, u"Tessaline/notes"_s, u"Tessaline/projects"_s, u"Tessaline/memory"_s}) {
        SCOPED_TRACE(linked.toStdString());
        // After the first round the root is itself a link. It is removed as a link first, so that
        // the recursive removal below cannot work on the folder it points to.
        if (QFileInfo(mirrorRoot()).isSymLink()) {
            ASSERT_TRUE(QFile::remove(mirrorRoot()));
        }
        // Succeeds as well when the folder is not there, which is the case right after the link
        // was removed.
        ASSERT_TRUE(QDir(mirrorRoot()).removeRecursively());
        ASSERT_TRUE(QDir(outside()).removeRecursively());
        // Removed a line earlier, the outside folder is made again by this call. The file has the
        // extension a run cleans up, so it would vanish if cleaning followed the link.
        writeFile(outside(u"stale.md"_s), "must stay");
        // Makes the folder the link will lie in: the home folder when the root is linked,
        // otherwise the mirror root.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(home() + u'/' + linked).absolutePath()));
        ASSERT_TRUE(QFile::link(outside(), home() + u'/' + linked));

        const MirrorStats stats = syncAll();
        EXPECT_EQ(entriesOf(outside()), QStringList{u"stale.md"_s});
        EXPECT_EQ(contentOf(outside(u"stale.md"_s)), "must stay");
        // A linked root leaves no place to write and is reported as a failure. A linked folder
        // below it is passed over without one, and the rest of the tree is still written.
        if (linked == u"Tessaline"_s) {
            EXPECT_FALSE(stats.failure.isEmpty()) << "nothing can be mirrored";
            continue;
        }
        EXPECT_TRUE(stats.failure.isEmpty()) << stats.failure.toStdString();
        EXPECT_EQ(QFileInfo::exists(noteFile(note)), linked != u"Tessaline/notes"_s)
            << "the real folders still get their files";
        // The index lies in the root, not in the memory folder, but it is left out when that
        // folder is a link, since the files it would link to are not written.
        EXPECT_EQ(QFileInfo::exists(rootPath(u"MEMORY.md"_s)), linked != u"Tessaline/memory"_s)
            << "the index goes with its folder";
    }
}

} // namespace
