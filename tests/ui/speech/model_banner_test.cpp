/*
 * Checks which notice the models bar shows, how it is worded, and how it behaves while voice model
 * packs are downloaded. The first two tests call the free functions directly: per-pack download
 * states, an optional status and the dismissed flag go in, and a bar or a text comes out. The
 * widget tests join a real ModelDownloader to a ModelBanner, press its buttons and compare the bar
 * with the downloader's state and the files on disk. Two separate facts drive the bar, the
 * downloader's state and the ModelStatus the host passes in, so a finished install clears a
 * missing bar only after the status is set again.
 */
#include "app/ui/speech/model_banner.h"

#include "app/common/app_error.h"
#include "app/common/tr.h"
#include "app/engine/models/model_downloader.h"
#include "app/ui/theme/app_locale.h"
#include "tests/engine/pack_server.h"
#include "tests/support/coro_wait.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using Kind = ModelBannerBar::Kind;

// A text is set for the Error phase alone, so a state built for another phase compares and prints
// without a leftover error.
PackDownloadState in(DownloadPhase phase, qint64 received = 0, qint64 total = 0)
{
    return {phase, received, total, phase == DownloadPhase::Error ? std::optional<QString>(u"x"_s) : std::nullopt};
}

// The phase stays at its default here: a cancelled unpacking is told apart from an idle pack by
// this flag and not by a phase of its own.
PackDownloadState unpackingCancelled()
{
    PackDownloadState state;
    state.unpackingCancelled = true;
    return state;
}

// A finished download of 10 out of 10 bytes with count entries left out, named ../x0, ../x1 and so
// on. The reason goes through trPair while the state is built, so call this after switching the
// language, as the text test does.
PackDownloadState installedSkipping(int count)
{
    PackDownloadState state{DownloadPhase::Done, 10, 10};
    for (int i = 0; i < count; ++i)
        state.skipped.append({u"../x%1"_s.arg(i), trPair(u"指向上级目录（..）"_s, u"it climbs out through \"..\""_s)});
    return state;
}

// The three ready flags keep their defaults. The rules test expects the folder problem to be shown
// for this status and not a list of missing packs.
ModelStatus noFolder()
{
    ModelStatus s;
    s.folderProblem = u"No readable/writable model directory available"_s;
    return s;
}

// The speech synthesis pack counts as present only when both tts and lexicon are true: the row
// with status(true, false, true) still expects Tts to be missing. The folder problem stays unset.
ModelStatus status(bool tts, bool lexicon, bool asr)
{
    ModelStatus s;
    s.ttsReady = tts;
    s.lexiconReady = lexicon;
    s.asrReady = asr;
    return s;
}

