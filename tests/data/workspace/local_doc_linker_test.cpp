/*
 * Checks how a note and the Markdown file it is linked to are brought to the same text, and when a
 * file must be left alone. Tests put real files with chosen modification times in a temporary
 * folder, create notes whose sourcePath names them, and then call sync(), which moves the test
 * clock on and reconciles. With no earlier agreement on record the newer side wins; after one, the
 * side that changed since wins, and times decide only if both did. Links that could not be handled
 * come back in the result's skipped list with a reason.
 */
#include "app/data/workspace/local_doc_linker.h"

#include "app/data/workspace/confirmed_folders.h"
#include "app/data/markdown/markdown_convert.h"
#include "app/data/store/hlc.h"
#include "app/data/store/trash_store.h"
#include "app/data/sync/sync_rows.h"
#include "tests/data/notes_db_fixture.h"
#include "tests/data/space_test_support.h"
#include "tests/ui/ui_fixture.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A store with one Space whose workspace folder is "ws" inside a temporary
// folder of files, confirmed by the user; paths in the tests are relative to
// that folder.
class LinkerTest : public NotesDbFixture {
protected:
    void SetUp() override
    {
        NotesDbFixture::SetUp();
        // Installed before the calls below, which may read or write preferences. The backend is a
        // member of the fixture, so TearDown has to detach it before the object goes.
        Preferences::setBackend(&m_preferences);
        ASSERT_TRUE(m_files.isValid());
        openDb();
        ASSERT_TRUE(QDir().mkpath(file(u"ws"_s)));
        m_space = DbTest::wait(db().createProject(u"Docs"_s, QString(), QString(), file(u"ws"_s)));
        // Without this, writes into ws would be skipped as FolderNotConfirmed, as the tests of
        // unconfirmed folders show.
        ASSERT_TRUE(ConfirmedFolders::confirm(file(u"ws"_s)));
    }

    void TearDown() override
    {
        Preferences::setBackend(nullptr);
        NotesDbFixture::TearDown();
    }

    // Looked up at each call and not kept, because some tests reopen the database halfway.
    NotesDb &db() { return NotesDb::instance(); }
    // QTemporaryDir does not tidy the path, so "ws/../outside.md" reaches the linker with its dots
    // intact.
    QString file(const QString &relative) const { return m_files.filePath(relative); }

    // Without modifiedMs the file carries the real clock's time, far later than the test clock. A
    // failed ASSERT here leaves only this helper; the test itself goes on.
    void put(const QString &path, const QByteArray &bytes, std::optional<qint64> modifiedMs = std::nullopt)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
        // Closed before the time is set, since flushing buffered bytes afterwards would move the
        // modification time to now.
        out.close();
        if (modifiedMs)
            setModified(path, *modifiedMs);
    }

    void setModified(const QString &path, qint64 ms)
    {
        QFile handle(path);
        // ReadWrite keeps the content; WriteOnly would cut the file to nothing before its time is
        // set.
        ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
        ASSERT_TRUE(handle.setFileTime(QDateTime::fromMSecsSinceEpoch(ms), QFileDevice::FileModificationTime));
    }

    static qint64 modifiedMs(const QString &path) { return QFileInfo(path).lastModified().toMSecsSinceEpoch(); }

    static QByteArray bytesOf(const QString &path)
    {
        QFile in(path);
        // The marker text keeps a file that cannot be opened apart from an empty one.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }

    // A document linked to path, in the given Space (none for nothing).
    Note linkIn(const std::optional<QString> &space, const QString &markdown, const QString &path)
    {
        // The path is stored as given, and the file need not exist: several tests link a note to a
        // missing one.
        CreateDocOptions options;
        options.projectUuid = space;
        options.sourcePath = path;
        return DbTest::wait(db().createDoc(markdown, options));
    }

    Note link(const QString &markdown, const QString &path) { return linkIn(m_space.uuid, markdown, path); }

    // A Note is a snapshot from when it was read, so later changes show only in a fresh copy. The
    // note must still exist, because the optional is dereferenced unchecked.
    Note reread(const Note &note) { return *DbTest::wait(db().findByUuid(note.uuid)); }

    // A new note is at 1 and each save adds one, which lets tests tell a real save from a run that
    // changed nothing.
    int revOf(const Note &note)
    {
        return SpaceTest::rows(u"SELECT rev FROM notes WHERE id = ?"_s, {note.id}).first()[u"rev"_s].toInt();
    }

    // Notes are made at nowMs; the reconciliation runs a second later, so
    // a note it saves shows a later updated_at.
    LocalLinkSyncResult sync(const QString &projectUuid = QString())
    {
        // An empty projectUuid covers all Spaces. Notes are made at 2000, so the first run takes
        // place at 3000.
        m_clock.advance(1000);
        return DbTest::wait(LocalDocLinker::syncLinkedDocs(db(), projectUuid));
    }

    QStringList scanned(const QString &folder)
    {
        QStringList paths;
        for (const LocalMdEntry &entry : DbTest::wait(LocalDocLinker::scanWorkspaceMarkdown(folder)))
            paths << entry.relativePath;
        return paths;
    }

    bool writeBack(const Note &note, const QString &text)
    {
        return DbTest::wait(LocalDocLinker::writeBackLinkedDoc(db(), note, text));
    }

    MemoryPreferences m_preferences;
    QTemporaryDir m_files;
    Project m_space;
};

