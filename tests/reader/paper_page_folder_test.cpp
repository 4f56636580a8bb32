/*
 * Builds a small library in a temporary folder, with pictures, a script, a database and a link
 * leading outside, then has PaperPageFolder::syncPictures fill the reader's folder from a list of
 * names. The single test makes two such calls in a row, the second working on what the first left
 * behind. Results are judged from the files on disk, listed by filesUnder and read back by
 * readFile.
 */
#include "app/reader/paper_page_folder.h"
#include "tests/support/test_files.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that is missing or cannot be opened reads as empty, so a comparison with non-empty
    // text fails for it too.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file under folder, as relative paths, sorted.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    // System adds links whose target is gone, so a dangling link would show up in the list as
    // well.
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

class PaperPageFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_library = m_dir.filePath(u"library"_s);
        m_images = m_library + u"/images"_s;
        m_folder = PaperPageFolder::path(m_library);
        writeTestFile(m_library + u"/tessaline.db"_s, "database");
        writeTestFile(m_images + u"/fig one.png"_s, "one");
        writeTestFile(m_images + u"/sub/two.png"_s, "two");
        writeTestFile(m_images + u"/unused.png"_s, "unused");
        writeTestFile(m_images + u"/evil.js"_s, "window.__pwned = 1;");
        writeTestFile(m_dir.filePath(u"outside.png"_s), "outside");
        ASSERT_TRUE(QFile::link(m_dir.filePath(u"outside.png"_s), m_images + u"/link-out.png"_s));
    }

    QTemporaryDir m_dir;
    QString m_library;
    QString m_images;
    QString m_folder;
};

TEST_F(PaperPageFolderTest, HoldsCopiesOfExactlyThePapersPictures)
{
    EXPECT_EQ(m_folder, m_library + u"/paper_reader"_s);
    // Only the first two may arrive. The others climb out of the folder, are absolute, follow a
    // link outside, do not exist or are a script; the call still has to return true.
    const QStringList names = {u"fig one.png"_s, u"sub/two.png"_s, u"../tessaline.db"_s, u"/etc/hostname"_s,
                               u"link-out.png"_s, u"missing.png"_s, u"sub/../../tessaline.db"_s, u"evil.js"_s};
    EXPECT_TRUE(PaperPageFolder::syncPictures(m_folder, m_images, names));
    EXPECT_EQ(filesUnder(m_folder), (QStringList{u"images/fig one.png"_s, u"images/sub/two.png"_s}));
    EXPECT_EQ(readFile(m_folder + u"/images/fig one.png"_s), "one");
    EXPECT_FALSE(QFileInfo(m_folder + u"/images/fig one.png"_s).isSymLink()) << "a copy, not a link";

    // A changed picture is copied again; pictures no longer named, and any
    // link planted in the folder, go.
    writeTestFile(m_images + u"/fig one.png"_s, "changed");
    // The link points at the database, so the checks below also show that removing it spares its
    // target.
    ASSERT_TRUE(QFile::link(m_library + u"/tessaline.db"_s, m_folder + u"/images/planted.png"_s));
    EXPECT_TRUE(PaperPageFolder::syncPictures(m_folder, m_images, {u"fig one.png"_s}));
    EXPECT_EQ(filesUnder(m_folder), (QStringList{u"images/fig one.png"_s}));
    EXPECT_EQ(readFile(m_folder + u"/images/fig one.png"_s), "changed");
    EXPECT_EQ(readFile(m_library + u"/tessaline.db"_s), "database") << "nothing of the library is touched";
    EXPECT_EQ(readFile(m_images + u"/unused.png"_s), "unused");
}

} // namespace