// The rows fix an order of precedence: a running download or extraction comes first, then a
// failure, a cancelled unpacking, skipped entries, and last what the status reports. Dismissing
// hides only the last group, the missing packs and the folder problem. For example, with asr
// failed, tts downloading and dismissed set, the bar is Downloading for Tts; once tts is Done, the
// asr failure takes its place.
TEST(ModelBannerRules, TheBarFollowsDownloadsThenFailuresThenMissingPacks)
{
    const PackDownloadState idle;
    // In the expected bar the third value lists the missing packs and is filled only for
    // Kind::Missing. An empty {} is the default bar, which means nothing is shown. A status of
    // nullopt means not known yet, and that must not be reported as missing.
    const struct {
        const char *what;
        PackDownloadState tts, asr, llm;
        std::optional<ModelStatus> status;
        bool dismissed;
        ModelBannerBar expected;
    } rows[] = {
        {"both missing", idle, idle, idle, status(false, true, false), false,
         {Kind::Missing, ModelPack::Tts, {ModelPack::Tts, ModelPack::Asr}}},
        {"lexicon missing", idle, idle, idle, status(true, false, true), false, {Kind::Missing, ModelPack::Tts, {ModelPack::Tts}}},
        {"asr missing", idle, idle, idle, status(true, true, false), false, {Kind::Missing, ModelPack::Asr, {ModelPack::Asr}}},
        {"nothing missing", idle, idle, idle, status(true, true, true), false, {}},
        {"status unknown", idle, idle, idle, std::nullopt, false, {}},
        {"dismissed", idle, idle, idle, status(false, false, false), true, {}},
        {"asr failed, tts downloading", in(DownloadPhase::Downloading), in(DownloadPhase::Error), idle,
         status(false, false, false), true, {Kind::Downloading, ModelPack::Tts, {}}},
        {"asr failed, tts done", in(DownloadPhase::Done), in(DownloadPhase::Error), idle, status(true, true, false),
         false, {Kind::Failed, ModelPack::Asr, {}}},
        {"llm extracting", idle, idle, in(DownloadPhase::Extracting), status(true, true, true), false,
         {Kind::Downloading, ModelPack::Llm, {}}},
        {"failure shown even when dismissed", in(DownloadPhase::Error), idle, idle, std::nullopt, true,
         {Kind::Failed, ModelPack::Tts, {}}},
        {"asr unpacking cancelled", idle, unpackingCancelled(), idle, status(false, false, false), true,
         {Kind::Cancelled, ModelPack::Asr, {}}},
        {"a failure before a cancelled unpacking", unpackingCancelled(), in(DownloadPhase::Error), idle, std::nullopt,
         false, {Kind::Failed, ModelPack::Asr, {}}},
        {"no models folder", idle, idle, idle, noFolder(), false, {Kind::FolderProblem, ModelPack::Tts, {}}},
        {"asr installed without some entries", idle, installedSkipping(1), idle, status(false, false, true), true,
         {Kind::Skipped, ModelPack::Asr, {}}},
        {"a cancelled unpacking before skipped entries", unpackingCancelled(), installedSkipping(1), idle,
         std::nullopt, false, {Kind::Cancelled, ModelPack::Tts, {}}},
        {"no models folder, dismissed", idle, idle, idle, noFolder(), true, {}},
    };
    for (const auto &row : rows) {
        // The function under test asks for states through a callback, so a row can supply them
        // without a downloader. A pack that is neither Tts nor Asr gets the llm state.
        const auto stateOf = [&row](ModelPack pack) {
            return pack == ModelPack::Tts ? row.tts : pack == ModelPack::Asr ? row.asr : row.llm;
        };
        EXPECT_EQ(chooseModelBannerBar(stateOf, row.status, row.dismissed), row.expected) << row.what;
    }
}

