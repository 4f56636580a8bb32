/*
 * Follows a model pack from its address on the server to its place in the models folder, against a
 * test server whose answers each test chooses. Plain tests cover the progress texts, the naming of
 * archive entries and the server setting; the fixture tests run downloads into a temporary folder.
 * Several of those take a snapshot of a folder, let a download fail, be cancelled or succeed, and
 * compare. Options are set before a downloader is built from them, and an answer before the
 * request that needs it.
 */
#include "app/engine/models/model_downloader.h"

#include "app/common/app_error.h"
#include "app/common/preferences.h"
#include "app/common/tr.h"
#include "tests/engine/pack_server.h"
#include "tests/support/coro_wait.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// Three decimals let a share such as 5/21 be compared as text, and "none" keeps an unknown
// progress apart from 0.000.
QString tableRow(const std::optional<double> &progress)
{
    return progress ? QString::number(*progress, 'f', 3) : u"none"_s;
}

TEST(PackDownloadState, ProgressTextsWhileDownloading)
{
    // A total of 0 means the size is not known: only the received amount shows and there is no
    // progress. Amounts are in units of 1,048,576 bytes, so 5'242'880 is 5.0, 22'020'096 is 21,
    // and their ratio is 0.238. In the last row 900 of 100 bytes would be 9, so progress is held
    // at 1.
    const struct {
        qint64 received, total;
        const char *text;
        const char *progress;
    } rows[] = {
        {5'242'880, 0, "5.0 MB", "none"},
        {5'242'880, 22'020'096, "5.0 / 21 MB", "0.238"},
        {22'020'096, 22'020'096, "21.0 / 21 MB", "1.000"},
        {0, 554'696'704, "0.0 / 529 MB", "0.000"},
        {900, 100, "0.0 / 0 MB", "1.000"},
    };
    for (const auto &row : rows) {
        const PackDownloadState state{DownloadPhase::Downloading, row.received, row.total, std::nullopt};
        EXPECT_EQ(state.progressText(), QString::fromLatin1(row.text)) << row.received;
        EXPECT_EQ(tableRow(state.progress()), QString::fromLatin1(row.progress)) << row.received;
    }
    EXPECT_EQ(PackDownloadState({DownloadPhase::Done, 5, 5, std::nullopt}).progressText(), QString());
    EXPECT_EQ(PackDownloadState({DownloadPhase::Extracting, 5, 5, std::nullopt}).progressText().isEmpty(), false);
}

TEST(PackEntries, NamesMapIntoThePacksFolders)
{
    // The rules differ by pack. merrow_v1 puts a bare model.onnx into tts, keeps names already
    // under tts or phonemizer, and skips the readme. tolvin_v1 puts names under tolvin unless they
    // start there. qwen35_v1 keeps names as they stand. Backslashes become slashes and a leading
    // "./" is dropped first.
    const struct {
        const char *pack;
        const char *name;
        const char *mapped; // nullptr: skipped
    } rows[] = {
        {"merrow_v1", "model.onnx", "tts/model.onnx"},
        {"merrow_v1", "./tts/model.onnx", "tts/model.onnx"},
        {"merrow_v1", "phonemizer/lexicon.tsv", "phonemizer/lexicon.tsv"},
        {"merrow_v1", "phonemizer\\zh_chars.tsv", "phonemizer/zh_chars.tsv"},
        {"merrow_v1", "README.md", nullptr},
        {"merrow_v1", "__MACOSX/._model.onnx", nullptr},
        {"tolvin_v1", "encoder.int8.onnx", "tolvin/encoder.int8.onnx"},
        {"tolvin_v1", "tolvin/encoder.int8.onnx", "tolvin/encoder.int8.onnx"},
        {"tolvin_v1", "tokenizer/vocab.json", "tolvin/tokenizer/vocab.json"},
        {"qwen35_v1", "qwen35/model.gguf", "qwen35/model.gguf"},
        {"qwen35_v1", "./", nullptr},
        {"qwen35_v1", "", nullptr},
        {"tolvin_v1", "a/../b", nullptr},
        {"tolvin_v1", "notes..txt", "tolvin/notes..txt"},
        {"qwen35_v1", "v1..2/model.gguf", "v1..2/model.gguf"},
    };
    for (const auto &row : rows) {
        const std::optional<QString> mapped = mapPackEntry(QString::fromLatin1(row.pack), QString::fromLatin1(row.name));
        if (row.mapped)
            EXPECT_EQ(mapped, std::optional<QString>(QString::fromLatin1(row.mapped))) << row.name;
        else
            EXPECT_EQ(mapped, std::nullopt) << row.name;
    }
    // Only a component that is exactly ".." climbs out; two dots inside a
    // name are just characters.
    for (const char *unsafe : {"../x", "a/../../x", "..", "a/..", "a\\..\\b", "/etc/passwd", "C:/x", "c:x"})
        EXPECT_TRUE(isUnsafeEntryName(QString::fromLatin1(unsafe))) << unsafe;
    // A colon counts only as part of a drive letter at the start, so "c:x" is refused above while
    // "tts/a:b" passes here. "..." and "..x" are ordinary names, and "./" stays in the same
    // folder.
    for (const char *safe : {"tts/model.onnx", "phonemizer/", "tts/a:b", "notes..txt", "a..b/c", "...", "./ok", "..x/y"})
        EXPECT_FALSE(isUnsafeEntryName(QString::fromLatin1(safe))) << safe;
}

