#include "app/data/store/library_folder.h"

#include "tests/data/legacy_library.h"
#include "tests/data/notes_db_fixture.h"

#include <QFile>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The permission bits of path, or -1 when it does not exist.
int modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

void setMode(const QString &path, int mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0) << path.toStdString();
}

void makeEmptyFile(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// The usual creation mask while a test runs, whatever the runner set.
class UsualUmask {
public:
    UsualUmask()
        : m_previous(::umask(022))
    {
    }
    ~UsualUmask() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

class LibraryFolderTest : public NotesDbFixture {
protected:
    QString at(const QString &relative) const { return QDir(library()).filePath(relative); }
    // Not made by the temporary folder, so a fresh open creates it.
    QString library() const { return QDir(root()).filePath(u"library"_s); }

    void openLibrary() { DbTest::wait(NotesDb::instance().open(library())); }

    QStringList noteTexts()
    {
        const SqlRows rows = DbTest::wait(NotesDb::instance().run(
            [](SqliteConnection &db) { return db.rawQuery(u"SELECT text FROM notes ORDER BY text"_s); }));
        QStringList texts;
        for (const SqlRow &row : rows)
            texts.append(row.value(u"text"_s).toString());
        return texts;
    }

    UsualUmask m_umask;
};

// ---- modes ----

TEST_F(LibraryFolderTest, AFreshLibraryIsPrivateToTheUser)
{
    openLibrary();

    for (const QString &folder : {library(), at(u"audio"_s)})
        EXPECT_EQ(modeOf(folder), 0700) << folder.toStdString();
    // The store keeps its connection open, so its log and shared memory
    // exist now.
    for (const QString &file : {u"tessaline.db"_s, u"tessaline.db-wal"_s, u"tessaline.db-shm"_s})
        EXPECT_EQ(modeOf(at(file)), 0600) << file.toStdString();
    const SqlRows secureDelete = DbTest::wait(
        NotesDb::instance().run([](SqliteConnection &db) { return db.rawQuery(u"PRAGMA secure_delete"_s); }));
    EXPECT_EQ(secureDelete.first().first().toInt(), 1);
}

TEST_F(LibraryFolderTest, AnOlderLibraryIsNarrowedAtOpenAndKeepsTheOwnersRights)
{
    openLibrary();
    NotesDb::resetInstanceForTesting();
    // As an older version left it: readable by everyone, with a log and
    // shared memory left over from a crash.
    ASSERT_TRUE(QDir().mkpath(at(u"images"_s)));
    makeEmptyFile(at(u"tessaline.db-wal"_s));
    makeEmptyFile(at(u"tessaline.db-shm"_s));
    for (const QString &folder : {library(), at(u"audio"_s), at(u"images"_s)})
        setMode(folder, 0755);
    for (const QString &file : {u"tessaline.db"_s, u"tessaline.db-wal"_s, u"tessaline.db-shm"_s})
        setMode(at(file), 0644);
    setMode(at(u"audio"_s), 0555); // the owner's own restriction stays

    openLibrary();

    EXPECT_EQ(modeOf(library()), 0700);
    EXPECT_EQ(modeOf(at(u"images"_s)), 0700);
    EXPECT_EQ(modeOf(at(u"audio"_s)), 0500);
    for (const QString &file : {u"tessaline.db"_s, u"tessaline.db-wal"_s, u"tessaline.db-shm"_s})
        EXPECT_EQ(modeOf(at(file)), 0600) << file.toStdString();
    setMode(at(u"audio"_s), 0700);
}

// ---- the legacy move ----

struct CrashCase {
    const char *name;
    int renamesBeforeCrash; // companions moved when the process dies
};

class LegacyCrashTest : public LibraryFolderTest, public testing::WithParamInterface<CrashCase> {};

TEST_P(LegacyCrashTest, CommittedRowsSurviveACrashBetweenTheRenames)
{
    LegacyLibrary::makeWithRowsInItsLog(library());
    int renames = 0;
    const auto crashAt = [&renames, limit = GetParam().renamesBeforeCrash] {
        if (++renames == limit)
            throw std::runtime_error("the process dies here");
    };
    EXPECT_THROW(LibraryFolder::moveLegacyDatabase(library(), u"tessaline.db"_s, crashAt), std::runtime_error);

    // The next start finishes the move.
    openLibrary();

    EXPECT_EQ(noteTexts(), LegacyLibrary::loggedTexts());
    for (const QString &suffix : {QString(), u"-wal"_s, u"-shm"_s})
        EXPECT_FALSE(QFileInfo::exists(at(u"pembry.db"_s + suffix))) << suffix.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Library, LegacyCrashTest,
                         testing::Values(CrashCase{"AfterTheFirstRename", 1}, CrashCase{"AfterTheSecondRename", 2}),
                         [](const testing::TestParamInfo<CrashCase> &info) { return std::string(info.param.name); });

} // namespace