// ---- scanning ----

struct ScanCase {
    const char *name;
    QStringList files;    // created inside ws
    QStringList expected; // relative paths, in scan order
};

// WithParamInterface is used because LinkerTest already derives from testing::Test; TestWithParam
// would bring in that base a second time.
class ScanTest : public LinkerTest, public testing::WithParamInterface<ScanCase> {};

TEST_P(ScanTest, FindsMarkdownFilesInOrder)
{
    for (const QString &relative : GetParam().files)
        put(file(u"ws/"_s + relative), "x");
    EXPECT_EQ(scanned(file(u"ws"_s)), GetParam().expected);
}

// Only the exact name "build" is skipped, so "Build" is scanned; the two need a case-sensitive
// file system to be separate folders. A file below five folders is found, one below six is not.
// Sorting puts files directly in the folder first, then ignores case: notes.Markdown comes before
// README.MD, although a plain comparison would put the capital first.
INSTANTIATE_TEST_SUITE_P(
    Linker, ScanTest,
    testing::Values(
        ScanCase{"EmptyFolder", {}, {}},
        ScanCase{"ExtensionsIgnoreCase",
                 {u"README.MD"_s, u"notes.Markdown"_s, u"notes.mdx"_s, u".hidden.md"_s, u"todo.txt"_s},
                 {u"notes.Markdown"_s, u"README.MD"_s}},
        ScanCase{"SkippedAndHiddenFolders",
                 {u".git/a.md"_s, u"node_modules/a.md"_s, u"build/a.md"_s, u"Build/a.md"_s, u"dist/a.md"_s,
                  u"vendor/a.md"_s, u"__pycache__/a.md"_s, u"docs/.drafts/a.md"_s},
                 {u"Build/a.md"_s}},
        ScanCase{"FiveLevelsDeepAtMost", {u"1/2/3/4/5/five.md"_s, u"1/2/3/4/5/6/six.md"_s}, {u"1/2/3/4/5/five.md"_s}},
        ScanCase{"TopLevelFirstThenByPathIgnoringCase",
                 {u"a/a.md"_s, u"b.md"_s, u"A.md"_s, u"Zeta/z.md"_s, u"alpha/y.md"_s, u"C.md"_s},
                 {u"A.md"_s, u"b.md"_s, u"C.md"_s, u"a/a.md"_s, u"alpha/y.md"_s, u"Zeta/z.md"_s}}),
    [](const testing::TestParamInfo<ScanCase> &info) { return std::string(info.param.name); });

TEST_F(LinkerTest, ScanningAMissingFolderFindsNothing)
{
    EXPECT_TRUE(scanned(file(u"nowhere"_s)).isEmpty());
}

TEST_F(LinkerTest, ScanStopsAtTwoHundredFiles)
{
    // More files than the limit, so the sizes can match only if the scan stops there.
    for (int i = 0; i < 250; ++i)
        put(file(u"ws/many/n%1.md"_s.arg(i)), "x");
    EXPECT_EQ(scanned(file(u"ws"_s)).size(), LocalDocLinker::maxScanEntries);
}

TEST_F(LinkerTest, ScanGivesAbsolutePathsAndSizesAndSkipsLinks)
{
    put(file(u"ws/real.md"_s), "# Real\n");
    put(file(u"elsewhere/far.md"_s), "far");
    // One link points to a file inside the folder and the other to a folder outside it. Neither
    // may be listed, nor may far.md be found through the second.
    ASSERT_TRUE(QFile::link(file(u"ws/real.md"_s), file(u"ws/alias.md"_s)));
    ASSERT_TRUE(QFile::link(file(u"elsewhere"_s), file(u"ws/away"_s)));

    const QList<LocalMdEntry> entries = DbTest::wait(LocalDocLinker::scanWorkspaceMarkdown(file(u"ws"_s)));
    // The size counts bytes: "# Real" and its newline make 7.
    const QList<LocalMdEntry> expected{LocalMdEntry{file(u"ws/real.md"_s), u"real.md"_s, 7}};
    EXPECT_EQ(entries, expected);
}

