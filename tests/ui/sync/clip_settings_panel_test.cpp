/*
 * Checks the settings panel for the web clipper: unpacking the shipped browser extension, and
 * copying and renewing the clip token. The fixture places an archive in a temporary folder, opens
 * the panel on the test database's root and records which folders it wants to reveal, so no file
 * manager is started. The tests press the visible buttons and compare the folder on disk, the
 * status text, the clipboard and the stored token. Time runs on the fixture's clock, which the
 * tests move by hand. The last test needs no panel and inspects the archive that ships with the
 * app.
 */
#include "app/common/library_folder.h"
#include "app/common/app_error.h"
#include "app/common/tr.h"
#include "app/sync/clip/clip_token.h"
#include "app/ui/sync/clip_settings_panel.h"
#include "app/ui/sync/extension_unpacker.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/sync_ui_fixture.h"

#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <zip.h>

using namespace Qt::StringLiterals;

namespace {

// A zip archive of entries (a name ending in "/" is a folder), in order.
QByteArray zipOf(const QList<std::pair<QString, QByteArray>> &entries)
{
    // libzip writes to a path here, so the archive is made in a temporary folder, read back as
    // bytes and removed with that folder on return.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"archive.zip"_s);
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    EXPECT_TRUE(archive);
    for (const auto &[name, bytes] : entries) {
        const QByteArray utf8 = name.toUtf8();
        if (name.endsWith(u'/')) {
            zip_dir_add(archive, utf8.constData(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // libzip reads the bytes when the archive is closed; they live until then.
        zip_source_t *source = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        // Once added, the source belongs to the archive. The bytes behind it stay with the
        // caller's list, as the 0 passed for the free flag tells libzip not to release them.
        EXPECT_GE(zip_file_add(archive, utf8.constData(), source, ZIP_FL_ENC_UTF_8), 0) << utf8.constData();
    }
    // The file is written only now, so it must not be read before the close has succeeded.
    EXPECT_EQ(zip_close(archive), 0);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Every file under folder, by relative path, with its bytes.
QMap<QString, QByteArray> filesUnder(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden files are included so that no leftover goes unnoticed. Folders are not listed, which
    // is why the test for unpacking checks the empty icons folder separately. A folder that does
    // not exist gives an empty map.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        files.insert(QDir(folder).relativeFilePath(path), file.readAll());
    }
    return files;
}

// Missing parent folders are created and an existing file is overwritten. A failed ASSERT here
// leaves only this helper: the test is marked as failed but goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A small archive with the awkward cases: an empty folder with an entry of its own, a file whose
// folder scripts has no entry and must be created on the way, and a file of zero bytes.
const QList<std::pair<QString, QByteArray>> kExtension = {
    {u"manifest.json"_s, R"({"manifest_version": 3})"},
    {u"icons/"_s, {}},
    {u"scripts/popup.js"_s, "console.log('clip');"},
    {u"empty.txt"_s, {}},
};

} // namespace

// The panel is created by openPanel and not in SetUp, so that a test can first set the language or
// ship an archive.
class ClipSettingsPanelTest : public SyncUiFixture {
protected:
    void SetUp() override
    {
        SyncUiFixture::SetUp();
        // The token is forgotten through a static call, so what it holds outlives a single test.
        // It is dropped before and after each one, so that no test sees the token of another
        // database.
        ClipToken::forgetForTesting();
        // Only the path is set. Until shipArchive is called there is no file there, which is the
        // state the "missing" case needs.
        archivePath = QDir(m_dir.path()).filePath(u"tessaline-clipper.zip"_s);
    }

    void TearDown() override
    {
        ClipToken::forgetForTesting();
        SyncUiFixture::TearDown();
    }

    void shipArchive(const QByteArray &bytes) { writeFile(archivePath, bytes); }

    // Call this once per test, since the window can hold only one layout. The window owns the
    // panel, so the pointer must not be deleted. The token arrives asynchronously; the wait makes
    // sure that tests find it filled.
    ClipSettingsPanel &openPanel()
    {
        ClipSettingsPanel::Parts parts;
        parts.root = db().root();
        parts.archivePath = archivePath;
        parts.reveal = [this](const QString &folder) { revealed << folder; };
        panel = new ClipSettingsPanel(false, parts, window.get());
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(panel);
        panel->show();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !panel->token().isEmpty(); }));
        return *panel;
    }

    // Visibility is judged relative to the panel, so the result does not depend on the window
    // itself being on screen. A hidden button counts as absent and gives nullptr, which one test
    // uses to prove that the copy button is not offered yet.
    QPushButton *button(const char *name) const
    {
        for (QPushButton *found : panel->findChildren<QPushButton *>(QString::fromLatin1(name))) {
            if (found->isVisibleTo(panel))
                return found;
        }
        return nullptr;
    }
    // An empty result can mean that no such label is visible or that its text is empty.
    QString shownText(const char *name) const
    {
        for (QLabel *label : panel->findChildren<QLabel *>(QString::fromLatin1(name))) {
            if (label->isVisibleTo(panel))
                return label->text();
        }
        return QString();
    }

