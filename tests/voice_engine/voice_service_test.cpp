/*
 * Runs VoiceService against the real engine over an in-process message channel and checks what it
 * publishes while reading aloud. The fixture builds a model folder, forwards channel calls to the
 * shared engine bridge, and can refuse one chosen synth call on the way. Tests speak a text, wait
 * for the coroutine to finish, then compare the recorded progress values with the text and count
 * the WAV files left in the temporary folder. That count works only because TMPDIR is redirected
 * before the tests start.
 */
#include "app/voice/voice_service.h"

#include "app/common/app_error.h"
#include "runner/voice_engine_bridge.h"
#include "tests/engine/phonemizer_fixture.h"
#include "tests/support/coro_wait.h"
#include "tests/voice_engine/engine_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// The engine keeps its synthesised audio under the temporary folder. Each
// test process gets a temporary folder of its own, so counting the engine's
// files never sees those of other test processes running beside it.
const bool privateTempFolder = [] {
    // Static, so the captureless lambda that atexit requires can still reach it. It is constructed
    // before the handler is registered, so it is destroyed only after the handler has run. mkdtemp
    // replaces the trailing X characters in place, which leaves the real folder name here.
    static QByteArray folder = qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp") : qgetenv("TMPDIR");
    folder += "/tessaline-voice-test-XXXXXX";
    if (!mkdtemp(folder.data()))
        return false;
    // QDir::tempPath() reads TMPDIR, so this must happen during static initialisation, ahead of
    // any test that makes the engine write audio.
    qputenv("TMPDIR", folder);
    std::atexit([] { QDir(QString::fromLocal8Bit(folder)).removeRecursively(); });
    return true;
}();

using namespace Qt::StringLiterals;

// The WAV files the engine holds now, in its private folders.
int engineWavCount()
{
    int count = 0;
    const QDir temp(QDir::tempPath());
    for (const QString &folder : temp.entryList({u"tessaline-tts-*"_s}, QDir::Dirs))
        count += int(QDir(temp.filePath(folder)).entryList({u"*.wav"_s}, QDir::Files).size());
    return count;
}

// The speech service against the host's real engine with the tiny synthesis
// model and a small phonemizer folder; audio plays through the media
// library (PulseAudio's null sink under scripts/test.sh).
class VoiceServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(models.isValid());
        // QFile::copy does not create missing folders, so the target folder has to exist first.
        QDir().mkpath(models.filePath(u"tts"_s));
        ASSERT_TRUE(QFile::copy(TinyModels::path(u"tts"_s), models.filePath(u"tts/model.onnx"_s)));
        PhonemizerFixture::write(models.filePath(u"phonemizer"_s));
        m_host.setMethodCallHandler([this](const MethodCall &call, const MethodResult &result) {
            // The counter moves only for synth calls and starts at 1, so refuseSynthCall = 2
            // refuses the second one; the default of -1 never matches. A refused call is answered
            // here and does not reach the engine, so it leaves no WAV file.
            if (call.method == QLatin1String("synth") && ++synthCalls == refuseSynthCall) {
                result.success(QVariantMap{{u"ok"_s, false}, {u"error"_s, u"refused"_s}});
                return;
            }
            VoiceEngineBridge::shared().handle(call, result);
        });
        VoiceService::Parts parts;
        parts.messenger = &m_messenger;
        parts.resolvePaths = [this] { return ModelPaths{models.path()}; };
        voice = std::make_unique<VoiceService>(parts);
        connect();
    }

    void connect()
    {
        QObject::connect(&voice->progress(), &ValueNotifierBase::changed, [this] {
            // Sampled before the value is looked at, so the change back to no progress is counted
            // too.
            maxWavFiles = std::max(maxWavFiles, engineWavCount());
            if (const std::optional<SpeechProgress> &value = voice->progress().value()) {
                seen.append(*value);
                if (onProgress)
                    onProgress(*value);
            }
        });
    }

    void speak(const QString &text)
    {
        const TestCoro::Outcome outcome = TestCoro::wait(TestCoro::catchingVoid(voice->speak(text, u"note-1"_s)));
        EXPECT_FALSE(outcome.error);
    }

    // Folds runs of equal indices into one entry: 0, 0, 1, 1, 2 becomes 0, 1, 2. Only neighbours
    // are compared, so jumping back to an earlier sentence would show up as an extra entry.
    QList<int> sentencesSeen() const
    {
        QList<int> indices;
        for (const SpeechProgress &value : seen) {
            if (indices.isEmpty() || indices.last() != value.sentenceIndex)
                indices.append(value.sentenceIndex);
        }
        return indices;
    }

    std::unique_ptr<VoiceService> voice;
    QList<SpeechProgress> seen;
    std::function<void(const SpeechProgress &)> onProgress;
    int synthCalls = 0;
    int refuseSynthCall = -1;
    int maxWavFiles = 0;

    static constexpr const char16_t *threeSentences = u"hello world\napple hello\nworld apple";

    QTemporaryDir models;