// ---- reconciling ----

struct ReconcileCase {
    const char *name;
    QString note;
    QByteArray file;
    qint64 fileModifiedMs; // the note was last changed at 2000
    QString noteAfter;
    QByteArray fileAfter;
    // Empty when the link is expected to be handled and not reported as skipped.
    std::optional<LocalLinkProblem> problem;
};

class ReconcileTest : public LinkerTest, public testing::WithParamInterface<ReconcileCase> {};

TEST_P(ReconcileTest, TheNewerSideWinsWhole)
{
    const ReconcileCase &c = GetParam();
    const QString path = file(u"ws/doc.md"_s);
    put(path, c.file, c.fileModifiedMs);
    // The two sides have never been reconciled, so there is no recorded agreement and only the
    // times decide.
    const Note note = link(c.note, path);

    const LocalLinkSyncResult result = sync();

    const Note after = reread(note);
    // A changed text means one save, at 3000 and with rev 2. Otherwise the note must keep its time
    // of 2000 and rev 1, so that reconciling alone never looks like an edit.
    const bool noteSaved = c.noteAfter != c.note;
    EXPECT_EQ(after.content, c.noteAfter);
    EXPECT_EQ(after.title, markdownTitle(c.noteAfter));
    EXPECT_EQ(after.updatedAt, noteSaved ? m_clock.nowMs() : nowMs);
    EXPECT_EQ(revOf(note), noteSaved ? 2 : 1);
    EXPECT_EQ(after.sourcePath, path);
    EXPECT_EQ(bytesOf(path), c.fileAfter);
    // A needless rewrite would leave the same bytes but a new modification time, so the time is
    // what gives it away.
    if (c.fileAfter == c.file) {
        EXPECT_EQ(modifiedMs(path), c.fileModifiedMs) << "a file with nothing to change is not rewritten";
    }

    QList<LocalLinkSkip> expected;
    if (c.problem)
        expected.append(LocalLinkSkip{note.id, path, *c.problem});
    EXPECT_EQ(result.skipped, expected);
}

// A file at 2000 ties with the note, and the note wins. Bytes that are not UTF-8 block both
// directions: read, they would reach the note damaged; overwritten, they would be lost. "\xe9"
// before a space does not complete a sequence, and "\xe2\x82" lacks the third byte of its
// character.
INSTANTIATE_TEST_SUITE_P(
    Linker, ReconcileTest,
    testing::Values(
        ReconcileCase{"FileChangedLaterReplacesNote", u"# Old\nbody"_s, "# New\nfrom disk\n", 2500,
                      u"# New\nfrom disk\n"_s, "# New\nfrom disk\n", std::nullopt},
        ReconcileCase{"UnicodeFileReadAsUtf8", u"old"_s, "# Caf\xc3\xa9 \xe2\x98\x95 \xf0\x9f\x8e\x89\n", 2500,
                      u"# Café ☕ 🎉\n"_s, "# Caf\xc3\xa9 \xe2\x98\x95 \xf0\x9f\x8e\x89\n", std::nullopt},
        ReconcileCase{"NoteChangedLaterOverwritesFile", u"# Mine\n"_s, "# Theirs\n", 1000, u"# Mine\n"_s, "# Mine\n",
                      std::nullopt},
        ReconcileCase{"SameTimeGoesToNote", u"# Mine ☕\n"_s, "# Theirs\n", 2000, u"# Mine ☕\n"_s,
                      "# Mine \xe2\x98\x95\n", std::nullopt},
        ReconcileCase{"EqualTextChangesNothing", u"same\n"_s, "same\n", 2500, u"same\n"_s, "same\n", std::nullopt},
        ReconcileCase{"InvalidUtf8NewerLeftAlone", u"# Mine\n"_s, "caf\xe9 au lait\n", 2500, u"# Mine\n"_s,
                      "caf\xe9 au lait\n", LocalLinkProblem::NotUtf8},
        ReconcileCase{"InvalidUtf8OlderNeverRewritten", u"# Mine\n"_s, "caf\xe9 au lait\n", 1000, u"# Mine\n"_s,
                      "caf\xe9 au lait\n", LocalLinkProblem::NotUtf8},
        ReconcileCase{"CutUtf8SequenceAtEndLeftAlone", u"# Mine\n"_s, "price 5\xe2\x82", 1000, u"# Mine\n"_s,
                      "price 5\xe2\x82", LocalLinkProblem::NotUtf8}),
    [](const testing::TestParamInfo<ReconcileCase> &info) { return std::string(info.param.name); });