// Everything under a folder, with file contents, for before/after checks.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden entries must be listed, because temporary files and folders of an install begin with
    // a dot and would otherwise go unnoticed. Links are listed but not entered, as the iterator is
    // not told to follow them. Folders cannot be opened as files and so show as "<dir>".
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files.insert(QDir(folder).relativeFilePath(path), file.open(QIODevice::ReadOnly) ? file.readAll() : "<dir>");
    }
    return files;
}

// Holds one entry of each kind: a bare model that must move into tts, a folder entry, a file
// already in its folder, and a readme to be skipped. Tests call this again to learn the length, so
// repeated calls must give archives of equal size.
QByteArray ttsPack()
{
    return makeZip({{u"model.onnx"_s, "onnx bytes"},
                    {u"phonemizer/"_s, {}},
                    {u"phonemizer/lexicon.tsv"_s, "hello\th ə l ˈoʊ\n"},
                    {u"README.txt"_s, "read me"}});
}

// Gives each test its own server, a models folder that already holds one pack, and options leading
// to both. A test changes the server's answers or the options, then downloads.
class ModelDownloaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // One level below the temporary root, so that tests can put files beside the models
        // folder, look there for escaped ones, and have everything removed with the root.
        modelsDir = m_root.filePath(u"models"_s);
        QDir().mkpath(modelsDir);
        // An installed recognition pack that no failure may disturb.
        QDir().mkpath(modelsDir + u"/tolvin"_s);
        QFile old(modelsDir + u"/tolvin/encoder.int8.onnx"_s);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("installed");
        old.close();
        options.resolvePaths = [this] { return ModelPaths{modelsDir}; };
        options.limits.maxBytes = 1 << 20;
        Preferences::setString(ModelDownloader::serverSettingKey, server.base().toString());
    }
    // The preference is not part of the fixture; left in place it would point later tests at a
    // server that is gone.
    void TearDown() override { Preferences::remove(ModelDownloader::serverSettingKey); }

    bool download(ModelDownloader &downloader, ModelPack pack)
    {
        bool result = false;
        // A failed download is reported as false, not thrown, so an exception arriving here fails
        // the test even where failure is expected.
        const TestCoro::Outcome outcome = TestCoro::wait(TestCoro::catching(downloader.download(pack), result));
        EXPECT_FALSE(outcome.error);
        return result;
    }

    // Downloads the synthesis pack, which must fail with errorPiece in its
    // text; the state it failed with.
    PackDownloadState failedDownload(const char *what, const QString &errorPiece)
    {
        ModelDownloader downloader(options);
        EXPECT_FALSE(download(downloader, ModelPack::Tts)) << what;
        const PackDownloadState state = downloader.stateOf(ModelPack::Tts);
        EXPECT_EQ(state.phase, DownloadPhase::Error) << what;
        EXPECT_TRUE(state.errorText && state.errorText->contains(errorPiece))
            << what << ": " << state.errorText.value_or(QString()).toStdString();
        return state;
    }

    PackServer server;
    QString modelsDir;
    ModelDownloader::Options options;

