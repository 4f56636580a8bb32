/*
 * Checks the life of a private temporary folder against the real file system: how it is created,
 * what happens when its path is taken over, and how it is removed. The tests ask path() for the
 * folder, change the disk behind the object's back and ask again, since path() is where a lost
 * folder is noticed and replaced. Removal is tested by letting the object go out of scope.
 */
#include "runner/voice_engine/private_temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Uses lstat so that a symlink is judged itself, not its target. A failed call gives 0, which can
// never pass for the expected 0700.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(PrivateTempFolder, IsMadeClosedToOthersUnderARandomName)
{
    PrivateTempFolder first(QStringLiteral("tessaline-test"));
    PrivateTempFolder second(QStringLiteral("tessaline-test"));
    const QString path = first.path();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(first.path(), path); // kept while it stays ours
    EXPECT_NE(second.path(), path);
    EXPECT_EQ(QFileInfo(path).absoluteDir(), QDir(QDir::tempPath()));
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("tessaline-test-")));
    EXPECT_EQ(modeOf(path), mode_t(0700));
}

// A temp cleaner removes the folder and somebody puts something else under
// the same name: the folder is made again under a fresh name, and what sits
// at the old name is neither used nor removed.
TEST(PrivateTempFolder, NeverAdoptsWhatNowSitsAtItsOldName)
{
    const QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const auto plantFolder = [](mode_t mode, uid_t owner) {
        return [mode, owner](const QString &path) {
            ASSERT_EQ(::mkdir(QFile::encodeName(path).constData(), 0700), 0);
            // chmod sets the exact mode, which mkdir alone would not, as the umask trims what it
            // is given.
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
            // A group of -1 leaves the group alone. Handing the folder to another user, as one
            // case does, needs root's rights.
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, gid_t(-1)), 0);
        };
    };
    const struct {
        const char *what;
        std::function<void(const QString &)> plant;
    } cases[] = {
        {"nothing: the folder vanished", {}},
        {"a folder open to others", plantFolder(0755, ::geteuid())},
        {"a private folder of another user", plantFolder(0700, 65534)},
        {"a symlink to a folder of ours",
         [&elsewhere](const QString &path) { ASSERT_TRUE(QFile::link(elsewhere.path(), path)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QString old;
        {
            PrivateTempFolder folder(QStringLiteral("tessaline-test"));
            old = folder.path();
            ASSERT_FALSE(old.isEmpty());
            ASSERT_TRUE(QDir(old).removeRecursively());
            if (c.plant)
                c.plant(old);

            const QString fresh = folder.path();
            ASSERT_FALSE(fresh.isEmpty());
            EXPECT_NE(fresh, old);
            EXPECT_EQ(modeOf(fresh), mode_t(0700));
            EXPECT_EQ(folder.path(), fresh);
        }
        // Whatever was planted is still there.
        if (c.plant) {
            // Checked after the inner block, so the destructor has run too and must have spared
            // the planted entry.
            EXPECT_TRUE(QFileInfo(old).isDir());
            if (!QFile::remove(old)) // the symlink, else the folder
                QDir(old).removeRecursively();
        }
    }
    EXPECT_TRUE(QFileInfo::exists(elsewhere.path()));
}

TEST(PrivateTempFolder, IsRemovedWithWhatIsLeftInIt)
{
    QString path;
    {
        PrivateTempFolder folder(QStringLiteral("tessaline-test"));
        path = folder.path();
        // Declared after the folder, so it is destroyed, and closed, first.
        QFile left(QDir(path).filePath(QStringLiteral("left.wav")));
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

} // namespace
