#include "runner/voice_engine/asr_build_check.h"
#include "runner/voice_engine/asr_check_memory.h"
#include "runner/voice_engine/engine_values.h"
#include "runner/voice_engine/tolvin_asr.h"
#include "runner/voice_engine/voice_engine_core.h"
#include "runner/voice_engine/wav_writer.h"
#include "tests/voice_engine/engine_fixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// The check helpers this process has running; a helper that ended and was
// waited for is gone from /proc.
QList<qint64> runningHelpers()
{
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    QList<qint64> running;
    for (const QFileInfo &entry : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(entry.filePath() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state parent ..."; the name may hold spaces.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2 || fields[1] != self || fields[0] == "Z")
            continue;
        if (QFileInfo(entry.filePath() + QStringLiteral("/exe")).symLinkTarget().endsWith(kAsrCheckProgramName))
            running.append(entry.fileName().toLongLong());
    }
    return running;
}

// The real check helper behind a script that counts its runs, and a file of
// remembered sets of the test's own: each VoiceEngineCore made here is one
// start of the program. While the file `dieOnRequest` exists, the helper
// builds and announces the recognizer as the real one does, then is killed
// as soon as the first piece of audio reaches it. While `touchVocabulary`
// exists, the vocabulary's times are set to themselves as the helper starts:
// nothing but its status change time moves.
struct CheckMemoryFixture : testing::Test {
    QTemporaryDir dir;
    QString program;
    QString count;
    QString dieOnRequest;
    QString touchVocabulary;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        program = dir.filePath(QStringLiteral("counted-check"));
        count = dir.filePath(QStringLiteral("runs"));
        dieOnRequest = dir.filePath(QStringLiteral("die-on-request"));
        touchVocabulary = dir.filePath(QStringLiteral("touch-vocabulary"));
        const QString real =
            QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kAsrCheckProgramName);
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "printf x >> '%1'\n"
                                    "if [ -e '%4' ]; then touch -r \"$1/tokenizer/vocab.json\" "
                                    "\"$1/tokenizer/vocab.json\"; fi\n"
                                    "if [ -e '%3' ]; then\n"
                                    "  '%2' \"$@\" < /dev/null || exit $?\n"
                                    "  head -c 1 > /dev/null\n"
                                    "  kill -KILL $$\n"
                                    "fi\n"
                                    "exec '%2' \"$@\"\n")
                         .arg(count, real, dieOnRequest, touchVocabulary)
                         .toUtf8());
        script.close();
        ASSERT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    std::unique_ptr<VoiceEngineCore> start()
    {
        return std::make_unique<VoiceEngineCore>(
            VoiceEngineCore::Options{program, dir.filePath(QStringLiteral("asr-check.json"))});
    }

    int checks() const
    {
        QFile runs(count);
        return runs.open(QIODevice::ReadOnly) ? int(runs.size()) : 0;
    }

    static QVariantMap load(VoiceEngineCore &core, const QString &folder, int threads = 1)
    {
        return callEngine(core, QStringLiteral("loadAsr"),
                          QVariantMap{{QStringLiteral("dir"), folder}, {QStringLiteral("threads"), threads}})
            .toMap();
    }

    static QVariantMap transcribe(VoiceEngineCore &core, const QVariantMap &arguments)
    {
        return callEngine(core, QStringLiteral("transcribe"), arguments).toMap();
    }
};

// A recording as a WAV file holds it: mono 16-bit PCM after a 44-byte
// header.
struct Recording {
    int32_t rate = 0;
    QByteArray samples;
};

// A WAV file of a second and a half of a tone under a sweep, written as the
// engine writes its audio and read back from the disk.
Recording recordedWav(const QString &folder)
{
    std::vector<float> wave(size_t(kWavSampleRate) * 3 / 2);
    for (size_t i = 0; i < wave.size(); ++i) {
        const double t = double(i) / kWavSampleRate;
        wave[i] = float(0.3 * std::sin(2 * M_PI * 220 * t) + 0.2 * std::sin(2 * M_PI * (500 + 300 * t) * t));
    }
    QString error;
    QFile file(writeNewWavFile(folder, QStringLiteral("recording"), wave, &error));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << error.toStdString();
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE");
    return {readLE32(bytes.constData() + 24), bytes.mid(44)};
}

