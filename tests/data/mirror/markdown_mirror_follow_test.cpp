#include "app/data/memory/memory_store.h"
#include "app/data/notes/note_doc.h"
#include "app/data/store/trash_store.h"
#include "tests/data/mirror_home_fixture.h"
#include "tests/data/shown_language.h"
#include "tests/support/qt_printers.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

using DbTest::wait;

// One mirror that lives through the test, as the application's does: a full
// check first, then runs that follow the changes.
class MarkdownMirrorFollowTest : public MirrorHomeFixture {
protected:
    MirrorStats fullCheck() { return wait(m_mirror.syncAll(db())); }

    // A run after changes, which must have followed them without reading
    // a file back or listing a folder.
    MirrorStats follow()
    {
        const MirrorStats stats = wait(m_mirror.syncChanged(db()));
        EXPECT_TRUE(stats.failure.isEmpty()) << stats.failure.toStdString();
        EXPECT_FALSE(stats.full) << "a full check instead of following the changes";
        EXPECT_EQ(stats.readBack, 0);
        EXPECT_EQ(stats.listings, 0);
        return stats;
    }

    // Every regular file under root by its path below root, with its
    // content.
    static QMap<QString, QByteArray> treeOf(const QString &root)
    {
        QMap<QString, QByteArray> tree;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            tree.insert(QDir(root).relativeFilePath(path), contentOf(path));
        }
        return tree;
    }

    // The tree a full check of the library as it is now writes into an empty
    // folder.
    QMap<QString, QByteArray> freshTree()
    {
        const QString root = home() + u"/Fresh"_s;
        QDir(root).removeRecursively();
        const MirrorStats stats = wait(MarkdownMirror(root + u"/notes"_s).syncAll(db()));
        EXPECT_TRUE(stats.failure.isEmpty()) << stats.failure.toStdString();
        return treeOf(root);
    }

    // Each file's inode and change time: a file rewritten or touched gets
    // another.
    static QMap<QString, std::pair<ino_t, qint64>> stampsOf(const QString &root)
    {
        QMap<QString, std::pair<ino_t, qint64>> stamps;
        for (const QString &path : treeOf(root).keys()) {
            struct stat info {};
            ::lstat(QFile::encodeName(root + u'/' + path).constData(), &info);
            stamps.insert(path, {info.st_ino, qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec});
        }
        return stamps;
    }

    MarkdownMirror m_mirror{notesDir()};
};