private:
    QTemporaryDir m_root;
};

TEST_F(ModelDownloaderTest, AGoodPackIsInstalledWithOrWithoutALength)
{
    for (const bool sendLength : {true, false}) {
        // An answer holds the status, the body, whether the length is sent, and how many bytes go
        // out before the server stops, with -1 for the whole body. A fifth value of true drops the
        // connection at that point instead of leaving it open.
        server.answer(u"/files/merrow_v1.zip"_s, {200, ttsPack(), sendLength, -1});
        ModelDownloader downloader(options);
        QSignalSpy changes(&downloader, &ModelDownloader::changed);
        EXPECT_TRUE(download(downloader, ModelPack::Tts)) << sendLength;
        const PackDownloadState state = downloader.stateOf(ModelPack::Tts);
        EXPECT_EQ(state.phase, DownloadPhase::Done);
        // Without a length the total stays 0 to the end, while the received count still reaches
        // the full size.
        EXPECT_EQ(state.total, sendLength ? ttsPack().size() : 0);
        EXPECT_EQ(state.received, ttsPack().size());
        const ModelStatus status = ModelPaths{modelsDir}.status();
        EXPECT_TRUE(status.ttsReady && status.lexiconReady);
        const QMap<QString, QByteArray> files = snapshot(modelsDir);
        EXPECT_EQ(files.value(u"tts/model.onnx"_s), "onnx bytes");
        EXPECT_FALSE(files.contains(u"README.txt"_s));
        // Nothing left over: no temporary file, no staging or replaced folders.
        for (const QString &name : files.keys())
            EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString();
        EXPECT_GE(changes.count(), 3); // downloading, extracting, done
    }
}

TEST_F(ModelDownloaderTest, ARecognitionPackGoesIntoItsFolderWhetherOrNotItHasOne)
{
    // Both spellings must end at the same path, where SetUp left a file reading "installed", so
    // each round also proves that an existing pack is replaced.
    for (const QString &name : {u"encoder.int8.onnx"_s, u"tolvin/encoder.int8.onnx"_s}) {
        server.answer(u"/files/tolvin_v1.zip"_s, {200, makeZip({{name, "new encoder"}}), true, -1});
        ModelDownloader downloader(options);
        EXPECT_TRUE(download(downloader, ModelPack::Asr));
        EXPECT_EQ(snapshot(modelsDir).value(u"tolvin/encoder.int8.onnx"_s), "new encoder") << name.toStdString();
    }
}

TEST_F(ModelDownloaderTest, FailuresLeaveTheModelsFolderAsItWas)
{
    QByteArray truncated = ttsPack();
    // A zip keeps its directory at the end, so losing the last 40 bytes spoils the directory and
    // leaves the entries before it whole.
    truncated.chop(40);
    // 2,097,152 bytes, twice the fixture's limit; used both as a raw body and as an entry to be
    // unpacked.
    QByteArray big(2 << 20, 'x');
    const struct {
        const char *what;
        PackServer::Answer answer;
        const char *error; // a piece of the error text
    } cases[] = {
        {"not found", {404, "no", true, -1}, "HTTP 404"},
        {"truncated zip", {200, truncated, true, -1}, ""},
        // Nothing left to install once the unsafe entries are left out: the
        // failure names each one.
        {"zip slip", {200, makeZip({{u"README.txt"_s, "x"}, {u"../escape.txt"_s, "y"}}), true, -1}, "../escape.txt"},
        {"absolute", {200, makeZip({{u"/tmp/escape.txt"_s, "y"}}), true, -1}, "/tmp/escape.txt"},
        {"symbolic link", {200, makeZip({{u"tts/model.onnx"_s, "/etc/passwd", true}}), true, -1}, "tts/model.onnx"},
        {"unpacks too large", {200, makeZip({{u"tts/model.onnx"_s, big}}), true, -1}, ""},
        {"download too large", {200, big, true, -1}, ""},
        // Every entry has arrived, and may have been unpacked, before the
        // connection drops in the archive's directory.
        {"cut in the directory", {200, ttsPack(), true, ttsPack().size() - 40, true}, ""},
        {"cut in the directory, no length", {200, ttsPack(), false, ttsPack().size() - 40, true}, ""},
        {"cut in an entry", {200, ttsPack(), true, 60, true}, ""},
    };
    const QMap<QString, QByteArray> before = snapshot(modelsDir);
    // The rows share one models folder, so anything a failure left behind would show in its own
    // row and in those after it.
    for (const auto &row : cases) {
        server.answer(u"/files/merrow_v1.zip"_s, row.answer);
        EXPECT_FALSE(failedDownload(row.what, QString::fromUtf8(row.error)).folderProblem) << row.what;
        EXPECT_EQ(snapshot(modelsDir), before) << row.what;
        // The snapshot looks only inside the models folder; "../escape.txt" would land one level
        // above it.
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(modelsDir).path() + u"/escape.txt"_s)) << row.what;
    }
}