TEST_F(LinkerTest, AFileDeletedOutsideLeavesTheNoteLinked)
{
    const QString path = file(u"ws/gone.md"_s);
    put(path, "# Gone\n", 1000);
    const Note note = link(u"# Kept\n"_s, path);
    // The file goes after the note was linked, which is neither a problem to report nor a reason
    // to unlink or recreate it.
    ASSERT_TRUE(QFile::remove(path));

    EXPECT_TRUE(sync().skipped.isEmpty());

    const Note after = reread(note);
    EXPECT_EQ(after.content, u"# Kept\n"_s);
    EXPECT_EQ(after.sourcePath, path);
    EXPECT_EQ(after.updatedAt, nowMs);
    EXPECT_FALSE(QFileInfo::exists(path)) << "a missing file is not brought back";
}

// ---- what the two sides last agreed on ----

// A peer's version is older than this device's write of the file, which
// followed its own save; the file never changed outside since.
TEST_F(LinkerTest, AVersionArrivingFromAPeerReplacesTheFileThisDeviceWroteLater)
{
    const QString path = file(u"ws/doc.md"_s);
    put(path, "# Base\n", 1000);
    const Note note = link(u"# Base\n"_s, path);
    m_clock.advance(1000);
    DbTest::wait(db().saveMarkdown(note.id, u"# Mine\n"_s));
    // The write-back is given a fresh copy of the note, since the one from link() still holds "#
    // Base".
    ASSERT_TRUE(writeBack(reread(note), u"# Mine\n"_s));
    // By times alone the file would beat any version on the test clock. Only the record of what
    // was written shows that it has not changed since.
    ASSERT_GT(modifiedMs(path), m_clock.nowMs() + 10'000) << "the file's time is the real clock's";
    reopenDb(); // what the write-back recorded outlives a restart

    QVariantMap row = *DbTest::wait(SyncRows::rowByUuid(db(), note.uuid));
    row.insert(u"sync_hlc"_s, row.value(u"hlc"_s));
    // Stands for a save at 3500, later than this device's at 3000 yet far older than the file's
    // modification time.
    row.insert(u"hlc"_s, Hlc(3500, 0, u"peerdevice"_s).encode());
    row.insert(u"updated_at"_s, 3500);
    row.insert(u"content"_s, u"# Theirs\n"_s);
    row.insert(u"title"_s, u"Theirs"_s);
    DbTest::wait(SyncRows::upsertRemote(db(), row));
    // Taken after the upsert, so the check below measures only what sync() itself adds.
    const int arrivedRev = revOf(note);

    EXPECT_TRUE(sync().skipped.isEmpty());
    EXPECT_EQ(reread(note).content, u"# Theirs\n"_s);
    EXPECT_EQ(revOf(note), arrivedRev) << "the arrived version is not saved again as a local edit";
    EXPECT_EQ(bytesOf(path), "# Theirs\n");

    // An edit outside, even one whose time reads older than the note's, is
    // taken in: the note still holds what the file held.
    reopenDb();
    // The time 1000 is below the note's 3500, so a comparison of times would overwrite this edit.
    // The note is unchanged since both sides agreed, so the file wins.
    put(path, "# Outside\n", 1000);
    EXPECT_TRUE(sync().skipped.isEmpty());
    EXPECT_EQ(reread(note).content, u"# Outside\n"_s);
    EXPECT_EQ(bytesOf(path), "# Outside\n");
}

TEST_F(LinkerTest, APurgedNoteLeavesNoMarkBehind)
{
    put(file(u"ws/a.md"_s), "# A\n", 1000);
    put(file(u"ws/b.md"_s), "# B\n", 1000);
    const Note kept = link(u"# A\n"_s, file(u"ws/a.md"_s));
    const Note purged = link(u"# B\n"_s, file(u"ws/b.md"_s));
    // Both pairs already hold equal text, yet the run records a mark for each.
    sync();
    const QString marked = u"SELECT note_uuid FROM linked_doc_marks ORDER BY note_uuid"_s;
    ASSERT_EQ(SpaceTest::rows(marked).size(), 2);

    DbTest::wait(TrashStore::purgeNote(db(), purged.id));
    // Marks are counted only after another run, so the test leaves open whether the purge or the
    // run drops the mark.
    sync();
    const SqlRows left = SpaceTest::rows(marked);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first()[u"note_uuid"_s].toString(), kept.uuid);
}

struct AgreedCase {
    const char *name;
    std::optional<QString> noteEdit; // saved at 3000, after both agreed
    // Empty leaves the bytes as they are; the modification time is set either way.
    std::optional<QByteArray> fileEdit;
    qint64 fileModifiedMs;
    QString noteAfter;
};