// Every kind of change, followed one at a time, leaves the tree a full check
// of the library would write.
TEST_F(MarkdownMirrorFollowTest, FollowingEachChangeGivesTheTreeOfAFullCheck)
{
    const ShownLanguage english(true);
    const Project research = wait(db().createProject(u"Research"_s, QString()));
    const Project papers = wait(db().createProject(u"Papers"_s, research.uuid));
    const Note memoNote = memo(u"buy milk #home"_s);
    const Note paper = doc(u"# Paper\n\nbody"_s, papers.uuid);
    const Note draft = doc(u"# Draft\n\nfirst"_s, research.uuid);
    const Note map = wait(db().createDoc(u"# Map\n- a\n- b"_s,
                                         CreateDocOptions{.kind = NoteKind::Mindmap, .projectUuid = research.uuid}));
    ASSERT_TRUE(fullCheck().failure.isEmpty());
    ASSERT_EQ(treeOf(mirrorRoot()), freshTree());

    Note added;
    const QList<std::pair<const char *, std::function<void()>>> changes = {
        {"a memo's text and tags", [&] {
             wait(db().updateContent(memoNote.id, u"buy bread #shop"_s, NoteDoc::fromLegacy(u"buy bread #shop"_s)));
         }},
        {"a document's body", [&] { wait(db().saveMarkdown(draft.id, u"# Draft\n\nsecond"_s)); }},
        {"a document's title (its file moves)", [&] { wait(db().saveMarkdown(draft.id, u"# Final\n\nsecond"_s)); }},
        {"a new note in a Space", [&] { added = doc(u"# Added"_s, papers.uuid); }},
        {"a pin (the Space file's order)", [&] { wait(db().setPinned(paper.id, true)); }},
        {"a move to another Space", [&] { wait(db().setNoteProject(draft.id, papers.uuid)); }},
        {"a move out of every Space", [&] { wait(db().setNoteProject(map.id, QString())); }},
        {"a memo turned into a document", [&] { wait(db().upgradeToDoc(reread(memoNote))); }},
        {"a note to the trash", [&] { wait(TrashStore::deleteNote(db(), reread(paper))); }},
        {"a note back from the trash", [&] { wait(TrashStore::restoreNote(db(), paper.id)); }},
        {"a note purged", [&] {
             wait(TrashStore::deleteNote(db(), reread(added)));
             wait(TrashStore::purgeNote(db(), added.id));
         }},
        {"a Space renamed (its notes' path)", [&] {
             wait(db().updateProject(research.uuid, ProjectUpdate{.name = u"Studies"_s}));
         }},
        {"a Space's main document", [&] {
             wait(db().updateProject(papers.uuid, ProjectUpdate{.mainDocUuid = draft.uuid}));
         }},
        {"a peer's row written as sync writes it", [&] {
             execute(u"UPDATE notes SET title = 'Peer title', content = '# Peer title', hlc = 'x' WHERE id = ?"_s,
                     {paper.id});
         }},
        {"a Space deleted", [&] { wait(db().deleteProject(papers.uuid)); }},
        {"a memory scene", [&] {
             wait(MemoryStore::createMemoryScene(db(), NewMemoryScene{.name = u"Deep Work"_s}));
         }},
    };
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        follow();
        EXPECT_EQ(treeOf(mirrorRoot()), freshTree());
    }

    // Nothing was left for a full check to mend.
    const MirrorStats check = fullCheck();
    EXPECT_EQ(check.written, 0);
    EXPECT_EQ(check.deleted, 0);
}

// An edit writes its note's file and nothing else: every other file keeps
// its inode and time, and the run reads none back. A file changed or removed
// outside the program is not seen until the next full check mends it.
TEST_F(MarkdownMirrorFollowTest, AnEditWritesItsNoteAndTouchesNoOtherFile)
{
    const Project space = wait(db().createProject(u"Research"_s, QString()));
    const Note edited = doc(u"# Paper\n\nbody"_s, space.uuid);
    const Note other = memo(u"other"_s);
    for (int i = 0; i < 5; ++i)
        doc(u"# Doc %1"_s.arg(i), space.uuid);
    fullCheck();
    const QString editedFile = notesDir() + u'/' + MarkdownMirror::fileNameFor(edited);
    const QString otherFile = notesDir() + u'/' + MarkdownMirror::fileNameFor(other);
    writeFile(otherFile, "changed outside");
    QMap<QString, std::pair<ino_t, qint64>> before = stampsOf(mirrorRoot());

    wait(db().saveMarkdown(edited.id, u"# Paper\n\nbody, longer"_s));
    const MirrorStats stats = follow();
    EXPECT_EQ(stats.written, 1) << "the note; its Space's file lists the same title";
    EXPECT_EQ(stats.deleted, 0);
    QMap<QString, std::pair<ino_t, qint64>> after = stampsOf(mirrorRoot());
    const QString editedPath = u"notes/"_s + MarkdownMirror::fileNameFor(edited);
    EXPECT_NE(after.take(editedPath), before.take(editedPath));
    EXPECT_EQ(after, before);
    EXPECT_EQ(contentOf(editedFile), MarkdownMirror::renderNote(reread(edited), u"Research"_s).toUtf8());
    EXPECT_EQ(contentOf(otherFile), "changed outside") << "not looked at";

    ASSERT_TRUE(QFile::remove(editedFile));
    const MirrorStats check = fullCheck();
    EXPECT_EQ(check.written, 2);
    EXPECT_EQ(contentOf(otherFile), MarkdownMirror::renderNote(reread(other), std::nullopt).toUtf8());
    EXPECT_EQ(treeOf(mirrorRoot()), freshTree());
}