TEST_F(CheckMemoryFixture, TheFirstStartRecognisesInTheHelperAsTheNextDoesInProcess)
{
    const QString folder = TinyModels::freshAsrFolder();
    const Recording wav = recordedWav(dir.path());
    ASSERT_EQ(wav.rate, kWavSampleRate);
    const QVariantMap pieces[] = {
        {{QStringLiteral("pcm"), wav.samples}, {QStringLiteral("rate"), wav.rate}},
        {{QStringLiteral("pcm"), wav.samples},
         {QStringLiteral("rate"), wav.rate},
         {QStringLiteral("language"), QStringLiteral("English")}},
        {{QStringLiteral("pcm"), wav.samples}, {QStringLiteral("rate"), 8000}},
        {{QStringLiteral("pcm"), wav.samples.left(1)}},
    };
    // Everything but the time each took.
    const auto hear = [&](VoiceEngineCore &core) {
        QList<QVariantMap> heard;
        for (const QVariantMap &piece : pieces) {
            QVariantMap reply = transcribe(core, piece);
            reply.remove(QStringLiteral("ms"));
            heard.append(reply);
        }
        return heard;
    };

    QList<QVariantMap> inHelper;
    {
        const auto first = start();
        ASSERT_EQ(load(*first, folder).value(QStringLiteral("ok")), true);
        EXPECT_EQ(runningHelpers().size(), 1);
        inHelper = hear(*first);
        EXPECT_EQ(callEngine(*first, QStringLiteral("releaseAsr")), QVariant(true));
        EXPECT_TRUE(runningHelpers().isEmpty());
        ASSERT_EQ(load(*first, TinyModels::freshAsrFolder()).value(QStringLiteral("ok")), true);
        EXPECT_EQ(runningHelpers().size(), 1);
    }
    // The end of the engine ends its helper too.
    EXPECT_TRUE(runningHelpers().isEmpty());
    EXPECT_EQ(checks(), 2);

    const auto second = start();
    ASSERT_EQ(load(*second, folder).value(QStringLiteral("ok")), true);
    EXPECT_TRUE(runningHelpers().isEmpty());
    EXPECT_EQ(checks(), 2);
    EXPECT_EQ(hear(*second), inHelper);
    EXPECT_EQ(inHelper.value(0).value(QStringLiteral("text")), QStringLiteral("hi"));
    EXPECT_EQ(inHelper.value(1).value(QStringLiteral("text")), QStringLiteral("ok"));
}

TEST_F(CheckMemoryFixture, AHelperKilledWhileRecognisingFailsTheSetAndTheEngineLivesOn)
{
    const QString folder = TinyModels::freshAsrFolder();
    // More than the helper's socket holds: the helper dies while the engine
    // still writes.
    const QVariantMap tone{{QStringLiteral("pcm"), pcmTone(16000, 20.0)}};
    {
        QFile flag(dieOnRequest);
        ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    }
    {
        const auto first = start();
        ASSERT_EQ(load(*first, folder).value(QStringLiteral("ok")), true);
        EXPECT_EQ(transcribe(*first, tone),
                  (QVariantMap{{QStringLiteral("ok"), false}, {QStringLiteral("error"), asrCreateFailedMessage()}}));
        EXPECT_EQ(transcribe(*first, tone),
                  (QVariantMap{{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("ASR 未加载")}}));
    }
    EXPECT_EQ(checks(), 1);

    // The set is checked again on the next start, as one never seen.
    ASSERT_TRUE(QFile::remove(dieOnRequest));
    const auto second = start();
    ASSERT_EQ(load(*second, folder).value(QStringLiteral("ok")), true);
    EXPECT_EQ(checks(), 2);
    EXPECT_EQ(transcribe(*second, {{QStringLiteral("pcm"), pcmTone(16000, 5.0)}}).value(QStringLiteral("text")),
              QStringLiteral("hi"));
}

