/*
 * Exercises ImageStore's static functions on real folders under the fixture's root: turning a bare
 * name into a path, making and remembering the images folder, and writing files. The remembered
 * folder is shared by the whole process, so the fixture resets it around each test. The
 * synchronous lookups answer only after warmUp(), ensure(), file() or a write has settled that
 * folder, and the tests depend on this order.
 */
#include "app/data/notes/image_store.h"
#include "tests/data/notes_db_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ImageStoreTest : public NotesDbFixture {
protected:
    void SetUp() override
    {
        NotesDbFixture::SetUp();
        ImageStore::resetForTesting();
        openDb();
    }

    void TearDown() override
    {
        // Reset here as well, so that a later test with another fixture in the same process does
        // not inherit this test's folder.
        ImageStore::resetForTesting();
        NotesDbFixture::TearDown();
    }

    QString images() const { return QDir(root()).filePath(u"images"_s); }
    QString videos() const { return QDir(root()).filePath(u"videos"_s); }

    // Hidden files are listed too, so a leftover temporary file whose name starts with a dot would
    // show up.
    QStringList filesIn(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // A file that can't be opened gives empty bytes, the same as an empty file, so callers compare
    // against content that isn't empty.
    QByteArray read(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(ImageStoreTest, NamesResolveOnlyOnceTheFolderIsKnown)
{
    // Before the folder is known a lookup gives nothing, and it doesn't create the folder as a
    // side effect.
    EXPECT_FALSE(ImageStore::fileSync(u"a.png"_s));
    EXPECT_FALSE(ImageStore::videoFileSync(u"clip.mp4"_s));
    EXPECT_FALSE(QFileInfo::exists(images()));

    ImageStore::warmUp();

    EXPECT_TRUE(QFileInfo(images()).isDir());
    EXPECT_EQ(ImageStore::fileSync(u"a.png"_s), QDir(images()).filePath(u"a.png"_s)) << "a missing file still resolves";
    EXPECT_EQ(ImageStore::videoFileSync(u"clip.mp4"_s), QDir(videos()).filePath(u"clip.mp4"_s));
    EXPECT_FALSE(QFileInfo::exists(videos())) << "resolving never makes the videos folder";
    EXPECT_EQ(NotesDb::instance().imagesDir(), images());
}

TEST_F(ImageStoreTest, NamesThatReachOutsideTheFolderResolveToNothing)
{
    // With the folder known, an empty result below can only be due to the name.
    ImageStore::warmUp();
    // A separator of either kind, two dots or an empty name is enough to be refused. "a..b.png"
    // would stay inside the folder and is refused all the same, so a name may not contain ".."
    // anywhere.
    for (const QString &name :
         {u"../x.png"_s, u"sub/x.png"_s, u"/etc/passwd"_s, u".."_s, u"a..b.png"_s, u"sub\\x.png"_s, QString()}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(ImageStore::fileSync(name));
        EXPECT_FALSE(ImageStore::videoFileSync(name));
        // Where fileSync() just gives nothing, file() says why through an error code and message.
        const Result<QString> file = ImageStore::file(name);
        ASSERT_FALSE(file);
        EXPECT_EQ(file.error().code, u"invalid-argument"_s);
        EXPECT_TRUE(file.error().message.startsWith(u"Invalid argument(s): "_s));
        EXPECT_FALSE(ImageStore::writeImage(name, "x"));
        EXPECT_FALSE(ImageStore::writeVideo(name, "x"));
    }
    EXPECT_TRUE(filesIn(images()).isEmpty());
}

TEST_F(ImageStoreTest, FileResolvesTheFolderFirst)
{
    // No warmUp() first: file() makes the folder itself, and the synchronous lookup works from
    // then on.
    const Result<QString> file = ImageStore::file(u"b.jpg"_s);
    ASSERT_TRUE(file) << file.error().message.toStdString();
    EXPECT_EQ(*file, QDir(images()).filePath(u"b.jpg"_s));
    EXPECT_TRUE(QFileInfo(images()).isDir());
    EXPECT_EQ(ImageStore::fileSync(u"b.jpg"_s), *file);
}

TEST_F(ImageStoreTest, TheRememberedFolderOutlivesItsRemoval)
{
    ImageStore::warmUp();
    ASSERT_TRUE(QDir(images()).removeRecursively());
    // The path now comes from memory, without a look at the disk.
    EXPECT_EQ(ImageStore::fileSync(u"a.png"_s), QDir(images()).filePath(u"a.png"_s));
    EXPECT_EQ(ImageStore::ensure().value(), images());
    EXPECT_FALSE(QFileInfo::exists(images())) << "ensure returns the remembered folder as it is";
}

TEST_F(ImageStoreTest, AFolderThatCannotBeMadeIsRetriedOnTheNextCall)
{
    // A file where the folder should be.
    QFile blocker(images());
    // A regular file holding the folder's name makes creating the folder fail.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // warmUp() hands no error back here; the failure shows in the empty lookup and in the error
    // from ensure().
    ImageStore::warmUp();
    EXPECT_FALSE(ImageStore::fileSync(u"a.png"_s));
    const Result<QString> failed = ImageStore::ensure();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, u"images-folder"_s);

    // A failure isn't remembered: once the blocker is gone, the same call succeeds without a
    // reset.
    ASSERT_TRUE(QFile::remove(images()));
    EXPECT_TRUE(ImageStore::ensure());
    EXPECT_TRUE(ImageStore::fileSync(u"a.png"_s));
}

TEST_F(ImageStoreTest, WritesLandWholeUnderTheirNameAndLeaveNoTemporaryFiles)
{
    const Result<QString> image = ImageStore::writeImage(u"p.png"_s, "first");
    ASSERT_TRUE(image) << image.error().message.toStdString();
    EXPECT_EQ(*image, ImageStore::fileSync(u"p.png"_s));
    EXPECT_EQ(read(*image), "first");
    // Writing to a name that holds a regular file replaces its content, unlike the links and
    // folders in the next test.
    ASSERT_TRUE(ImageStore::writeImage(u"p.png"_s, "second, longer"));
    EXPECT_EQ(read(*image), "second, longer");
    EXPECT_EQ(filesIn(images()), QStringList{u"p.png"_s});

    // The videos folder doesn't exist yet at this point; the first write makes it.
    const Result<QString> video = ImageStore::writeVideo(u"v.mp4"_s, "frames");
    ASSERT_TRUE(video) << video.error().message.toStdString();
    EXPECT_EQ(*video, ImageStore::videoFileSync(u"v.mp4"_s));
    EXPECT_EQ(read(*video), "frames");
    EXPECT_EQ(filesIn(videos()), QStringList{u"v.mp4"_s});
}

// A link planted under the name a write is about to use never carries the
// bytes out of the folder, nor does anything else that is not a file.
TEST_F(ImageStoreTest, AWriteRefusesANameThatHoldsALinkOrAFolder)
{
    // warmUp() makes only the images folder, so the videos folder is made by hand for the links to
    // be planted in it.
    ImageStore::warmUp();
    ASSERT_TRUE(QDir().mkpath(videos()));
    const QString outside = QDir(root()).filePath(u"outside.txt"_s);
    const QString missing = QDir(root()).filePath(u"not-yet.txt"_s);
    struct Case {
        const char *what;
        std::function<bool(const QString &)> plant;
    };
    // The second link dangles: a check that follows links would report the name as free, and
    // opening it for writing would then create not-yet.txt outside the folder.
    const std::vector<Case> cases = {
        {"a link to a file outside", [&](const QString &at) { return QFile::link(outside, at); }},
        {"a link to a name outside that does not exist yet", [&](const QString &at) { return QFile::link(missing, at); }},
        {"a folder", [](const QString &at) { return QDir().mkpath(at); }},
    };
    using Write = Result<QString> (*)(const QString &, const QByteArray &);
    // Both writers have the same signature, so one loop puts each through the same cases in its
    // own folder.
    for (const auto &[folder, write] : {std::pair<QString, Write>{images(), &ImageStore::writeImage},
                                        std::pair<QString, Write>{videos(), &ImageStore::writeVideo}}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            // Written afresh in each round, so the check on "theirs" doesn't depend on the round
            // before.
            QFile original(outside);
            ASSERT_TRUE(original.open(QIODevice::WriteOnly));
            original.write("theirs");
            original.close();
            const QString at = QDir(folder).filePath(u"planted.png"_s);
            ASSERT_TRUE(c.plant(at));

            const Result<QString> written = write(u"planted.png"_s, "ours");
            ASSERT_FALSE(written);
            EXPECT_EQ(written.error().code, u"not-regular-file"_s);
            EXPECT_EQ(read(outside), "theirs");
            EXPECT_FALSE(QFileInfo::exists(missing));
            // A planted link to an existing file is listed as a file, so its name is taken out
            // first; anything still left would be a temporary file.
            QStringList left = filesIn(folder);
            left.removeAll(u"planted.png"_s);
            EXPECT_EQ(left, QStringList()) << "no temporary file is left";
            // Removing a link deletes the link and not its target. QFile::remove fails on a
            // folder, which the second half handles. The name must be free for the next case.
            ASSERT_TRUE(QFile::remove(at) || QDir(at).removeRecursively());
        }
    }
}

} // namespace