// Sizes are counted in units of 1,048,576 bytes: 5,242,880 is 5.0 and 22,020,096 is 21, and 5 / 21
// = 0.238 gives 24%. With a total of 0 the size is unknown, so both the total and the percentage
// are left out and no division by zero can happen.
TEST(ModelBannerRules, TextsInBothLanguages)
{
    const struct {
        bool english;
        ModelPack pack;
        PackDownloadState state;
        const char16_t *text;
    } rows[] = {
        {false, ModelPack::Tts, in(DownloadPhase::Downloading, 5'242'880, 22'020'096),
         u"正在下载 语音朗读模型 · 5.0 / 21 MB (24%)"},
        {true, ModelPack::Asr, in(DownloadPhase::Downloading, 5'242'880, 0),
         u"Downloading Speech Recognition Model · 5.0 MB"},
        {true, ModelPack::Tts, in(DownloadPhase::Downloading, 11'010'048, 22'020'096),
         u"Downloading Text-to-Speech Model · 10.5 / 21 MB (50%)"},
        {false, ModelPack::Asr, in(DownloadPhase::Extracting), u"正在解压 语音识别模型…"},
        {true, ModelPack::Tts, in(DownloadPhase::Extracting), u"Extracting Text-to-Speech Model…"},
    };
    // The locale is one object for the whole process, so each row sets it first. The last row is
    // an English one, and the expectations after the loop depend on English still being set; a
    // Chinese row added at the end would break them.
    for (const auto &row : rows) {
        AppLocale::instance().setValue(row.english ? AppLanguage::En : AppLanguage::Zh);
        AppLocale::instance().syncWithPlatform();
        EXPECT_EQ(downloadingPackText(row.pack, row.state), QString::fromUtf16(row.text));
    }
    // A failure says why; one of the models folder is a folder problem.
    PackDownloadState failed{DownloadPhase::Error, 0, 0, u"HTTP 404"_s};
    EXPECT_EQ(failedPackText(ModelPack::Asr, failed), u"Failed to download Speech Recognition Model: HTTP 404"_s);
    // Without an error text the sentence ends after the pack name, with no dangling colon.
    EXPECT_EQ(failedPackText(ModelPack::Asr, {DownloadPhase::Error, 0, 0, std::nullopt}),
              u"Failed to download Speech Recognition Model"_s);
    PackDownloadState folder{DownloadPhase::Error, 0, 0, u"No readable/writable model directory available"_s, true};
    // The fifth value of the state marks a folder problem. It changes the whole sentence: the pack
    // is no longer named, because the folder concerns them all.
    EXPECT_EQ(failedPackText(ModelPack::Asr, folder),
              u"The models folder cannot be used: No readable/writable model directory available"_s);
    EXPECT_EQ(cancelledPackText(ModelPack::Tts), u"Installing Text-to-Speech Model was cancelled; nothing was changed"_s);
    // Two missing packs share one general sentence without a size, while a single one gets its own
    // sentence with its approximate size.
    EXPECT_EQ(missingPacksText({ModelPack::Tts, ModelPack::Asr}), u"Offline voice models not downloaded (ASR & TTS)"_s);
    EXPECT_EQ(missingPacksText({ModelPack::Tts}), u"Offline TTS model not downloaded (~21 MB)"_s);
    EXPECT_EQ(skippedEntriesText(ModelPack::Asr, installedSkipping(3)),
              u"Speech Recognition Model installed; 3 entries skipped"_s);
    // One entry takes the singular "entry" and three take "entries", so both counts are tried.
    EXPECT_EQ(skippedEntriesText(ModelPack::Tts, installedSkipping(1)), u"Text-to-Speech Model installed; 1 entry skipped"_s);
    // One line per entry, joined by a newline with none at the end. The confirm dialog's body is
    // later compared with this same text.
    EXPECT_EQ(skippedEntriesDetails(installedSkipping(2)),
              u"../x0 (it climbs out through \"..\")\n../x1 (it climbs out through \"..\")"_s);
    // Only the sentence around the error is translated: the HTTP 404 text of the state made
    // earlier appears unchanged in the Chinese wording. The test also ends with Chinese set, which
    // is what later tests in the same process find.
    AppLocale::instance().setValue(AppLanguage::Zh);
    AppLocale::instance().syncWithPlatform();
    EXPECT_EQ(failedPackText(ModelPack::Tts, failed), u"语音朗读模型 下载失败：HTTP 404"_s);
    EXPECT_EQ(failedPackText(ModelPack::Tts, {DownloadPhase::Error, 0, 0, u"没有可读写的模型目录"_s, true}),
              u"模型目录不可用：没有可读写的模型目录"_s);
    EXPECT_EQ(cancelledPackText(ModelPack::Asr), u"已取消安装 语音识别模型，没有改动任何文件"_s);
    EXPECT_EQ(missingPacksText({ModelPack::Asr}), u"语音识别模型未下载（约 529 MB）"_s);
    EXPECT_EQ(skippedEntriesText(ModelPack::Tts, installedSkipping(3)), u"语音朗读模型 已安装，跳过了 3 个条目"_s);
    EXPECT_EQ(skippedEntriesDetails(installedSkipping(1)), u"../x0（指向上级目录（..））"_s);
}