TEST_F(CheckMemoryFixture, ASetThatBuiltIsNotCheckedAgainOnTheNextStart)
{
    const QString folder = TinyModels::freshAsrFolder();
    {
        const auto first = start();
        ASSERT_EQ(load(*first, folder).value(QStringLiteral("ok")), true);
        EXPECT_EQ(checks(), 1);
        ASSERT_EQ(load(*first, folder).value(QStringLiteral("ok")), true);
        EXPECT_EQ(checks(), 1);
    }
    // The verdict replaced the file whole; nothing was left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("asr-check.json*")}, QDir::Files),
              QStringList{QStringLiteral("asr-check.json")});
    const auto second = start();
    ASSERT_EQ(load(*second, folder).value(QStringLiteral("ok")), true);
    EXPECT_EQ(checks(), 1);
    const QVariantMap heard = callEngine(*second, QStringLiteral("transcribe"),
                                         QVariantMap{{QStringLiteral("pcm"), pcmTone(16000, 1.0)}})
                                  .toMap();
    EXPECT_EQ(heard.value(QStringLiteral("text")), QStringLiteral("hi"));

    // A set the helper refused is asked about every time.
    const QString broken = TinyModels::freshAsrFolder();
    QFile vocabulary(broken + QStringLiteral("/tokenizer/vocab.json"));
    ASSERT_TRUE(vocabulary.open(QIODevice::WriteOnly | QIODevice::Truncate));
    vocabulary.write("{not json");
    vocabulary.close();
    EXPECT_EQ(load(*second, broken).value(QStringLiteral("ok")), false);
    EXPECT_EQ(load(*second, broken).value(QStringLiteral("ok")), false);
    EXPECT_EQ(checks(), 3);
}

// Sets the file's modification time.
void setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// The set is hashed while the helper reads it; a set touched in that time
// may be hashed in one state and built in another, so its verdict is not
// kept, even when nothing but a time changed.
TEST_F(CheckMemoryFixture, ASetChangedWhileTheHelperReadsItIsNotRemembered)
{
    const QString folder = TinyModels::freshAsrFolder();
    {
        QFile flag(touchVocabulary);
        ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(load(*start(), folder).value(QStringLiteral("ok")), true);
    ASSERT_TRUE(QFile::remove(touchVocabulary));
    ASSERT_EQ(load(*start(), folder).value(QStringLiteral("ok")), true);
    ASSERT_EQ(load(*start(), folder).value(QStringLiteral("ok")), true);
    EXPECT_EQ(checks(), 2);
}

// Flips the last byte of the encoder and sets its time back: its size and
// time are what they were.
void rewriteEncoderByteInPlace(const QString &folder)
{
    const QString path = folder + QStringLiteral("/encoder.int8.onnx");
    const QDateTime modified = QFileInfo(path).lastModified();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 last = file.size() - 1;
    ASSERT_TRUE(file.seek(last));
    const char old = file.read(1).at(0);
    ASSERT_TRUE(file.seek(last));
    file.write(QByteArray(1, char(old ^ 0x01)));
    file.close();
    setModified(path, modified);
}

TEST_F(CheckMemoryFixture, AChangedSetIsCheckedAgain)
{
    const struct {
        const char *what;
        std::function<void(const QString &folder)> change;
        int threads;
    } cases[] = {
        {"a byte of the encoder rewritten in place, its size and time kept", rewriteEncoderByteInPlace, 1},
        {"the vocabulary touched",
         [](const QString &folder) {
             const QString path = folder + QStringLiteral("/tokenizer/vocab.json");
             setModified(path, QFileInfo(path).lastModified().addSecs(5));
         },
         1},
        {"a file added to the set",
         [](const QString &folder) {
             QFile extra(folder + QStringLiteral("/tokenizer/merges.txt"));
             ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
         },
         1},
        {"another thread count", [](const QString &) {}, 2},
    };
    for (const auto &c : cases) {
        const QString folder = TinyModels::freshAsrFolder();
        const int before = checks();
        ASSERT_EQ(load(*start(), folder).value(QStringLiteral("ok")), true) << c.what;
        c.change(folder);
        load(*start(), folder, c.threads);
        EXPECT_EQ(checks(), before + 2) << c.what;
    }
}

// A folder named relative to the working directory is the same set as by
// its whole path, and its contents count as much.
TEST_F(CheckMemoryFixture, ASetNamedRelativeIsFingerprintedByItsFiles)
{
    const QString folder = TinyModels::freshAsrFolder();
    const QString relative = QDir::current().relativeFilePath(folder);
    ASSERT_TRUE(QDir::isRelativePath(relative));
    const AsrCheckMemory memory(dir.filePath(QStringLiteral("asr-check.json")), program);
    const std::optional<QByteArray> before = memory.fingerprint(relative, 1);
    ASSERT_TRUE(before);
    EXPECT_EQ(before, memory.fingerprint(folder, 1));
    rewriteEncoderByteInPlace(folder);
    EXPECT_NE(memory.fingerprint(relative, 1), before);
}

// Beside the model files a set may hold anything a folder can: a pipe is
// counted but never opened (that would wait for a writer), a link to a file
// is read through, a link to nothing counts as gone, and a link to a folder
// is not followed.
TEST_F(CheckMemoryFixture, ASetHoldingAPipeAndLinksIsFingerprintedByWhatTheyHold)
{
    const QString folder = TinyModels::freshAsrFolder();
    const QString outside = dir.filePath(QStringLiteral("outside.txt"));
    QFile target(outside);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("alpha");
    target.close();
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/linked.txt")));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")), folder + QStringLiteral("/dangling")));
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/tokenizer"), folder + QStringLiteral("/tokenizer-again")));
    const AsrCheckMemory memory(dir.filePath(QStringLiteral("asr-check.json")), program);

    const std::optional<QByteArray> before = memory.fingerprint(folder, 1);
    ASSERT_TRUE(before);
    EXPECT_EQ(memory.fingerprint(folder, 1), before);

    // The linked file's content changes, its size and time kept.
    const QDateTime modified = QFileInfo(outside).lastModified();
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("bravo");
    target.close();
    setModified(outside, modified);
    const std::optional<QByteArray> relinked = memory.fingerprint(folder, 1);
    ASSERT_TRUE(relinked);
    EXPECT_NE(relinked, before);

    // What the dangling link points to appears.
    QFile appeared(dir.filePath(QStringLiteral("nowhere")));
    ASSERT_TRUE(appeared.open(QIODevice::WriteOnly));
    appeared.close();
    EXPECT_NE(memory.fingerprint(folder, 1), relinked);
}