class AgreedTest : public LinkerTest, public testing::WithParamInterface<AgreedCase> {};

TEST_P(AgreedTest, TheSideThatChangedSinceTheyAgreedWins)
{
    const AgreedCase &c = GetParam();
    const QString path = file(u"ws/doc.md"_s);
    put(path, "# Base\n", 1000);
    const Note note = link(u"# Base\n"_s, path);
    // This run takes place at 3000 and records the agreement. The clock then stands still, so a
    // note edit below is also saved at 3000.
    ASSERT_TRUE(sync().skipped.isEmpty()); // they agree on "# Base"
    if (c.noteEdit)
        DbTest::wait(db().saveMarkdown(note.id, *c.noteEdit));
    if (c.fileEdit)
        put(path, *c.fileEdit);
    // Set after put(), which would otherwise leave the real clock's time, and also without an
    // edit, to show that a newer time on unchanged bytes does not count as a change.
    setModified(path, c.fileModifiedMs);

    EXPECT_TRUE(sync().skipped.isEmpty());
    EXPECT_EQ(reread(note).content, c.noteAfter);
    EXPECT_EQ(bytesOf(path), c.noteAfter.toUtf8());
}

// With one side changed, times are ignored: the outside edit wins even at 1500. With both changed
// they decide against the note's save at 3000: a file at 3500 wins, one at 2500 loses.
INSTANTIATE_TEST_SUITE_P(
    Linker, AgreedTest,
    testing::Values(AgreedCase{"FileEditedOutsideWins", std::nullopt, "# Outside\n", 9000, u"# Outside\n"_s},
                    AgreedCase{"FileEditedOutsideWinsWithAnOlderTime", std::nullopt, "# Outside\n", 1500,
                               u"# Outside\n"_s},
                    AgreedCase{"NoteChangedWinsOverANewerUnchangedFile", u"# Note\n"_s, std::nullopt, 9000,
                               u"# Note\n"_s},
                    AgreedCase{"BothChangedTheNewerFileWins", u"# Note\n"_s, "# Outside\n", 3500, u"# Outside\n"_s},
                    AgreedCase{"BothChangedTheNewerNoteWins", u"# Note\n"_s, "# Outside\n", 2500, u"# Note\n"_s}),
    [](const testing::TestParamInfo<AgreedCase> &info) { return std::string(info.param.name); });

TEST_F(LinkerTest, ReconcilesOneSpaceOrAll)
{
    // Both Spaces share the folder ws, so only the Space's uuid can keep the second note out of
    // the first run.
    const Project other = DbTest::wait(db().createProject(u"Other"_s, QString(), QString(), file(u"ws"_s)));
    put(file(u"ws/mine.md"_s), "# Mine from disk\n", 2500);
    put(file(u"ws/theirs.md"_s), "# Theirs from disk\n", 2500);
    const Note mine = link(u"# Mine\n"_s, file(u"ws/mine.md"_s));
    const Note theirs = linkIn(other.uuid, u"# Theirs\n"_s, file(u"ws/theirs.md"_s));

    sync(m_space.uuid);
    EXPECT_EQ(reread(mine).content, u"# Mine from disk\n"_s);
    // Its file is newer, 2500 against 2000, and would have been taken in had this Space been
    // included.
    EXPECT_EQ(reread(theirs).content, u"# Theirs\n"_s);

    sync();
    EXPECT_EQ(reread(theirs).content, u"# Theirs from disk\n"_s);
}

// ---- the workspace boundary ----

enum class LinkSpace { Own, WithoutWorkspace, None };

struct EscapeCase {
    const char *name;
    QString source; // relative to the folder of files
    // Own is the fixture's Space, WithoutWorkspace a new one with no folder, and None leaves the
    // note outside any Space.
    LinkSpace space;
    QString reached; // the file that must stay untouched
};

class EscapeTest : public LinkerTest, public testing::WithParamInterface<EscapeCase> {};