// A models folder that cannot be had or written is not a failed download:
// the state says it is the folder, whatever step found it.
TEST_F(ModelDownloaderTest, FolderProblemsAreReportedAsFolderProblems)
{
    server.answer(u"/files/merrow_v1.zip"_s, {200, ttsPack(), true, -1});
    // A plain file where folders should be.
    const QString blocker = QFileInfo(modelsDir).path() + u"/blocker"_s;
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The two rows fail at different steps: in the first no usable folder can be chosen at all, in
    // the second a path is returned but the download's temporary file cannot be created under it.
    // Both must set folderProblem.
    const struct {
        const char *what;
        std::function<ModelPaths()> resolve;
        const char16_t *error; // a piece of the error text
    } cases[] = {
        {"no folder can be made", [&] { return ModelPaths::resolveAmong({blocker}); }, u"没有可读写的模型目录"},
        {"the models folder is a file", [&] { return ModelPaths{blocker}; }, u"无法写入下载文件"},
    };
    for (const auto &row : cases) {
        options.resolvePaths = row.resolve;
        EXPECT_TRUE(failedDownload(row.what, QString::fromUtf16(row.error)).folderProblem) << row.what;
    }
}

TEST_F(ModelDownloaderTest, EntriesThatMayNotBeWrittenAreLeftOutAndTheRestIsInstalled)
{
    setEnglishShown(true);
    const QString outside = QFileInfo(modelsDir).path();
    // Good entries stand before and after the refused ones: encoder.int8.onnx comes last, so it is
    // installed only if unpacking goes on past every refusal.
    const QList<ZipEntry> entries{
        {u"notes..txt"_s, "two dots"},
        {u"./ok.txt"_s, "ok"},
        {u"v1..2/"_s, {}},
        {u"../x"_s, "out"},
        {u"a/../../x"_s, "out"},
        {u"sub\\..\\..\\y"_s, "out"},
        {u"/abs/x"_s, "out"},
        {u"C:/x"_s, "out"},
        {u"link"_s, outside.toUtf8(), true},
        {u"encoder.int8.onnx"_s, "encoder"},
    };
    const QString archive = QFileInfo(modelsDir).path() + u"/pack.zip"_s;
    QFile zip(archive);
    ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
    zip.write(makeZip(entries));
    zip.close();
    const QString climbs = u"it climbs out through \"..\""_s;
    const QString absolute = u"an absolute path"_s;
    // Refusals are listed in archive order with the reason for each. Names appear with slashes, so
    // the entry written as sub\..\..\y is reported as sub/../../y.
    const QList<RefusedEntry> refused{{u"../x"_s, climbs},         {u"a/../../x"_s, climbs},
                                      {u"sub/../../y"_s, climbs},  {u"/abs/x"_s, absolute},
                                      {u"C:/x"_s, absolute},       {u"link"_s, u"a symbolic link"_s}};
    const ArchiveInstall install = installArchivePack(u"tolvin_v1"_s, archive, modelsDir, options.limits);
    EXPECT_TRUE(install.installed);
    EXPECT_EQ(install.refused, refused);
    const QMap<QString, QByteArray> files = snapshot(modelsDir);
    EXPECT_EQ(files.value(u"tolvin/notes..txt"_s), "two dots");
    EXPECT_EQ(files.value(u"tolvin/ok.txt"_s), "ok");
    EXPECT_EQ(files.value(u"tolvin/v1..2"_s), "<dir>");
    EXPECT_EQ(files.value(u"tolvin/encoder.int8.onnx"_s), "encoder");
    EXPECT_FALSE(files.contains(u"tolvin/link"_s));
    // Each name is looked for in two places: beside the models folder, where climbing out would
    // put it, and inside, where a cleaned-up name would.
    for (const char *escaped : {"x", "y", "abs/x"}) {
        EXPECT_FALSE(QFileInfo::exists(outside + u'/' + QLatin1String(escaped))) << escaped;
        EXPECT_FALSE(files.contains(QLatin1String(escaped))) << escaped;
    }
    EXPECT_FALSE(QFileInfo::exists(u"/abs/x"_s));

    // The same pack through a download installs and is done.
    server.answer(u"/files/tolvin_v1.zip"_s, {200, makeZip(entries), true, -1});
    ModelDownloader downloader(options);
    EXPECT_TRUE(download(downloader, ModelPack::Asr));
    EXPECT_EQ(downloader.stateOf(ModelPack::Asr).phase, DownloadPhase::Done);
    // The state names what was left out, for the user to see.
    EXPECT_EQ(downloader.stateOf(ModelPack::Asr).skipped, refused);
    downloader.clearSkippedNote(ModelPack::Asr);
    EXPECT_TRUE(downloader.stateOf(ModelPack::Asr).skipped.isEmpty());
    EXPECT_EQ(downloader.stateOf(ModelPack::Asr).phase, DownloadPhase::Done);
    setEnglishShown(false);
}

