/*
 * Drives speech synthesis through the engine's messages, using tiny models whose output can be
 * worked out by hand. Each test loads a model, sends ids and compares the reply map, and in some
 * cases the files on disk, with the expected result. The helpers wait for the worker thread's
 * reply, so the calls of a test run strictly one after another. The loaded model stays in the core
 * between calls, so the order of loads, failed loads and releases decides what a later synth
 * answers.
 */
#include "runner/voice_engine/voice_engine_core.h"
#include "tests/voice_engine/engine_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// The tiny model: waveform = concat(a, -a) with a = ids + voice (speed 1,
// pitch shift 0, pitch range 1), durations = ids + stress.
struct SynthesisFixture : testing::Test {
    // GoogleTest builds a new fixture for every test, so each one starts with its own engine and
    // must load a model before it expects sound.
    VoiceEngineCore core;

    QVariantMap load(const QString &kind)
    {
        return callEngine(core, QStringLiteral("loadTts"),
                          QVariantMap{{QStringLiteral("modelPath"), TinyModels::path(kind)}})
            .toMap();
    }

    // An argument left at its default is not sent at all, so the engine sees a missing key rather
    // than an empty value.
    QVariantMap synth(const QList<qint32> &ids, const QVariant &stress = QVariant(), const QVariant &voice = QVariant())
    {
        QVariantMap args{{QStringLiteral("ids"), int32Bytes(ids)}};
        if (stress.isValid())
            args.insert(QStringLiteral("stress"), stress);
        if (voice.isValid())
            args.insert(QStringLiteral("voice"), voice);
        return callEngine(core, QStringLiteral("synth"), args).toMap();
    }

    // The trailing star in the pattern also catches names that go on after ".wav", so a leftover
    // with an added suffix would show up as well.
    static QStringList wavFilesBeside(const QString &wavPath)
    {
        return QFileInfo(wavPath).dir().entryList({QStringLiteral("*.wav*")}, QDir::Files);
    }
};

TEST_F(SynthesisFixture, WritesTheWaveformAsAWavFileWithDurations)
{
    ASSERT_EQ(load(QStringLiteral("tts")).value(QStringLiteral("ok")), true);
    // a = [1, 0] + voice 1 = [2, 1]: peak 2.0, so every sample is scaled by 0.495.
    const QVariantMap reply = synth({1, 0}, int32Bytes({1, 2}), 1);
    ASSERT_EQ(reply.value(QStringLiteral("ok")), true) << reply.value(QStringLiteral("error")).toString().toStdString();

    const QString path = reply.value(QStringLiteral("wavPath")).toString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The header is 44 bytes with little-endian fields: 0x2c = 36 + 8 data bytes, 0x5dc0 = 24000
    // samples a second, 0xbb80 = 48000 bytes a second. The samples are truncated toward zero: 2 *
    // 0.495 * 32767 = 32439.33 gives 32439, and 0.495 * 32767 = 16219.67 gives 16219, with the
    // negative half mirroring them.
    const QByteArray expected = QByteArray::fromHex("52494646"
                                                    "2c000000"
                                                    "57415645"
                                                    "666d7420"
                                                    "10000000"
                                                    "0100"
                                                    "0100"
                                                    "c05d0000"
                                                    "80bb0000"
                                                    "0200"
                                                    "1000"
                                                    "64617461"
                                                    "08000000"
                                                    "b77e"
                                                    "5b3f"
                                                    "4981"
                                                    "a5c0"); // 32439 16219 -32439 -16219
    EXPECT_EQ(file.readAll().toHex(), expected.toHex());

    // Two ids give a two-value a, and joining it with -a makes four samples.
    EXPECT_EQ(reply.value(QStringLiteral("samples")).toLongLong(), 4);
    EXPECT_DOUBLE_EQ(reply.value(QStringLiteral("durationSec")).toDouble(), 4.0 / 24000);
    EXPECT_DOUBLE_EQ(reply.value(QStringLiteral("frameSec")).toDouble(), 0.010666666666666666);
    // Durations are ids plus stress: 1 + 1 and 0 + 2.
    EXPECT_EQ(reply.value(QStringLiteral("durations")), (QVariantList{qint64(2), qint64(2)}));
    EXPECT_GE(reply.value(QStringLiteral("totalMs")).toLongLong(), reply.value(QStringLiteral("inferMs")).toLongLong());
    // The model's Run alone, to the microsecond: more than nothing, within
    // the whole (whole milliseconds, truncated).
    const double runMs = reply.value(QStringLiteral("runMs")).toDouble();
    EXPECT_GT(runMs, 0.0);
    // A total of 3.7 ms is reported as 3, so a run of 3.5 ms is still valid; adding 1 allows for
    // the lost fraction.
    EXPECT_LT(runMs, double(reply.value(QStringLiteral("totalMs")).toLongLong() + 1));

    // The file sits in a folder of our own, closed to other users, never
    // directly in the shared temporary folder.
    const QString folder = QFileInfo(path).absolutePath();
    EXPECT_NE(QDir(folder), QDir(QDir::tempPath()));
    EXPECT_EQ(QFileInfo(folder).absoluteDir(), QDir(QDir::tempPath()));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("tts_")));
}