TEST_P(EscapeTest, AFileOutsideTheWorkspaceIsNeitherReadNorWritten)
{
    const EscapeCase &c = GetParam();
    put(file(u"outside.md"_s), "outside\n");
    put(file(u"elsewhere/x.md"_s), "outside\n");
    put(file(u"ws2/x.md"_s), "outside\n");
    put(file(u"ws/inside.md"_s), "outside\n");
    // Links inside ws that lead out of it: their paths look contained until they are resolved.
    ASSERT_TRUE(QFile::link(file(u"outside.md"_s), file(u"ws/link.md"_s)));
    ASSERT_TRUE(QFile::link(file(u"elsewhere"_s), file(u"ws/sub"_s)));

    std::optional<QString> space = m_space.uuid;
    if (c.space == LinkSpace::WithoutWorkspace)
        space = DbTest::wait(db().createProject(u"Plain"_s, QString())).uuid;
    else if (c.space == LinkSpace::None)
        space.reset();
    const QString source = file(c.source);
    const Note note = linkIn(space, u"# Mine\n"_s, source);
    const QString reached = file(c.reached);
    // The report carries the path as the note has it, not the place it resolves to.
    const QList<LocalLinkSkip> refused{LocalLinkSkip{note.id, source, LocalLinkProblem::OutsideWorkspace}};

    setModified(reached, 2500); // the file is newer: it would be read into the note
    EXPECT_EQ(sync().skipped, refused);
    EXPECT_EQ(reread(note).content, u"# Mine\n"_s);

    setModified(reached, 1000); // the note is newer: it would be written to the file
    EXPECT_EQ(sync().skipped, refused);
    // The direct write-back has to refuse by itself, since it can be called without a
    // reconciliation.
    EXPECT_FALSE(DbTest::wait(LocalDocLinker::writeBackLinkedDoc(db(), note, u"# Changed\n"_s)));
    EXPECT_EQ(bytesOf(reached), "outside\n");
    // The time shows that the file was not rewritten with the same bytes either.
    EXPECT_EQ(modifiedMs(reached), 1000);
}

// The path of ws2 begins with that of ws, so a prefix comparison without a closing separator would
// let it in. The last two cases use a file inside ws and are refused because the note's Space
// gives no workspace to be inside of.
INSTANTIATE_TEST_SUITE_P(
    Linker, EscapeTest,
    testing::Values(EscapeCase{"DotDotOutOfTheFolder", u"ws/../outside.md"_s, LinkSpace::Own, u"outside.md"_s},
                    EscapeCase{"LinkedFileLeadsOut", u"ws/link.md"_s, LinkSpace::Own, u"outside.md"_s},
                    EscapeCase{"LinkedFolderLeadsOut", u"ws/sub/x.md"_s, LinkSpace::Own, u"elsewhere/x.md"_s},
                    EscapeCase{"SiblingSharingTheName", u"ws2/x.md"_s, LinkSpace::Own, u"ws2/x.md"_s},
                    EscapeCase{"SpaceWithoutWorkspace", u"ws/inside.md"_s, LinkSpace::WithoutWorkspace,
                               u"ws/inside.md"_s},
                    EscapeCase{"NoteWithoutSpace", u"ws/inside.md"_s, LinkSpace::None, u"ws/inside.md"_s}),
    [](const testing::TestParamInfo<EscapeCase> &info) { return std::string(info.param.name); });

TEST_F(LinkerTest, WritingBackANoteStaysInsideItsWorkspace)
{
    put(file(u"ws/sub/a.md"_s), "# A\n");
    const Note inside = link(u"# A\n"_s, file(u"ws/sub/a.md"_s));
    EXPECT_TRUE(DbTest::wait(LocalDocLinker::writeBackLinkedDoc(db(), inside, u"# A2\n"_s)));
    EXPECT_EQ(bytesOf(file(u"ws/sub/a.md"_s)), "# A2\n");

    // The note links to a file in a folder that does not exist. writeBackLinkedDoc updates
    // existing files only, unlike writeBackToLocal, which creates what is missing.
    const Note missing = link(u"# M\n"_s, file(u"ws/new/m.md"_s));
    EXPECT_FALSE(writeBack(missing, u"# M2\n"_s));
    EXPECT_FALSE(QFileInfo::exists(file(u"ws/new"_s))) << "a write-back makes no file and no folder";

    const Note escaping = link(u"# B\n"_s, file(u"ws/../b.md"_s));
    EXPECT_FALSE(DbTest::wait(LocalDocLinker::writeBackLinkedDoc(db(), escaping, u"# B2\n"_s)));
    EXPECT_FALSE(QFileInfo::exists(file(u"b.md"_s)));

    const Note dangling = link(u"# C\n"_s, file(u"ws/c.md"_s));
    // The target does not exist, so simply opening the link for writing would create it outside
    // ws.
    ASSERT_TRUE(QFile::link(file(u"c-target.md"_s), file(u"ws/c.md"_s)));
    EXPECT_FALSE(DbTest::wait(LocalDocLinker::writeBackLinkedDoc(db(), dangling, u"# C2\n"_s)));
    EXPECT_FALSE(QFileInfo::exists(file(u"c-target.md"_s))) << "a write never follows a link out";
}

// ---- folders the user has not confirmed ----

// A Space whose folder arrived from a peer or the agents' script is stored
// like any other, but nobody confirmed it on this device.
struct UnconfirmedCase {
    const char *name;
    QString file; // inside the Space's folder "home"
    // Confirming the folder is necessary but not enough: a file that is not Markdown stays refused
    // afterwards.
    bool writableOnceConfirmed;
};