// A pack whose entries cannot all be had at once (a file and a folder of the
// same name) is broken, and said to be: the models folder is fine, and keeps
// what it held.
TEST_F(ModelDownloaderTest, APackWithAFileAndAFolderOfOneNameIsABrokenPack)
{
    // The order of entries matters: the clash may come up when a folder is needed where a file
    // lies, or when a file is to go where a folder lies. The pack's own folder is part of the
    // reported name, hence tolvin/tts for the entry tts.
    const struct {
        const char *what;
        QList<ZipEntry> entries;
        const char16_t *name; // as the error names it
    } cases[] = {
        {"a file, then a file inside it", {{u"tts"_s, "file"}, {u"tts/model.onnx"_s, "model"}}, u"tolvin/tts"},
        {"a file inside, then the file", {{u"tts/model.onnx"_s, "model"}, {u"tts"_s, "file"}}, u"tolvin/tts"},
        {"a file, then a folder of its name", {{u"tts"_s, "file"}, {u"tts/"_s, {}}}, u"tolvin/tts"},
    };
    const QMap<QString, QByteArray> before = snapshot(modelsDir);
    for (const bool english : {false, true}) {
        setEnglishShown(english);
        for (const auto &row : cases) {
            server.answer(u"/files/tolvin_v1.zip"_s, {200, makeZip(row.entries), true, -1});
            ModelDownloader downloader(options);
            EXPECT_FALSE(download(downloader, ModelPack::Asr)) << row.what;
            const PackDownloadState state = downloader.stateOf(ModelPack::Asr);
            EXPECT_EQ(state.phase, DownloadPhase::Error) << row.what;
            EXPECT_FALSE(state.folderProblem) << row.what;
            const QString name = QString::fromUtf16(row.name);
            const QString expected =
                english ? u"The model pack is broken: \""_s + name + u"\" is both a file and a folder in it"_s
                        : u"模型包已损坏：“"_s + name + u"”在包中既是文件又是文件夹"_s;
            EXPECT_EQ(state.errorText.value_or(QString()), expected) << row.what;
            EXPECT_EQ(snapshot(modelsDir), before) << row.what;
        }
    }
    setEnglishShown(false);
}