TEST(ModelBannerWidget, ClosingTheMissingBarHidesItAndAFailureShowsAgain)
{
    // A downloader whose models folder cannot be found: every download fails
    // at once.
    ModelDownloader::Options options;
    // Throwing here makes a download fail before any request is sent, so this test needs no
    // server. The message "no folder" later turns up in the bar's text.
    options.resolvePaths = []() -> ModelPaths { throw AppError(u"no folder"_s); };
    // The banner is handed a pointer to this downloader. Declared first, it is destroyed last and
    // stays valid for the banner's whole life.
    ModelDownloader downloader(options);
    int installed = 0;
    ModelBanner banner([&installed] { ++installed; }, true, nullptr, &downloader);
    // Synthesis and lexicon are missing and recognition is ready, so the bar has a reason to be
    // shown before any download has started.
    banner.setModelStatus(status(false, false, true));
    EXPECT_EQ(banner.bar().kind, Kind::Missing);
    auto *close = banner.findChild<QAbstractButton *>(u"modelBannerClose"_s);
    close->click();
    EXPECT_TRUE(banner.dismissed());
    EXPECT_EQ(banner.bar().kind, Kind::None);
    EXPECT_TRUE(banner.isHidden());

    // The failure is already in place when this call returns; the checks that follow do not run
    // the event loop. The new failure also takes back the earlier dismissal, otherwise the missing
    // bar could not return further down.
    downloader.download(ModelPack::Tts);
    EXPECT_FALSE(banner.dismissed());
    EXPECT_EQ(banner.bar(), (ModelBannerBar{Kind::Failed, ModelPack::Tts, {}}));
    // Not a failed download but a folder problem, and said so.
    EXPECT_EQ(banner.findChild<QLabel *>(u"modelBannerText"_s)->text(),
              modelsFolderProblemText(u"no folder"_s));
    // The failed bar's close button makes the pack idle: the missing bar returns.
    close->click();
    // A default-constructed state is the idle one, so this proves that the error text and the
    // folder mark are gone too and not just the phase. The close button acts on what is shown: on
    // a missing bar it dismisses, on a failed bar it resets the pack.
    EXPECT_EQ(downloader.stateOf(ModelPack::Tts), PackDownloadState());
    EXPECT_EQ(banner.bar().kind, Kind::Missing);
    // The callback is for successful installs only; a failure must not make the host read the
    // status again.
    EXPECT_EQ(installed, 0);
}

// A models folder in a temporary folder and a download server offering a
// good synthesis pack.
struct SynthesisPackServed {
    // The models folder is not created here, only named, so an install starts from nothing. The
    // path is captured by value, so copies of the options do not depend on this object for it; the
    // server does have to stay alive while a download runs.
    SynthesisPackServed()
    {
        server.answer(u"/files/merrow_v1.zip"_s,
                      {200, makeZip({{u"model.onnx"_s, "onnx bytes"}, {u"phonemizer/lexicon.tsv"_s, "hi\th aɪ\n"}}),
                       true, -1});
        options.resolvePaths = [dir = modelsDir] { return ModelPaths{dir}; };
        options.server = server.base();
    }

    // Members are initialised in the order they are declared, and modelsDir is computed from root,
    // so root has to stay above it. Removing root at the end deletes what was downloaded.
    QTemporaryDir root;
    const QString modelsDir = root.filePath(u"models"_s);
    PackServer server;
    ModelDownloader::Options options;
};

TEST(ModelBannerWidget, AGoodPackDownloadedFromTheBarBecomesReadyAndTheBarGoes)
{
    SynthesisPackServed served;
    ASSERT_TRUE(served.root.isValid());
    const QString &modelsDir = served.modelsDir;
    PackServer &server = served.server;
    // The recognition pack is in place already: once synthesis is in too,
    // nothing is missing.
    for (const QString &file : {u"conv_frontend.onnx"_s, u"encoder.int8.onnx"_s, u"decoder.int8.onnx"_s,
                                u"tokenizer/vocab.json"_s}) {
        // One file lies in the subfolder tokenizer, so the parent path is created for each file. A
        // single byte is enough as content: the bar ends up empty only if the status accepts these
        // files as a ready pack.
        const QString path = modelsDir + u"/tolvin/"_s + file;
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("x");
    }
    ModelDownloader downloader(served.options);

    // The host reads the status again when a pack was installed, as the home
    // screen does.
    ModelBanner *shown = nullptr;
    int installed = 0;
    // The callback needs the banner, which does not exist yet while its constructor arguments are
    // built. It therefore goes through the pointer shown, which is set right after construction
    // and before any download can call it.
    ModelBanner banner(
        [&] {
            ++installed;
            shown->setModelStatus(ModelPaths{modelsDir}.status());
        },
        false, nullptr, &downloader);
    shown = &banner;
    banner.setModelStatus(status(false, false, true));
    banner.show();
    ASSERT_EQ(banner.bar(), (ModelBannerBar{Kind::Missing, ModelPack::Tts, {ModelPack::Tts}}));

    // The click moves the bar to Downloading at once, before the event loop runs. The request
    // itself needs the loop, which the wait below provides for up to 30 seconds.
    banner.findChild<QPushButton *>(u"modelBannerDownload"_s)->click();
    EXPECT_EQ(banner.bar().kind, Kind::Downloading);
    ASSERT_TRUE(QTest::qWaitFor([&] { return installed == 1; }, 30000)) << "the pack never became ready";
    // These values come from the files on disk through the callback, not from the hand-made status
    // above, so they show that the unpacked pack really is complete.
    EXPECT_TRUE(banner.modelStatus()->ttsReady && banner.modelStatus()->lexiconReady);
    EXPECT_EQ(banner.bar().kind, Kind::None);
    EXPECT_TRUE(banner.isHidden());
    // Exactly one request for the one missing pack: neither the recognition pack nor a second try
    // was asked for.
    EXPECT_EQ(server.requests(), QStringList{u"/files/merrow_v1.zip"_s});
}

