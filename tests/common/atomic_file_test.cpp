/*
 * Checks that writeFileAtomically either replaces a file completely or leaves the old one as it
 * was, with nothing else in the folder. Each test starts from a fresh temporary folder holding
 * note.md with known content, then compares the file and the folder listing after a write. Two
 * tests change state outside the file, a process limit and the folder's permissions, and must put
 * it back before they return.
 */
#include "app/common/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened from passing for an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList entries(const QString &folder)
{
    // Hidden entries are included so that a leftover temporary file with a leading dot would show
    // up.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

class AtomicFile : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("note.md"));
        ASSERT_TRUE(writeFileAtomically(m_path, "old content").ok());
    }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(AtomicFile, ReplacesContentAndKeepsPermissions)
{
    ASSERT_TRUE(QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner));

    const Result<void> written = writeFileAtomically(m_path, "new content\n");
    ASSERT_TRUE(written.ok()) << written.error().message.toStdString();
    EXPECT_EQ(readAll(m_path), "new content\n");
    // A private file stays private: nobody else may read the replacement.
    const QFile::Permissions permissions = QFile::permissions(m_path);
    EXPECT_TRUE(permissions.testFlag(QFile::ReadOwner) && permissions.testFlag(QFile::WriteOwner));
    EXPECT_FALSE(permissions & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther));

    // Empty content is a valid write and leaves an empty file, not a missing one.
    ASSERT_TRUE(writeFileAtomically(m_path, QByteArray()).ok());
    EXPECT_EQ(readAll(m_path), QByteArray());
    EXPECT_EQ(entries(m_dir.path()), QStringList{QStringLiteral("note.md")});
}

// A write that fails half-way (here: the file-size limit stops it after a few
// bytes, as a full disk would) must leave the old file whole.
TEST_F(AtomicFile, FailedWriteKeepsOldContent)
{
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    // Only the soft limit is lowered, so the process may raise it again afterwards. The write
    // below asks for 65536 bytes and is stopped at 64.
    small.rlim_cur = 64;
    // Going over the limit raises SIGXFSZ, which by default kills the process; once ignored, the
    // write returns an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    const Result<void> written = writeFileAtomically(m_path, QByteArray(64 * 1024, 'x'));

    // Restored before the first assertion, since a failing ASSERT would return with the limit
    // still in force for later tests.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().code, QStringLiteral("write-failed"));
    EXPECT_TRUE(written.error().message.contains(QStringLiteral("note.md")));
    EXPECT_EQ(readAll(m_path), "old content");
    EXPECT_EQ(entries(m_dir.path()), QStringList{QStringLiteral("note.md")});
}

TEST_F(AtomicFile, ReadOnlyFolderKeepsOldContent)
{
    const QString folder = m_dir.path();
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    QFile probe(m_dir.filePath(QStringLiteral("probe")));
    // Root can write here despite the missing permission bit, so the probe decides whether the
    // test means anything.
    const bool folderStillWritable = probe.open(QIODevice::WriteOnly);
    if (!folderStillWritable) {
        const Result<void> written = writeFileAtomically(m_path, "new content");
        EXPECT_FALSE(written.ok());
        EXPECT_EQ(readAll(m_path), "old content");
    }
    probe.close();
    probe.remove();
    // Comes before the skip, which returns from the test; the temporary folder needs its write bit
    // back to be emptied.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (folderStillWritable)
        GTEST_SKIP() << "permission bits do not bind this user (root)";
}

TEST_F(AtomicFile, ParentFoldersAreCreatedOnlyWhenAsked)
{
    const QString nested = m_dir.filePath(QStringLiteral("a/b/c.txt"));

    const Result<void> refused = writeFileAtomically(nested, "x");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, QStringLiteral("write-failed"));
    // Not even the topmost missing parent may be left behind by a refused write.
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("a"))));

    ASSERT_TRUE(writeFileAtomically(nested, "x", ParentFolders::Create).ok());
    EXPECT_EQ(readAll(nested), "x");
}

} // namespace
