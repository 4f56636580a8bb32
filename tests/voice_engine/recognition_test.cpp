#include "runner/voice_engine/asr_build_check.h"
#include "runner/voice_engine/tolvin_asr.h"
#include "runner/voice_engine/voice_engine_core.h"
#include "tests/voice_engine/engine_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstring>
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

// The tiny recognition set decodes any audio of two frames or more to "hi",
// and to "ok" when a language is set.
struct RecognitionFixture : testing::Test {
    VoiceEngineCore core;

    QVariantMap load(const QString &folder)
    {
        return callEngine(core, QStringLiteral("loadAsr"), QVariantMap{{QStringLiteral("dir"), folder}}).toMap();
    }

    QVariantMap transcribe(const QByteArray &pcm, const QVariantMap &more = {})
    {
        QVariantMap args = more;
        args.insert(QStringLiteral("pcm"), pcm);
        return callEngine(core, QStringLiteral("transcribe"), args).toMap();
    }

    static QVariantMap failure(const QString &message)
    {
        return QVariantMap{{QStringLiteral("ok"), false}, {QStringLiteral("error"), message}};
    }

    static const QString &createFailed()
    {
        static const QString text =
            QStringLiteral("SherpaOnnxCreateOfflineRecognizer 返回空（模型或 tokenizer 有问题）");
        return text;
    }
};

TEST_F(RecognitionFixture, TranscribesAToneWithAndWithoutALanguage)
{
    const QVariantMap loaded = load(TinyModels::path(QStringLiteral("asr")));
    ASSERT_EQ(loaded.value(QStringLiteral("ok")), true)
        << loaded.value(QStringLiteral("error")).toString().toStdString();
    EXPECT_TRUE(loaded.contains(QStringLiteral("ms")));

    const QByteArray tone = pcmTone(16000, 1.0);
    const QVariantMap plain = transcribe(tone);
    EXPECT_EQ(plain.value(QStringLiteral("ok")), true);
    EXPECT_EQ(plain.value(QStringLiteral("text")), QStringLiteral("hi"));
    EXPECT_DOUBLE_EQ(plain.value(QStringLiteral("audioSec")).toDouble(), 1.0);

    EXPECT_EQ(transcribe(tone, {{QStringLiteral("language"), QStringLiteral("English")}}).value(QStringLiteral("text")),
              QStringLiteral("ok"));
    // An empty or non-text language sets nothing.
    EXPECT_EQ(transcribe(tone, {{QStringLiteral("language"), QString()}}).value(QStringLiteral("text")),
              QStringLiteral("hi"));
    EXPECT_EQ(transcribe(tone, {{QStringLiteral("language"), 7}}).value(QStringLiteral("text")), QStringLiteral("hi"));
}

TEST_F(RecognitionFixture, UsesTheGivenRateAndIgnoresATrailingOddByte)
{
    ASSERT_EQ(load(TinyModels::path(QStringLiteral("asr"))).value(QStringLiteral("ok")), true);

    const QVariantMap slow = transcribe(pcmTone(8000, 1.0), {{QStringLiteral("rate"), 8000}});
    EXPECT_EQ(slow.value(QStringLiteral("text")), QStringLiteral("hi"));
    EXPECT_DOUBLE_EQ(slow.value(QStringLiteral("audioSec")).toDouble(), 1.0);

    // The library would divide by zero or abort on these.
    for (int rate : {0, -16000, 999, 768001})
        EXPECT_EQ(transcribe(pcmTone(16000, 0.1), {{QStringLiteral("rate"), rate}}),
                  failure(QStringLiteral("采样率无效: %1").arg(rate)));

    const QVariantMap oneByte = transcribe(QByteArray(1, '\x7f'));
    EXPECT_EQ(oneByte.value(QStringLiteral("ok")), true);
    EXPECT_EQ(oneByte.value(QStringLiteral("text")), QString());
    EXPECT_DOUBLE_EQ(oneByte.value(QStringLiteral("audioSec")).toDouble(), 0.0);
}