// A link where the packs go is replaced by the pack, never followed: what it
// points at keeps every file.
TEST_F(ModelDownloaderTest, LinksInThePacksWayAreReplacedNeverFollowed)
{
    const QString outside = QFileInfo(modelsDir).path() + u"/elsewhere"_s;
    const auto put = [](const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    };
    // These files catch two kinds of damage. Writing through a link would overwrite "old model" or
    // "old gguf"; emptying a folder through a link would delete the canaries.
    put(outside + u"/tts/canary.txt"_s, "tts canary");
    put(outside + u"/tts/model.onnx"_s, "old model");
    put(outside + u"/voices/canary.txt"_s, "voices canary");
    put(outside + u"/qwen/canary.txt"_s, "qwen canary");
    put(outside + u"/qwen/model.gguf"_s, "old gguf");
    // models/tts and models/qwen35 are links; models/phonemizer is a real
    // folder with a link inside.
    ASSERT_TRUE(QFile::link(outside + u"/tts"_s, modelsDir + u"/tts"_s));
    ASSERT_TRUE(QFile::link(outside + u"/qwen"_s, modelsDir + u"/qwen35"_s));
    QDir().mkpath(modelsDir + u"/phonemizer"_s);
    // This link lies inside a folder that the pack replaces. Removing the old phonemizer folder
    // must delete the link itself and not go down into what it points at.
    ASSERT_TRUE(QFile::link(outside + u"/voices"_s, modelsDir + u"/phonemizer/voices"_s));
    const QMap<QString, QByteArray> before = snapshot(outside);

    server.answer(u"/files/merrow_v1.zip"_s, {200, ttsPack(), true, -1});
    server.answer(u"/files/qwen35_0.8b_q4.gguf"_s, {200, "gguf", true, -1});
    ModelDownloader downloader(options);
    EXPECT_TRUE(download(downloader, ModelPack::Tts));
    EXPECT_TRUE(download(downloader, ModelPack::Llm));

    EXPECT_EQ(snapshot(outside), before);
    for (const char *folder : {"tts", "phonemizer", "qwen35"}) {
        // isDir follows links and is true for a link to a folder, so isSymLink has to be asked as
        // well.
        const QFileInfo installed(modelsDir + u'/' + QLatin1String(folder));
        EXPECT_TRUE(installed.isDir() && !installed.isSymLink()) << folder;
    }
    const QMap<QString, QByteArray> files = snapshot(modelsDir);
    EXPECT_EQ(files.value(u"tts/model.onnx"_s), "onnx bytes");
    EXPECT_FALSE(files.contains(u"tts/canary.txt"_s));
    EXPECT_TRUE(files.contains(u"phonemizer/lexicon.tsv"_s));
    EXPECT_EQ(files.value(u"qwen35/model.gguf"_s), "gguf");
}

// Cancelling while the pack is unpacked keeps the old files (nothing half
// installed) and leaves a note on the idle state, which a new start clears.
TEST_F(ModelDownloaderTest, CancellingWhileUnpackingInstallsNothingAndSaysSo)
{
    server.answer(u"/files/merrow_v1.zip"_s, {200, ttsPack(), true, -1});
    ModelDownloader downloader(options);
    const QMap<QString, QByteArray> before = snapshot(modelsDir);
    bool cancelled = false;
    // Cancels from inside the downloader's own signal, the moment the phase turns to Extracting,
    // so the cancel arrives during its state change. The flag makes this happen once, which lets
    // the second download at the end run through.
    QObject::connect(&downloader, &ModelDownloader::changed, [&] {
        if (!cancelled && downloader.stateOf(ModelPack::Tts).phase == DownloadPhase::Extracting) {
            cancelled = true;
            downloader.cancel(ModelPack::Tts);
        }
    });
    // Cancelling the first pack ends the whole queue: the second stays idle and the server sees a
    // single request.
    TestCoro::wait(downloader.downloadQueue({ModelPack::Tts, ModelPack::Asr}));
    ASSERT_TRUE(cancelled);
    // The state is compared as a whole, so apart from the note everything, byte counts included,
    // must be back at its default.
    PackDownloadState noted;
    noted.unpackingCancelled = true;
    EXPECT_EQ(downloader.stateOf(ModelPack::Tts), noted);
    EXPECT_EQ(downloader.stateOf(ModelPack::Asr).phase, DownloadPhase::Idle);
    EXPECT_EQ(server.requests(), QStringList{u"/files/merrow_v1.zip"_s});
    EXPECT_EQ(snapshot(modelsDir), before);

    downloader.clearCancelledNote(ModelPack::Tts);
    EXPECT_EQ(downloader.stateOf(ModelPack::Tts), PackDownloadState());
    EXPECT_TRUE(download(downloader, ModelPack::Tts));
    EXPECT_EQ(downloader.stateOf(ModelPack::Tts).phase, DownloadPhase::Done);
}