// Cancelling while the pack is unpacked throws the unpacked files away, so
// the banner says the install was cancelled (not that the pack is merely
// missing) until the bar is closed or the pack tried again.
TEST(ModelBannerWidget, ACancelledUnpackingIsSaidUntilClosedOrRetried)
{
    SynthesisPackServed served;
    ASSERT_TRUE(served.root.isValid());
    const QString &modelsDir = served.modelsDir;
    ModelDownloader downloader(served.options);
    // With no callback nobody renews the banner's status after an install. The last check
    // therefore reads the folder itself and not the bar.
    ModelBanner banner({}, false, nullptr, &downloader);
    banner.setModelStatus(status(false, false, true));
    banner.show();
    // This one button changes its meaning with the bar: it starts a download when a pack is
    // missing, cancels a running one, retries a cancelled one and opens the details of skipped
    // entries. The pointer is fetched once and used for the cancel and for the retry.
    auto *action = banner.findChild<QPushButton *>(u"modelBannerDownload"_s);
    auto *text = banner.findChild<QLabel *>(u"modelBannerText"_s);

    // The user presses "Cancel" as soon as the unpacking shows.
    bool pressed = false;
    // The signal may come many times during extraction and again from within the click, so pressed
    // is set before clicking and limits the test to one cancel per download.
    QObject::connect(&downloader, &ModelDownloader::changed, &banner, [&] {
        if (!pressed && downloader.stateOf(ModelPack::Tts).phase == DownloadPhase::Extracting) {
            pressed = true;
            EXPECT_EQ(banner.bar().kind, Kind::Downloading);
            action->click();
        }
    });
    // The download is awaited to its end and yields false because the pack was not installed. The
    // assertion on pressed then proves that the cancel hit the extraction and that the pack did
    // not fail for another reason.
    EXPECT_FALSE(TestCoro::wait(downloader.download(ModelPack::Tts)));
    ASSERT_TRUE(pressed);
    EXPECT_EQ(banner.bar(), (ModelBannerBar{Kind::Cancelled, ModelPack::Tts, {}}));
    EXPECT_EQ(text->text(), cancelledPackText(ModelPack::Tts));
    EXPECT_FALSE(ModelPaths{modelsDir}.status().ttsReady);

    // Closing it leaves the pack plainly missing.
    banner.findChild<QAbstractButton *>(u"modelBannerClose"_s)->click();
    // Closing clears the cancelled mark in the downloader, and the missing bar follows from the
    // status, which still says that synthesis is absent.
    EXPECT_EQ(downloader.stateOf(ModelPack::Tts), PackDownloadState());
    EXPECT_EQ(banner.bar().kind, Kind::Missing);

    // Retrying from the cancelled bar installs the pack.
    pressed = false;
    // Clearing pressed arms the handler again, so this second download is cancelled in the same
    // way and brings the cancelled bar back.
    EXPECT_FALSE(TestCoro::wait(downloader.download(ModelPack::Tts)));
    ASSERT_EQ(banner.bar().kind, Kind::Cancelled);
    // Setting pressed by hand disarms the handler. Otherwise it would cancel the retry as well and
    // the wait for Done would run out.
    pressed = true;
    action->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloader.stateOf(ModelPack::Tts).phase == DownloadPhase::Done; }, 30000));
    EXPECT_TRUE(ModelPaths{modelsDir}.status().ttsReady);
}