// Running out of memory on a piece in the helper is what it is in the
// engine's own process: a failure reply, and recognition stays loaded.
TEST_F(CheckMemoryFixture, AHelperOutOfMemoryOnAPieceFailsOnlyThatPiece)
{
    const auto engine = start();
    ASSERT_EQ(load(*engine, TinyModels::freshAsrFolder()).value(QStringLiteral("ok")), true);
    const QList<qint64> helpers = runningHelpers();
    ASSERT_EQ(helpers.size(), 1);
    const pid_t helper = pid_t(helpers.first());
    const quint64 mapped = mappedBytes(QString::number(helper));
    ASSERT_GT(mapped, 0u);

    // Room for the longest piece's bytes, not for its float copy beside them.
    rlimit previous{};
    ASSERT_EQ(prlimit(helper, RLIMIT_AS, nullptr, &previous), 0);
    rlimit tight = previous;
    tight.rlim_cur = rlim_t(mapped + (16 << 20));
    ASSERT_EQ(prlimit(helper, RLIMIT_AS, &tight, nullptr), 0);
    const QVariantMap longest = transcribe(*engine, {{QStringLiteral("pcm"), QByteArray(2 * TolvinAsr::maxSamples, 0)}});
    ASSERT_EQ(prlimit(helper, RLIMIT_AS, &previous, nullptr), 0);

    EXPECT_EQ(longest, (QVariantMap{{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral("内存不足")}}));
    EXPECT_EQ(runningHelpers(), helpers);
    EXPECT_EQ(transcribe(*engine, {{QStringLiteral("pcm"), pcmTone(16000, 1.0)}}).value(QStringLiteral("text")),
              QStringLiteral("hi"));
}

} // namespace