TEST_F(ModelDownloaderTest, CancellingAStalledDownloadStopsTheQueueAndRemovesTheTemporaryFile)
{
    server.answer(u"/files/merrow_v1.zip"_s, {200, ttsPack(), true, 100});
    ModelDownloader downloader(options);
    const QMap<QString, QByteArray> before = snapshot(modelsDir);
    // A QCoro task starts running when it is called, so the download is already under way while
    // qWaitFor turns the event loop until the server stops at 100 bytes.
    QCoro::Task<> queue = downloader.downloadQueue({ModelPack::Tts, ModelPack::Asr});
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloader.stateOf(ModelPack::Tts).received == 100; }, 30000));
    EXPECT_TRUE(QFileInfo::exists(modelsDir + u"/.merrow_v1.zip.tmp"_s));
    // A second download of a pack under way is refused without a change.
    EXPECT_FALSE(download(downloader, ModelPack::Tts));
    downloader.cancel(ModelPack::Tts);
    // The state is reset as soon as cancel returns, before the queue has ended, and without a note
    // because nothing was being unpacked. The queue is then awaited, so that its clean-up is done
    // before the folder is compared.
    EXPECT_EQ(downloader.stateOf(ModelPack::Tts), PackDownloadState());
    TestCoro::wait(std::move(queue));
    EXPECT_EQ(downloader.stateOf(ModelPack::Asr).phase, DownloadPhase::Idle);
    EXPECT_EQ(server.requests(), QStringList{u"/files/merrow_v1.zip"_s});
    EXPECT_EQ(snapshot(modelsDir), before);
}

TEST_F(ModelDownloaderTest, AStalledDownloadEndsWithAnErrorAfterTheIdleTime)
{
    server.answer(u"/files/merrow_v1.zip"_s, {200, ttsPack(), true, 10});
    // The server sends 10 bytes and then goes quiet. A limit of 300 milliseconds without data ends
    // the download quickly, and it has to be set before the downloader is built.
    options.idleTimeoutMs = 300;
    ModelDownloader downloader(options);
    EXPECT_FALSE(download(downloader, ModelPack::Tts));
    EXPECT_EQ(downloader.stateOf(ModelPack::Tts).phase, DownloadPhase::Error);
    EXPECT_FALSE(QFileInfo::exists(modelsDir + u"/.merrow_v1.zip.tmp"_s));

    // A retry starts over and installs the pack.
    server.answer(u"/files/merrow_v1.zip"_s, {200, ttsPack(), true, -1});
    EXPECT_TRUE(download(downloader, ModelPack::Tts));
}

TEST_F(ModelDownloaderTest, ASingleFilePackIsPlacedAtItsTarget)
{
    // This pack is no archive: the body is stored as it comes, under the fixed name model.gguf and
    // not the name it was served by.
    server.answer(u"/files/qwen35_0.8b_q4.gguf"_s, {200, "gguf", true, -1});
    ModelDownloader downloader(options);
    EXPECT_TRUE(download(downloader, ModelPack::Llm));
    EXPECT_EQ(snapshot(modelsDir).value(u"qwen35/model.gguf"_s), "gguf");
}

TEST(ModelDownloaderServer, PackAddressesFollowTheSetting)
{
    // The setting ends in a slash and the path begins with one; the joined address must hold just
    // one.
    Preferences::setString(ModelDownloader::serverSettingKey, u"http://10.0.0.2:8080/"_s);
    EXPECT_EQ(ModelDownloader::packUrl(ModelPack::Asr), QUrl(u"http://10.0.0.2:8080/files/tolvin_v1.zip"_s));
    // With the setting removed a built-in server is used. Only the path is compared, so the test
    // does not depend on which server that is.
    Preferences::remove(ModelDownloader::serverSettingKey);
    EXPECT_EQ(ModelDownloader::packUrl(ModelPack::Tts).path(), u"/files/merrow_v1.zip"_s);
}

} // namespace