    QString archivePath;
    ClipSettingsPanel *panel = nullptr;
    QStringList revealed;
};

TEST_F(ClipSettingsPanelTest, UnpackingReplacesAnOldFolderWithExactlyTheArchive)
{
    shipArchive(zipOf(kExtension));
    openPanel();
    const QString folder = panel->extensionFolder();
    EXPECT_EQ(folder, QDir(db().root()).filePath(u"Tessaline-Clipper"_s));
    // A leftover in a subfolder: unpacking over the old folder without clearing it would leave
    // this file behind.
    writeFile(QDir(folder).filePath(u"old/left-over.js"_s), "stale");

    const QMap<QString, QByteArray> expected = {
        {u"manifest.json"_s, R"({"manifest_version": 3})"},
        {u"scripts/popup.js"_s, "console.log('clip');"},
        {u"empty.txt"_s, {}},
    };
    // The first round replaces a folder with foreign content, the second one replaces the panel's
    // own result. Both must end with the same files, so pressing the button again does no harm.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        button("clipOpenFolder")->click();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !panel->isPreparing(); }));
        EXPECT_EQ(filesUnder(folder), expected);
        EXPECT_TRUE(QFileInfo(QDir(folder).filePath(u"icons"_s)).isDir());
        EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(u"old"_s)));
        EXPECT_EQ(shownText("clipStatus"), u"已在文件管理器选中 Tessaline-Clipper 文件夹，直接拖进浏览器即可"_s);
    }
    // One reveal for each round, both for the folder itself.
    EXPECT_EQ(revealed, (QStringList{folder, folder}));
}

TEST_F(ClipSettingsPanelTest, AnArchiveThatEscapesTheFolderOrIsMissingFailsAndKeepsTheOldFolder)
{
    setEnglishShown(true);
    openPanel();
    const QString folder = panel->extensionFolder();
    writeFile(QDir(folder).filePath(u"kept.js"_s), "kept");

    // In the first case a good entry comes before the bad one, so it also shows that nothing is
    // kept from a partly unpacked archive. "a/../../escaped.txt" goes down one level and up two,
    // which ends outside as well. Where cause is null only the start of the message is checked.
    struct Case {
        const char *name;
        QByteArray archive; // none: no archive shipped
        const char *cause;
    };
    const Case cases[] = {
        {"parent", zipOf({{u"ok.txt"_s, "ok"}, {u"../escaped.txt"_s, "out"}}), "unsafe entry \"../escaped.txt\""},
        {"nested parent", zipOf({{u"a/../../escaped.txt"_s, "out"}}), "unsafe entry \"a/../../escaped.txt\""},
        {"absolute", zipOf({{u"/tmp/escaped.txt"_s, "out"}}), "unsafe entry \"/tmp/escaped.txt\""},
        {"not a zip", "plain text", nullptr},
        {"missing", {}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The archive of the previous case is removed first; otherwise the "missing" case would
        // find the plain text file of the one before.
        QFile::remove(archivePath);
        if (!c.archive.isEmpty())
            shipArchive(c.archive);
        TestCoro::wait(panel->openExtensionFolder());
        ASSERT_TRUE(panel->statusText());
        EXPECT_TRUE(panel->statusText()->startsWith(u"Failed to extract extension: "_s)) << qPrintable(*panel->statusText());
        if (c.cause) {
            EXPECT_EQ(*panel->statusText(), u"Failed to extract extension: "_s + QString::fromUtf8(c.cause));
        }
        // The old folder must be untouched, with neither ok.txt added nor kept.js lost. One level
        // up from the extension folder is the database root, so that is where an escaped file
        // would have landed.
        EXPECT_EQ(filesUnder(folder).keys(), QStringList{u"kept.js"_s});
        EXPECT_FALSE(QFileInfo::exists(QDir(db().root()).filePath(u"escaped.txt"_s)));
        EXPECT_FALSE(panel->isPreparing());
    }
    // A failed unpacking must not open a folder, in none of the five cases.
    EXPECT_TRUE(revealed.isEmpty());
    setEnglishShown(false);
}

TEST_F(ClipSettingsPanelTest, TheTokenIsCopiedForTwoSecondsAndRotatedOnlyAfterTheQuestion)
{
    openPanel();
    const QString first = panel->token();
    // Asking for the token again with the same root returns the one the panel shows and does not
    // make a new one.
    EXPECT_EQ(first, TestCoro::wait(ClipToken::ensure(db().root())));
    // The token's controls stay hidden until the manual section is opened.
    EXPECT_FALSE(button("clipCopyToken"));
    button("clipManualToggle")->click();
    EXPECT_EQ(shownText("clipToken"), first);

    button("clipCopyToken")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), first);
    EXPECT_TRUE(panel->tokenCopied());
    EXPECT_EQ(button("clipCopyToken")->text(), u"已复制"_s);
    // Moving the clock by exactly copiedMs ends the mark without any real waiting, so the limit
    // itself already counts as over.
    clock.advance(ClipSettingsPanel::copiedMs);
    EXPECT_FALSE(panel->tokenCopied());
    EXPECT_EQ(button("clipCopyToken")->text(), u"复制令牌"_s);

    // Cancel keeps the token.
    button("clipRotateToken")->click();
    QDialog *question = shownConfirm();
    ASSERT_TRUE(question);
    EXPECT_EQ(textOf(question, "confirmTitle"), u"换新剪藏令牌？"_s);
    EXPECT_EQ(textOf(question, "confirmBody"), u"旧令牌会立刻失效，浏览器扩展里需要重新点一次「一键连接」。"_s);
    EXPECT_EQ(question->findChild<QPushButton *>(u"confirmAction"_s)->text(), u"换新"_s);
    press(question, "confirmCancel");
    // Renewing would run asynchronously, so pending events are handled first. Without this the
    // token could look unchanged merely because the work had not started.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->token(), first);

    // Copying again switches the mark on just before the renewal. The clock is not moved
    // afterwards, so when the mark is found off below, the new token must have cleared it: the
    // clipboard still holds the old one.
    button("clipCopyToken")->click();
    button("clipRotateToken")->click();
    question = shownConfirm();
    ASSERT_TRUE(question);
    press(question, "confirmAction");
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->token() != first; }));
    EXPECT_FALSE(panel->tokenCopied());
    EXPECT_EQ(shownText("clipToken"), panel->token());
    // Reading the token through ClipToken shows that the new one was really stored and not just
    // displayed, and that the old one is no longer accepted.
    const QString current = TestCoro::wait(ClipToken::ensure(db().root()));
    EXPECT_EQ(current, panel->token());
    EXPECT_FALSE(ClipToken::matches(first.toUtf8(), current));
}

