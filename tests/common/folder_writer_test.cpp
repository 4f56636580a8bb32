/*
 * Tests writing files into one folder in two steps, on a POSIX file system. A FolderWriter is
 * opened on the folder, stage() takes a name and its bytes without anything showing under that
 * name, and commit() puts the staged files in place and returns a list of errors, empty on
 * success. writeFileInFolder() handles a single file and reports through its Result. The tests
 * plant links and other objects under the target name and then check the folder, and the place
 * beside it, for changes.
 */
#include "app/common/folder_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Returns a marker when the file cannot be opened, so that a missing file is not taken for an
// empty one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Hidden and System are needed to see leftovers with a leading dot, dangling links and fifos. QDir
// sorts by name, so the result can be compared with a fixed list.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Gives each test a new temporary directory with the target folder one level below its top. Files
// beside the folder can thus be checked, and everything is removed with m_dir.
class FolderWriterTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(folder()));
    }

    QString folder() const { return m_dir.filePath(u"media"_s); }
    QString inFolder(const QString &name) const { return QDir(folder()).filePath(name); }
    // Only builds the path; a test that needs the file creates it.
    QString outside() const { return m_dir.filePath(u"outside.txt"_s); }

    QTemporaryDir m_dir;
};

} // namespace

// Whatever stands under the name and is no regular file stays as it was,
// and nothing is written through it.
TEST_F(FolderWriterTest, ANameHoldingALinkOrAnythingButAFileIsRefused)
{
    struct Case {
        const char *what;
        // Tells whether the object could be created, so that a failed setup is not mistaken for a
        // refusal.
        std::function<bool()> plant;
    };
    const std::vector<Case> cases = {
        {"a link to a file outside", [&] { return QFile::link(outside(), inFolder(u"x.png"_s)); }},
        {"a dangling link", [&] { return QFile::link(m_dir.filePath(u"new.txt"_s), inFolder(u"x.png"_s)); }},
        {"a link to a folder", [&] { return QFile::link(m_dir.path(), inFolder(u"x.png"_s)); }},
        {"a folder", [&] { return QDir().mkpath(inFolder(u"x.png"_s)); }},
        {"a fifo", [&] { return ::mkfifo(QFile::encodeName(inFolder(u"x.png"_s)).constData(), 0600) == 0; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, so that damage done in one case cannot carry over to the
        // next.
        QFile original(outside());
        ASSERT_TRUE(original.open(QIODevice::WriteOnly));
        original.write("theirs");
        original.close();
        ASSERT_TRUE(c.plant());

        const Result<void> written = writeFileInFolder(folder(), u"x.png"_s, "ours");
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().code, u"not-regular-file"_s);
        EXPECT_EQ(readAll(outside()), "theirs");
        // Opening the dangling link for writing would create its target, so the target must still
        // be missing.
        EXPECT_FALSE(QFile::exists(m_dir.filePath(u"new.txt"_s)));
        EXPECT_EQ(entries(folder()), QStringList{u"x.png"_s}) << "no temporary file is left";
        // Frees the name for the next case. remove() must come first: it deletes a link itself,
        // while removeRecursively() on the link to a folder would empty the folder it points to.
        // Only the real folder gets to the second call.
        ASSERT_TRUE(QFile::remove(inFolder(u"x.png"_s)) || QDir(inFolder(u"x.png"_s)).removeRecursively());
    }
}

// A link planted after the bytes were staged is refused at the rename, and
// replaced by nothing.
TEST_F(FolderWriterTest, ALinkPlantedBeforeTheCommitIsRefusedToo)
{
    Result<FolderWriter> writer = FolderWriter::open(folder());
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer.value().stage(u"late.png"_s, "ours"));
    // No file exists at outside() in this test, so the link dangles, and a write through it would
    // show as a new file there.
    ASSERT_TRUE(QFile::link(outside(), inFolder(u"late.png"_s)));
    const QList<Error> failures = writer.value().commit();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.first().code, u"not-regular-file"_s);
    EXPECT_FALSE(QFile::exists(outside()));
    // The writer is still alive here, so the failed commit itself must have cleared away the
    // staged bytes.
    EXPECT_EQ(entries(folder()), QStringList{u"late.png"_s});
}

TEST_F(FolderWriterTest, StagedFilesAppearOnlyAtTheCommitAndAReplacedFileKeepsItsMode)
{
    QFile kept(inFolder(u"kept.png"_s));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("old");
    kept.close();
    ASSERT_TRUE(QFile::setPermissions(kept.fileName(), QFile::ReadOwner | QFile::WriteOwner));
    {
        // The inner scope ends the writer's life before the folder is listed, which is when the
        // uncommitted file has to vanish.
        Result<FolderWriter> writer = FolderWriter::open(folder());
        ASSERT_TRUE(writer);
        for (const QString &name : {u"a.png"_s, u"b.wav"_s, u"kept.png"_s})
            ASSERT_TRUE(writer.value().stage(name, name.toUtf8() + " bytes"));
        // Until the commit, readers of an existing name still get the old content.
        EXPECT_EQ(readAll(inFolder(u"kept.png"_s)), "old");
        EXPECT_FALSE(QFile::exists(inFolder(u"a.png"_s)));
        EXPECT_TRUE(writer.value().commit().isEmpty());
        // Staged and dropped without a commit: nothing of it stays.
        ASSERT_TRUE(writer.value().stage(u"dropped.png"_s, "never"));
    }
    EXPECT_EQ(entries(folder()), (QStringList{u"a.png"_s, u"b.wav"_s, u"kept.png"_s}));
    EXPECT_EQ(readAll(inFolder(u"b.wav"_s)), "b.wav bytes");
    EXPECT_EQ(readAll(inFolder(u"kept.png"_s)), "kept.png bytes");
    const QFile::Permissions mode = QFile::permissions(inFolder(u"kept.png"_s));
    EXPECT_TRUE(mode.testFlag(QFile::ReadOwner) && mode.testFlag(QFile::WriteOwner));
    EXPECT_FALSE(mode & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther));

    // A name that leads out of the folder is refused as an argument, with a code other than the
    // one for a link.
    const Result<void> bad = writeFileInFolder(folder(), u"../escape.png"_s, "x");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().code, u"invalid-argument"_s);
}