TEST_F(RecognitionFixture, NamesTheFirstMissingFileAndKeepsTheLoadedRecognizer)
{
    ASSERT_EQ(load(TinyModels::path(QStringLiteral("asr"))).value(QStringLiteral("ok")), true);

    const QStringList files{QStringLiteral("conv_frontend.onnx"), QStringLiteral("encoder.int8.onnx"),
                            QStringLiteral("decoder.int8.onnx"), QStringLiteral("tokenizer/vocab.json")};
    for (const QString &missing : files) {
        const QString folder = TinyModels::freshAsrFolder();
        ASSERT_TRUE(QFile::remove(folder + QLatin1Char('/') + missing));
        EXPECT_EQ(load(folder), failure(QStringLiteral("模型文件缺失: ") + missing));
    }
    // With everything missing the first name in the order is reported.
    EXPECT_EQ(load(QStringLiteral("/no/such/folder")), failure(QStringLiteral("模型文件缺失: conv_frontend.onnx")));

    EXPECT_EQ(transcribe(pcmTone(16000, 1.0)).value(QStringLiteral("text")), QStringLiteral("hi"));
    EXPECT_EQ(callEngine(core, QStringLiteral("releaseAsr")), QVariant(true));
    EXPECT_EQ(transcribe(pcmTone(16000, 1.0)), failure(QStringLiteral("ASR 未加载")));
}