TEST_F(ClipSettingsPanelTest, TheExtensionsAddressIsCopiedAndItsMarkEndsTwoSecondsAfterTheFirstCopy)
{
    setEnglishShown(true);
    openPanel();
    EXPECT_EQ(button("clipCopyAddress")->text(), u"Copy Extensions URL"_s);
    button("clipCopyAddress")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"chrome://extensions"_s);
    EXPECT_EQ(button("clipCopyAddress")->text(), u"URL Copied"_s);
    // Copies happen at 0 and 1000 ms and the check at 2000 ms. The mark is already gone, so the
    // second copy does not extend it; a restarted timer would have kept it until 3000 ms.
    clock.advance(1000);
    button("clipCopyAddress")->click();
    clock.advance(1000);
    EXPECT_FALSE(panel->addressCopied());
    EXPECT_EQ(button("clipCopyAddress")->text(), u"Copy Extensions URL"_s);
    setEnglishShown(false);
}

TEST(ClipperExtensionAssetTest, TheShippedArchiveIsAManifestV3ExtensionWithEveryFileItNames)
{
    QFile asset(appAssetPath(u"extension/tessaline-clipper.zip"_s));
    ASSERT_TRUE(asset.open(QIODevice::ReadOnly)) << qPrintable(asset.fileName());
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"Tessaline-Clipper"_s);
    // The shipped archive goes through the same unpacker that the panel tests exercise, so its
    // entries have to satisfy those rules too.
    ExtensionUnpacker::unpack(asset.readAll(), folder);
    const QMap<QString, QByteArray> files = filesUnder(folder);
    ASSERT_TRUE(files.contains(u"manifest.json"_s));
    // Broken JSON gives an empty object here, so it shows up as a manifest version of 0 in the
    // next check.
    const QJsonObject manifest = QJsonDocument::fromJson(files.value(u"manifest.json"_s)).object();
    EXPECT_EQ(manifest.value(u"manifest_version"_s).toInt(), 3);
    // If a key is absent the path is empty, and the following assertion stops the test before the
    // page is read.
    const QString popup = manifest.value(u"action"_s).toObject().value(u"default_popup"_s).toString();
    ASSERT_TRUE(files.contains(popup)) << qPrintable(popup);
    const QString html = QString::fromUtf8(files.value(popup));
    // Only script tags with src as their first attribute are found. The count below keeps the loop
    // from passing without a single match, and has to be changed when the popup gains or loses a
    // script.
    const QRegularExpression script(uR"re(<script src="([^"]+)")re"_s);
    int scripts = 0;
    for (const QRegularExpressionMatch &match : script.globalMatch(html)) {
        EXPECT_TRUE(files.contains(match.captured(1))) << qPrintable(match.captured(1));
        ++scripts;
    }
    EXPECT_EQ(scripts, 3);
    EXPECT_TRUE(html.contains(u"id=\"connect\""_s));
}