private:
    ChannelMessenger m_messenger;
    MethodChannel m_host{&m_messenger, u"tessaline/engine"_s, ChannelSide::Host};
};

TEST_F(VoiceServiceTest, ReadsAMemoSentenceBySentenceWithTheWordsInOrder)
{
    speak(QString::fromUtf16(threeSentences));
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_TRUE(seen.first().preparing);
    EXPECT_EQ(seen.first().sentenceCount, 3);
    EXPECT_EQ(sentencesSeen(), (QList<int>{0, 1, 2}));
    int lastSentence = 0;
    int lastWord = -1;
    // The first value is the preparing one, checked above; all later ones must belong to playback.
    for (const SpeechProgress &value : seen.mid(1)) {
        EXPECT_FALSE(value.preparing);
        EXPECT_EQ(value.noteUuid, u"note-1"_s);
        if (value.sentenceIndex != lastSentence) {
            lastSentence = value.sentenceIndex;
            // Word offsets restart with each sentence, and -1 lets a first word at offset 0 pass.
            lastWord = -1;
        }
        EXPECT_GE(value.wordStart, lastWord) << value.word.toStdString();
        lastWord = value.wordStart;
        EXPECT_EQ(value.sentenceText.mid(value.wordStart, value.wordEnd - value.wordStart), value.word);
        // Sentence offsets count from the start of the whole text, word offsets from the start of
        // the sentence, and both ends are exclusive. "apple hello" spans 12 to 23 of the text,
        // while its "hello" spans 6 to 11.
        EXPECT_EQ(QString::fromUtf16(threeSentences).mid(value.sentenceStart, value.sentenceEnd - value.sentenceStart),
                  value.sentenceText);
    }
    // Every chunk's first word is shown when its audio starts.
    EXPECT_EQ(seen[1].word, u"hello"_s);
    EXPECT_FALSE(voice->speaking());
    EXPECT_EQ(voice->progress().value(), std::nullopt);
    // Three chunks are synthesised, so keeping all their files until the end would reach 3 and
    // fail here.
    EXPECT_LE(maxWavFiles, 2);
    // Files may be removed after speak() has returned, so this polls instead of checking once.
    EXPECT_TRUE(QTest::qWaitFor([] { return engineWavCount() == 0; }, 30000));
}

TEST_F(VoiceServiceTest, ARefusedMiddleChunkIsSkipped)
{
    refuseSynthCall = 2;
    speak(QString::fromUtf16(threeSentences));
    // Index 1 is missing because its audio was refused, yet the third chunk is still requested and
    // played.
    EXPECT_EQ(sentencesSeen(), (QList<int>{0, 2}));
    EXPECT_EQ(synthCalls, 3);
    EXPECT_TRUE(QTest::qWaitFor([] { return engineWavCount() == 0; }, 30000));
}

TEST_F(VoiceServiceTest, StoppingWhileAChunkPlaysLeavesNoAudioFileBehind)
{
    // Stops from inside the progress notification, at the first value that is not preparing.
    // speak() must still finish without an error.
    onProgress = [this](const SpeechProgress &value) {
        if (!value.preparing)
            voice->stop();
    };
    speak(QString::fromUtf16(threeSentences));
    EXPECT_EQ(sentencesSeen(), (QList<int>{0}));
    EXPECT_FALSE(voice->speaking());
    EXPECT_EQ(voice->progress().value(), std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([] { return engineWavCount() == 0; }, 30000));
}

TEST_F(VoiceServiceTest, TextWithoutWordsPublishesNothing)
{
    speak(u"—— … ——"_s);
    // Not even a preparing value may appear when there is nothing to read.
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_FALSE(voice->speaking());
}

TEST_F(VoiceServiceTest, ALoadThatFailedBeforeTheEngineAnsweredIsTriedAgain)
{
    const QString phonemizer = models.filePath(u"phonemizer"_s);
    // Moving the phonemizer folder away makes the first load fail; moving it back shows that the
    // failure is not remembered.
    ASSERT_TRUE(QDir().rename(phonemizer, phonemizer + u"-away"_s));
    EXPECT_TRUE(TestCoro::wait(TestCoro::catchingVoid(voice->ensureTts())).error);
    ASSERT_TRUE(QDir().rename(phonemizer + u"-away"_s, phonemizer));
    // Two callers at once share the one load, and it succeeds now.
    QCoro::Task<> first = voice->ensureTts();
    // QCoro tasks start running when created, so this second request is made before the first has
    // been waited for.
    QCoro::Task<> second = voice->ensureTts();
    EXPECT_FALSE(TestCoro::wait(TestCoro::catchingVoid(std::move(first))).error);
    EXPECT_FALSE(TestCoro::wait(TestCoro::catchingVoid(std::move(second))).error);
}

} // namespace