// Notes that share date, title and the first 8 hex digits of their uuid (a
// peer chooses its uuids) each get a file, whole; each keeps its file
// through edits and later runs, and a third such note moves none.
TEST_F(MarkdownMirrorFollowTest, NotesThatShareAFileNameGetAFileEachAndKeepIt)
{
    const Note first = doc(u"# Same title\n\nfirst"_s);
    const Note second = doc(u"# Same title\n\nsecond"_s);
    execute(u"UPDATE notes SET uuid = ?, created_at = ? WHERE id = ?"_s,
            {first.uuid.first(8) + u"-0000-4000-8000-000000000001"_s, first.createdAt, second.id});
    ASSERT_EQ(MarkdownMirror::fileNameFor(reread(first)), MarkdownMirror::fileNameFor(*wait(db().findByUuid(
                                                              first.uuid.first(8) + u"-0000-4000-8000-000000000001"_s))));
    const auto filesOf = [&] {
        QList<Note> notes = wait(db().list());
        std::sort(notes.begin(), notes.end(), [](const Note &a, const Note &b) { return a.id < b.id; });
        return notes;
    };
    const auto expectAFileEach = [&](const QList<Note> &notes) {
        const QStringList names = MarkdownMirror::fileNamesFor(notes);
        QStringList sorted = names;
        sorted.sort();
        EXPECT_EQ(entries(u"notes"_s), sorted);
        for (qsizetype i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(contentOf(notesDir() + u'/' + names[i]),
                      MarkdownMirror::renderNote(notes[i], std::nullopt).toUtf8());
        }
        return names;
    };

    fullCheck();
    const QStringList names = expectAFileEach(filesOf());
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names.first(), MarkdownMirror::fileNameFor(reread(first)));
    EXPECT_NE(names.last(), names.first());

    for (const Note &edited : {second, first}) {
        wait(db().saveMarkdown(edited.id, u"# Same title\n\nedited"_s));
        follow();
        EXPECT_EQ(expectAFileEach(filesOf()), names);
    }

    // A third note of the same name, from a peer, with a uuid that sorts
    // first: it takes a longer name, and the two files stay where they are.
    const Note third = doc(u"# Same title\n\nthird"_s);
    execute(u"UPDATE notes SET uuid = ?, created_at = ? WHERE id = ?"_s,
            {first.uuid.first(8) + u"-0000-0000-0000-000000000000"_s, first.createdAt, third.id});
    follow();
    const QStringList three = expectAFileEach(filesOf());
    EXPECT_EQ(three.mid(0, 2), names);

    // A restart's full check keeps every name.
    const MirrorStats check = wait(MarkdownMirror(notesDir()).syncAll(db()));
    EXPECT_EQ(check.written, 0);
    EXPECT_EQ(check.deleted, 0);
}

// Without what it wrote to go by, a run looks at everything: before the
// first check, after the store was reopened, and when the files' language
// changed.
TEST_F(MarkdownMirrorFollowTest, WithoutALedgerToGoByARunIsAFullCheck)
{
    const ShownLanguage chinese(false);
    memo(u"a memo"_s);
    EXPECT_TRUE(wait(m_mirror.syncChanged(db())).full) << "nothing written yet";
    memo(u"another"_s);
    follow();

    {
        const ShownLanguage english(true);
        memo(u"a third"_s);
        EXPECT_TRUE(wait(m_mirror.syncChanged(db())).full) << "the memory files' words change";
    }
    memo(u"a fourth"_s);
    EXPECT_TRUE(wait(m_mirror.syncChanged(db())).full);

    reopenDb();
    memo(u"after reopening"_s);
    const MirrorStats reopened = wait(m_mirror.syncChanged(db()));
    EXPECT_TRUE(reopened.full) << "writes may have passed unseen";
    EXPECT_EQ(treeOf(mirrorRoot()), freshTree());
    memo(u"and then"_s);
    follow();
    EXPECT_EQ(treeOf(mirrorRoot()), freshTree());
}

} // namespace