TEST_F(SynthesisFixture, IgnoresStressOfTheWrongLengthAndReadsNoDurationsWithoutASecondOutput)
{
    ASSERT_EQ(load(QStringLiteral("tts")).value(QStringLiteral("ok")), true);
    // One stress value for two ids is dropped as a whole, so the durations are the bare ids;
    // applying it to the first id would give 12.
    EXPECT_EQ(synth({3, 4}, int32Bytes({9})).value(QStringLiteral("durations")), (QVariantList{qint64(3), qint64(4)}));
    // Here the count is right but the value is a list instead of raw bytes, which is ignored in
    // the same way.
    EXPECT_EQ(synth({3, 4}, QVariantList{9, 9}).value(QStringLiteral("durations")),
              (QVariantList{qint64(3), qint64(4)}));

    // Loading again replaces the model in the same core. With no second output the durations come
    // back as an empty list, while the waveform still has its four samples.
    ASSERT_EQ(load(QStringLiteral("tts-one-output")).value(QStringLiteral("ok")), true);
    const QVariantMap reply = synth({3, 4});
    EXPECT_EQ(reply.value(QStringLiteral("ok")), true);
    EXPECT_EQ(reply.value(QStringLiteral("durations")), QVariantList());
    EXPECT_EQ(reply.value(QStringLiteral("samples")).toLongLong(), 4);
}

TEST_F(SynthesisFixture, FailsOnAnInputItDoesNotKnowAndWritesNothing)
{
    ASSERT_EQ(load(QStringLiteral("tts")).value(QStringLiteral("ok")), true);
    // A successful call is the only way to learn which folder the engine writes to. Its file is
    // removed at once, so anything found there later comes from the failing calls.
    const QString first = synth({1}).value(QStringLiteral("wavPath")).toString();
    QFile::remove(first);

    ASSERT_EQ(load(QStringLiteral("tts-extra")).value(QStringLiteral("ok")), true);
    // The second round shows that a failed call leaves the engine able to give the same answer
    // again. Comparing the whole map also proves that no wavPath comes with the error.
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(synth({1, 2}), (QVariantMap{{QStringLiteral("ok"), false},
                                              {QStringLiteral("error"), QStringLiteral("未知输入 loudness")}}));
    }
    EXPECT_EQ(wavFilesBeside(first), QStringList());
}

TEST_F(SynthesisFixture, AMissingModelKeepsTheLoadedOneAndReleaseUnloads)
{
    ASSERT_EQ(load(QStringLiteral("tts")).value(QStringLiteral("ok")), true);
    const QString missing = QDir::tempPath() + QStringLiteral("/no-such-model.onnx");
    // A path that does not exist is refused before the loaded model is given up, so the synth that
    // follows still works.
    EXPECT_EQ(callEngine(core, QStringLiteral("loadTts"), QVariantMap{{QStringLiteral("modelPath"), missing}}),
              QVariant(QVariantMap{{QStringLiteral("ok"), false},
                                   {QStringLiteral("error"), QStringLiteral("模型不存在: ") + missing}}));
    EXPECT_EQ(synth({1}).value(QStringLiteral("ok")), true);

    // A file that is not a model: the runtime's own message follows the prefix.
    const QString bogus = TinyModels::path(QStringLiteral("asr")) + QStringLiteral("/tokenizer/vocab.json");
    const QVariantMap refused =
        callEngine(core, QStringLiteral("loadTts"), QVariantMap{{QStringLiteral("modelPath"), bogus}}).toMap();
    EXPECT_TRUE(refused.value(QStringLiteral("error")).toString().startsWith(QStringLiteral("加载模型失败: ")));
    // Unlike the missing path, this file exists, so the load got as far as the runtime and the
    // earlier model is gone although the new one failed.
    EXPECT_EQ(synth({1}).value(QStringLiteral("error")), QStringLiteral("TTS 未加载"));

    ASSERT_EQ(load(QStringLiteral("tts")).value(QStringLiteral("ok")), true);
    EXPECT_EQ(callEngine(core, QStringLiteral("releaseTts")), QVariant(true));
    EXPECT_EQ(synth({1}).value(QStringLiteral("error")), QStringLiteral("TTS 未加载"));
}

TEST_F(SynthesisFixture, EmptyIdsGiveAnAnswerNotACrash)
{
    ASSERT_EQ(load(QStringLiteral("tts")).value(QStringLiteral("ok")), true);
    // Both outcomes are accepted: a success must report zero samples, and a failure must carry the
    // inference prefix.
    const QVariantMap reply = synth({});
    if (reply.value(QStringLiteral("ok")).toBool())
        EXPECT_EQ(reply.value(QStringLiteral("samples")).toLongLong(), 0);
    else
        EXPECT_TRUE(reply.value(QStringLiteral("error")).toString().startsWith(QStringLiteral("推理失败: ")));
}

TEST_F(SynthesisFixture, AFileThatCannotBeWrittenIsAFailureNotAPath)
{
    ASSERT_EQ(load(QStringLiteral("tts")).value(QStringLiteral("ok")), true);
    const QString first = synth({1}).value(QStringLiteral("wavPath")).toString();
    QFile::remove(first);

    // Even root cannot write past the file-size limit: the write fails with
    // EFBIG (the signal that would come with it is ignored here).
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit tiny = previous;
    // The full file would take 44 + 6 * 2 = 56 bytes, so 16 stops the write inside the header.
    // Only the soft limit is lowered, because a process without privileges could not raise the
    // hard one again.
    tiny.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &tiny);
    const QVariantMap reply = synth({1, 2, 3});
    // The limit covers the whole process, so it is lifted before any check can write output. It
    // goes before the signal handler is restored, otherwise an oversized write in between could
    // end the process.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(reply.value(QStringLiteral("ok")), false);
    EXPECT_TRUE(reply.value(QStringLiteral("error")).toString().startsWith(QStringLiteral("写入 WAV 失败: ")));
    EXPECT_FALSE(reply.contains(QStringLiteral("wavPath")));
    // The write had already begun when it failed, so an empty listing shows that no partial file
    // stays behind.
    EXPECT_EQ(wavFilesBeside(first), QStringList());
}

} // namespace