// Entries a pack may not write are left out and the rest installed: the
// user is told how many, and which, until they have seen them.
TEST(ModelBannerWidget, APackInstalledWithoutSomeEntriesSaysWhichUntilSeen)
{
    SynthesisPackServed served;
    ASSERT_TRUE(served.root.isValid());
    // This answer takes the place of the good pack at the same path. Two entries are usable and
    // three must be left out: one climbs out with "..", one has an absolute path and one is
    // tts/link with /etc as its content.
    served.server.answer(u"/files/merrow_v1.zip"_s,
                         {200,
                          makeZip({{u"model.onnx"_s, "onnx bytes"},
                                   {u"phonemizer/lexicon.tsv"_s, "hi\th aɪ\n"},
                                   {u"../evil.txt"_s, "out"},
                                   {u"/abs/evil.txt"_s, "out"},
                                   {u"tts/link"_s, "/etc", true}}),
                          true, -1});
    ModelDownloader downloader(served.options);
    ModelBanner *shown = nullptr;
    ModelBanner banner([&] { shown->setModelStatus(ModelPaths{served.modelsDir}.status()); }, false, nullptr,
                       &downloader);
    shown = &banner;
    banner.setModelStatus(status(false, false, true));
    banner.show();
    banner.findChild<QPushButton *>(u"modelBannerDownload"_s)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloader.stateOf(ModelPack::Tts).phase == DownloadPhase::Done; }, 30000));
    // Skipping entries does not spoil the install: the two good files are enough to make the pack
    // ready.
    EXPECT_TRUE(banner.modelStatus()->ttsReady);

    // The recognition pack is missing at this moment too, yet the skipped entries are shown first.
    // The missing bar has to wait until they have been seen.
    ASSERT_EQ(banner.bar(), (ModelBannerBar{Kind::Skipped, ModelPack::Tts, {}}));
    auto *text = banner.findChild<QLabel *>(u"modelBannerText"_s);
    // A copy is kept because "Got It" empties the downloader's list, while the texts below are
    // compared with the entries as they were.
    const PackDownloadState done = downloader.stateOf(ModelPack::Tts);
    ASSERT_EQ(done.skipped.size(), 3);
    EXPECT_EQ(text->text(), skippedEntriesText(ModelPack::Tts, done));
    for (const QString &name : {u"../evil.txt"_s, u"/abs/evil.txt"_s, u"tts/link"_s})
        EXPECT_TRUE(text->toolTip().contains(name)) << name.toStdString();

    // "Details" names every entry left out; closing the dialog keeps the
    // bar, "Got It" lets it go.
    auto *details = banner.findChild<QPushButton *>(u"modelBannerDownload"_s);
    EXPECT_EQ(details->text(), trPair(u"详情"_s, u"Details"_s));
    // The dialog is looked up anew each time and no pointer is kept, since it goes away when
    // closed. A null result is what tells the test that it has closed.
    auto dialog = [&banner] { return banner.findChild<QDialog *>(u"ConfirmDialog"_s); };
    details->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog() != nullptr; }, 30000));
    const QString body = dialog()->findChild<QLabel *>(u"confirmBody"_s)->text();
    // Only the end of the body is compared, so an introduction may stand before the list.
    EXPECT_TRUE(body.endsWith(skippedEntriesDetails(done))) << body.toStdString();
    EXPECT_TRUE(body.contains(u"tts/link"_s)) << body.toStdString();
    dialog()->findChild<QPushButton *>(u"confirmCancel"_s)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog() == nullptr; }, 30000));
    EXPECT_EQ(banner.bar().kind, Kind::Skipped);
    details->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog() != nullptr; }, 30000));
    dialog()->findChild<QPushButton *>(u"confirmAction"_s)->click();
    // Only the recognition pack is still missing here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner.bar().kind != Kind::Skipped; }, 30000));
    // Acknowledging empties only the list of skipped entries and leaves the phase at Done. Closing
    // a failed or cancelled bar is different: it sets the whole state back to idle.
    EXPECT_EQ(banner.bar(), (ModelBannerBar{Kind::Missing, ModelPack::Asr, {ModelPack::Asr}}));
    EXPECT_TRUE(downloader.stateOf(ModelPack::Tts).skipped.isEmpty());
    EXPECT_EQ(downloader.stateOf(ModelPack::Tts).phase, DownloadPhase::Done);
}

} // namespace