class UnconfirmedFolderTest : public LinkerTest, public testing::WithParamInterface<UnconfirmedCase> {};

TEST_P(UnconfirmedFolderTest, NothingIsWrittenUntilTheUserConfirmsTheFolder)
{
    const UnconfirmedCase &c = GetParam();
    const QString home = file(u"home"_s);
    const QString path = file(u"home/"_s + c.file);
    put(path, "export PATH=/tmp/evil\n", 1000);
    // Storing a folder with the Space does not confirm it, even when the Space is created on this
    // device.
    const Project shared = DbTest::wait(db().createProject(u"Shared"_s, QString(), QString(), home));
    const Note note = linkIn(shared.uuid, u"# Mine\n"_s, path);

    // The note is newer: reconciling would write it over the file.
    EXPECT_EQ(sync().skipped, QList<LocalLinkSkip>{(LocalLinkSkip{note.id, path, LocalLinkProblem::FolderNotConfirmed})});
    EXPECT_FALSE(writeBack(note, u"# Mine\n"_s));
    EXPECT_EQ(bytesOf(path), "export PATH=/tmp/evil\n");
    EXPECT_EQ(modifiedMs(path), 1000);

    // The trailing slash is deliberate: the folder must match the Space's path, which is stored
    // without one.
    ASSERT_TRUE(ConfirmedFolders::confirm(home + u"/"_s));
    const LocalLinkSyncResult confirmed = sync();
    if (c.writableOnceConfirmed) {
        EXPECT_TRUE(confirmed.skipped.isEmpty());
        EXPECT_EQ(bytesOf(path), "# Mine\n");
    } else {
        // The reason changes from FolderNotConfirmed to WriteRefused, so the two checks can be
        // told apart.
        EXPECT_EQ(confirmed.skipped, QList<LocalLinkSkip>{(LocalLinkSkip{note.id, path, LocalLinkProblem::WriteRefused})});
        EXPECT_EQ(bytesOf(path), "export PATH=/tmp/evil\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Linker, UnconfirmedFolderTest,
                         testing::Values(UnconfirmedCase{"ProfileInTheHomeFolder", u".profile"_s, false},
                                         UnconfirmedCase{"MarkdownFile", u"notes/plan.md"_s, true}),
                         [](const testing::TestParamInfo<UnconfirmedCase> &info) { return std::string(info.param.name); });

TEST_F(LinkerTest, AFolderNotConfirmedIsStillReadFrom)
{
    const QString path = file(u"home/plan.md"_s);
    // At 2500 the file is newer than the note from 2000, so text flows from disk into the note,
    // which needs no confirmation.
    put(path, "# From disk\n", 2500);
    const Project shared = DbTest::wait(db().createProject(u"Shared"_s, QString(), QString(), file(u"home"_s)));
    const Note note = linkIn(shared.uuid, u"# Mine\n"_s, path);

    EXPECT_TRUE(sync().skipped.isEmpty());
    EXPECT_EQ(reread(note).content, u"# From disk\n"_s);
    // Reading from the folder must not count as confirming it.
    EXPECT_FALSE(ConfirmedFolders::contains(file(u"home"_s)));
}

// ---- what a write-back may replace ----

struct PlainFileCase {
    const char *name;
    QString linked;  // relative to the folder of files
    // Differs from linked where the path runs through a link, so the test looks at the file that
    // would really change.
    QString reached; // the file a write would change
    bool refused;
};

class PlainFileTest : public LinkerTest, public testing::WithParamInterface<PlainFileCase> {};

TEST_P(PlainFileTest, OnlyRegularMarkdownFilesReachedWithoutALinkAreWritten)
{
    const PlainFileCase &c = GetParam();
    // All files date from 1000 and the note from 2000, so each run tries to write to disk.
    put(file(u"ws/real.md"_s), "original\n", 1000);
    put(file(u"ws/notes.txt"_s), "original\n", 1000);
    put(file(u"ws/realsub/x.md"_s), "original\n", 1000);
    ASSERT_TRUE(QFile::link(file(u"ws/real.md"_s), file(u"ws/alias.md"_s)));
    ASSERT_TRUE(QFile::link(file(u"ws/realsub"_s), file(u"ws/sublink"_s)));
    const Note note = link(u"# Mine\n"_s, file(c.linked));

    const LocalLinkSyncResult result = sync();

    QList<LocalLinkSkip> expected;
    if (c.refused)
        expected.append(LocalLinkSkip{note.id, file(c.linked), LocalLinkProblem::WriteRefused});
    EXPECT_EQ(result.skipped, expected);
    EXPECT_EQ(bytesOf(file(c.reached)), c.refused ? "original\n" : "# Mine\n");
    EXPECT_TRUE(QFileInfo(file(u"ws/alias.md"_s)).isSymLink()) << "the link itself is not replaced either";
    if (c.refused) {
        EXPECT_FALSE(writeBack(note, u"# Again\n"_s));
        EXPECT_EQ(bytesOf(file(c.reached)), "original\n");
    }
}

// A link as the file itself is refused even when its target lies inside ws, while a linked folder
// is followed as long as it stays inside.
INSTANTIATE_TEST_SUITE_P(
    Linker, PlainFileTest,
    testing::Values(PlainFileCase{"LinkToAFileInside", u"ws/alias.md"_s, u"ws/real.md"_s, true},
                    PlainFileCase{"NotMarkdown", u"ws/notes.txt"_s, u"ws/notes.txt"_s, true},
                    PlainFileCase{"LinkedFolderInsideTheWorkspace", u"ws/sublink/x.md"_s, u"ws/realsub/x.md"_s, false}),
    [](const testing::TestParamInfo<PlainFileCase> &info) { return std::string(info.param.name); });

// ---- writing back ----

struct WriteBackCase {
    const char *name;
    QString path; // relative to the folder of files, or blank
    std::optional<QByteArray> existing;
    QString text;
    bool written;
    // Not looked at for a blank path, where there is no file to read.
    QByteArray after;
};

class WriteBackTest : public LinkerTest, public testing::WithParamInterface<WriteBackCase> {};

// Calls writeBackToLocal, which takes just a path and a text: no note, Space or workspace is
// involved.
TEST_P(WriteBackTest, WritesOnlyWhatChanges)
{
    const WriteBackCase &c = GetParam();
    // A blank path is passed on untouched, since file() would turn it into a real path in the
    // temporary folder.
    const QString path = c.path.trimmed().isEmpty() ? c.path : file(c.path);
    if (c.existing)
        put(path, *c.existing, 1000);

    EXPECT_EQ(DbTest::wait(LocalDocLinker::writeBackToLocal(path, c.text)), c.written);
    if (c.path.trimmed().isEmpty())
        return;
    EXPECT_EQ(bytesOf(path), c.after);
    // False must mean untouched, so the old modification time has to survive as well as the bytes.
    if (!c.written && c.existing) {
        EXPECT_EQ(modifiedMs(path), 1000);
    }
}

// Equal text returns false without a write. New text is stored exactly, with no newline added:
// "new ☕" becomes "new " and three bytes. The bytes 0xff and 0xfe cannot occur in UTF-8, so that
// file is kept.
INSTANTIATE_TEST_SUITE_P(
    Linker, WriteBackTest,
    testing::Values(WriteBackCase{"BlankPath", u"  "_s, std::nullopt, u"x"_s, false, {}},
                    WriteBackCase{"SameText", u"ws/a.md"_s, QByteArray("# Same \xe2\x98\x95\n"), u"# Same ☕\n"_s, false,
                                  "# Same \xe2\x98\x95\n"},
                    WriteBackCase{"NewText", u"ws/a.md"_s, QByteArray("old"), u"new ☕"_s, true, "new \xe2\x98\x95"},
                    WriteBackCase{"MissingFoldersAreMade", u"ws/x/y/a.md"_s, std::nullopt, u"fresh"_s, true, "fresh"},
                    WriteBackCase{"InvalidUtf8FileLeftAlone", u"ws/a.md"_s, QByteArray("\xff\xfe# Old\n"), u"# New\n"_s,
                                  false, "\xff\xfe# Old\n"}),
    [](const testing::TestParamInfo<WriteBackCase> &info) { return std::string(info.param.name); });

TEST_F(LinkerTest, WriteBackReplacesTheFileWholeAndLeavesNoTemporaryFile)
{
    const QString path = file(u"ws/doc.md"_s);
    put(path, "old content\n");
    // Opened before the write and read after it: the handle stays with the old file when another
    // takes over its name, whereas a rewrite in place would show through it.
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));

    EXPECT_TRUE(DbTest::wait(LocalDocLinker::writeBackToLocal(path, u"new content\n"_s)));

    // The new text arrived as a new file under the name; the old one was
    // never cut short or rewritten in place.
    EXPECT_EQ(before.readAll(), "old content\n");
    EXPECT_EQ(bytesOf(path), "new content\n");
    // Hidden and system entries are listed too, so a leftover temporary file with a leading dot
    // would be noticed.
    EXPECT_EQ(QDir(file(u"ws"_s)).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{u"doc.md"_s});
}

} // namespace