// The library ends the process that builds a recognizer from a file that is
// not a usable network; the engine must answer with a failure and live on.
TEST_F(RecognitionFixture, ABrokenModelSetIsAFailureReplyAndTheProcessLivesOn)
{
    ASSERT_EQ(load(TinyModels::path(QStringLiteral("asr"))).value(QStringLiteral("ok")), true);

    const auto damage = [](const QString &file, const QByteArray &bytes) {
        const QString folder = TinyModels::freshAsrFolder();
        QFile out(folder + QLatin1Char('/') + file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        return folder;
    };
    QByteArray noise(4096, Qt::Uninitialized);
    QRandomGenerator(42).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    QFile decoder(TinyModels::path(QStringLiteral("asr")) + QStringLiteral("/decoder.int8.onnx"));
    ASSERT_TRUE(decoder.open(QIODevice::ReadOnly));
    QFile conv(TinyModels::path(QStringLiteral("asr")) + QStringLiteral("/conv_frontend.onnx"));
    ASSERT_TRUE(conv.open(QIODevice::ReadOnly));

    const struct {
        const char *what;
        QString folder;
    } cases[] = {
        {"random bytes as the encoder (the library aborts)", damage(QStringLiteral("encoder.int8.onnx"), noise)},
        {"a truncated decoder", damage(QStringLiteral("decoder.int8.onnx"), decoder.readAll().left(40000))},
        {"a network with the wrong inputs (the library exits)",
         damage(QStringLiteral("encoder.int8.onnx"), conv.readAll())},
        {"an unreadable vocabulary", damage(QStringLiteral("tokenizer/vocab.json"), QByteArray("{not json"))},
    };
    for (const auto &c : cases)
        EXPECT_EQ(load(c.folder), failure(createFailed())) << c.what;

    // The old recognizer went before the new set was tried.
    EXPECT_EQ(transcribe(pcmTone(16000, 1.0)), failure(QStringLiteral("ASR 未加载")));
    ASSERT_EQ(load(TinyModels::path(QStringLiteral("asr"))).value(QStringLiteral("ok")), true);
    EXPECT_EQ(transcribe(pcmTone(16000, 1.0)).value(QStringLiteral("text")), QStringLiteral("hi"));
}

const char *const outOfMemoryVariable = "TESSALINE_ENGINE_OUT_OF_MEMORY_CHILD";

// An allocation that fails inside a message (here the float copy of the
// audio, under an address-space limit just above what is mapped) ends that
// message with a failure reply instead of ending the program. Run by the
// test below in a process of its own, with one malloc arena, so that every
// allocation is held to the limit. The set is loaded twice: the first load
// leaves recognition to the check helper, the second builds it in this
// process, where the limit applies.
TEST_F(RecognitionFixture, DISABLED_RunningOutOfMemoryInAMessage)
{
    if (!qEnvironmentVariableIsSet(outOfMemoryVariable))
        GTEST_SKIP() << "runs only as the child of a test in a process of its own";
    ASSERT_EQ(load(TinyModels::path(QStringLiteral("asr"))).value(QStringLiteral("ok")), true);
    ASSERT_EQ(load(TinyModels::path(QStringLiteral("asr"))).value(QStringLiteral("ok")), true);
    const QByteArray longest(2 * TolvinAsr::maxSamples, 0);
    const rlim_t mapped = mappedBytes();
    ASSERT_GT(mapped, rlim_t(0));

    rlimit previous{};
    getrlimit(RLIMIT_AS, &previous);
    rlimit tight = previous;
    tight.rlim_cur = mapped + (4 << 20);
    setrlimit(RLIMIT_AS, &tight);
    const QVariantMap reply = transcribe(longest);
    setrlimit(RLIMIT_AS, &previous);

    EXPECT_EQ(reply, failure(QStringLiteral("内存不足")));
    EXPECT_EQ(transcribe(pcmTone(16000, 1.0)).value(QStringLiteral("text")), QStringLiteral("hi"));
}

TEST(Recognition, RunningOutOfMemoryIsAFailureReplyAndTheEngineLivesOn)
{
    expectPassesInOwnProcess(QStringLiteral("RecognitionFixture.DISABLED_RunningOutOfMemoryInAMessage"),
                             {{QString::fromLatin1(outOfMemoryVariable), QStringLiteral("1")},
                              {QStringLiteral("MALLOC_ARENA_MAX"), QStringLiteral("1")}});
}

TEST(Recognition, AMissingCheckProgramRefusesToLoad)
{
    VoiceEngineCore core(VoiceEngineCore::Options{QStringLiteral("/no/such/tessaline-asr-check"), {}});
    const QVariantMap reply = callEngine(core, QStringLiteral("loadAsr"),
                                         QVariantMap{{QStringLiteral("dir"), TinyModels::path(QStringLiteral("asr"))}})
                                  .toMap();
    EXPECT_EQ(reply.value(QStringLiteral("ok")), false);
    EXPECT_EQ(reply.value(QStringLiteral("error")),
              QStringLiteral("无法运行模型检查程序: /no/such/tessaline-asr-check"));
}

// The speech libraries are loaded from beside the program at first use; a
// program without them says which one is missing instead of failing to start.
TEST(Recognition, ACheckProgramWithoutTheSpeechLibrariesSaysWhichIsMissing)
{
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString copy = folder.filePath(QLatin1String(kAsrCheckProgramName));
    ASSERT_TRUE(QFile::copy(
        QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kAsrCheckProgramName), copy));
    QProcess check;
    check.start(copy, {TinyModels::path(QStringLiteral("asr")), QStringLiteral("1")});
    ASSERT_TRUE(check.waitForFinished(30000));
    EXPECT_EQ(check.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(check.exitCode(), kAsrCheckRefused);
    EXPECT_TRUE(check.readAllStandardError().contains("libonnxruntime.so"));
}


// The libraries a 64-bit ELF program names as needed, in its own words.
QList<QByteArray> neededLibraries(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray elf = file.readAll();
    const auto at = [&elf](quint64 offset, auto *into) {
        if (offset + sizeof *into > quint64(elf.size()))
            return false;
        std::memcpy(into, elf.constData() + offset, sizeof *into);
        return true;
    };
    Elf64_Ehdr header{};
    if (!at(0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return {};
    QList<QByteArray> needed;
    for (int i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr dynamic{};
        Elf64_Shdr strings{};
        if (!at(header.e_shoff + quint64(i) * header.e_shentsize, &dynamic) || dynamic.sh_type != SHT_DYNAMIC ||
            !at(header.e_shoff + quint64(dynamic.sh_link) * header.e_shentsize, &strings))
            continue;
        Elf64_Dyn entry{};
        for (quint64 e = dynamic.sh_offset; at(e, &entry) && entry.d_tag != DT_NULL; e += sizeof entry) {
            if (entry.d_tag == DT_NEEDED && strings.sh_offset + entry.d_un.d_val < quint64(elf.size()))
                needed.append(QByteArray(elf.constData() + strings.sh_offset + entry.d_un.d_val));
        }
    }
    return needed;
}

// The helper is started on every first load of a set, and the engine waits
// for it: it needs nothing but the C++ runtime, and opens the speech
// libraries itself.
TEST(Recognition, TheCheckProgramLinksNoQt)
{
    const QList<QByteArray> needed = neededLibraries(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                                     QLatin1String(kAsrCheckProgramName));
    ASSERT_TRUE(needed.contains("libc.so.6")) << needed.join(' ').toStdString();
    for (const QByteArray &library : needed) {
        EXPECT_FALSE(library.startsWith("libQt")) << library.toStdString();
        EXPECT_FALSE(library.contains("onnx")) << library.toStdString();
    }
}

} // namespace
