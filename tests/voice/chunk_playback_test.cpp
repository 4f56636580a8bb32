#include "app/voice/voice_service.h"

#include "app/common/app_error.h"
#include "app/common/fake_clock.h"
#include "app/common/tr.h"
#include "app/voice/audio_playback.h"
#include "channel/method_channel.h"
#include "tests/engine/phonemizer_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// How a fake chunk player treats the files it is given. Every file lasts
// one second.
enum class Behaviour {
    Plays,          // starts, and reports the end after the second
    Silent,         // starts, and never reports the end
    StaleEnd,       // plays, and 50 ms into each file reports the end of its previous one
    LateEnd,        // starts, and reports the end 3 s after the second
    Fails,          // says the file cannot be played
    NeverStarts,    // says nothing at all
    Stalls,         // starts, reaches 300 ms and stands still there
    Slow,           // plays the second in 2.5 s, reporting where it is, then the end
};

constexpr qint64 fileMs = 1000;

// What the players did, shared by both chunk players of a service.
struct PlayLog {
    QStringList files; // the file names in the order they were started
    int stops = 0;     // stop requests while a file was playing
};

class FakeChunkPlayer final : public AudioPlayback {
public:
    FakeChunkPlayer(Behaviour behaviour, PlayLog &log)
        : m_behaviour(behaviour)
        , m_log(log)
    {
    }

protected:
    void startFile(quint64 play, const QString &path) override
    {
        m_log.files << QFileInfo(path).fileName();
        const quint64 previous = m_last;
        m_last = play;
        switch (m_behaviour) {
        case Behaviour::Plays:
            reportStarted(play);
            after(fileMs, [this, play] { reportEnded(play); });
            break;
        case Behaviour::Silent:
            reportStarted(play);
            break;
        case Behaviour::StaleEnd:
            reportStarted(play);
            if (previous)
                after(50, [this, previous] { reportEnded(previous); });
            after(fileMs, [this, play] { reportEnded(play); });
            break;
        case Behaviour::LateEnd:
            reportStarted(play);
            after(fileMs + 3000, [this, play] { reportEnded(play); });
            break;
        case Behaviour::Fails:
            reportFailed(play, u"broken file"_s);
            break;
        case Behaviour::NeverStarts:
            break;
        case Behaviour::Stalls:
            reportStarted(play);
            after(300, [this, play] { reportPosition(play, 300); });
            break;
        case Behaviour::Slow:
            reportStarted(play);
            for (qint64 step = 1; step <= 25; ++step)
                after(step * 100, [this, play, step] { reportPosition(play, step * 40); });
            after(2500, [this, play] { reportEnded(play); });
            break;
        }
    }

    void stopFile() override { ++m_log.stops; }

private:
    void after(qint64 ms, std::function<void()> report)
    {
        m_timers.push_back(Clock::instance().createTimer());
        m_timers.back()->start(ms, std::move(report));
    }

    Behaviour m_behaviour;
    PlayLog &m_log;
    quint64 m_last = 0;
    std::vector<std::unique_ptr<OneShotTimer>> m_timers;
};

// Plays nothing; stands in for the shared file player.
class IdleFilePlayer final : public AudioPlayback {
protected:
    void startFile(quint64 play, const QString &) override { reportEnded(play); }
    void stopFile() override {}
};

// The speech service with fake chunk players, an engine that answers at
// once with one-second files, and a fake clock that the test moves by hand:
// a run's length is measured on that clock, so nothing here waits for real.
class ChunkPlaybackTest : public testing::Test {
protected:
    void SetUp() override
    {
        Clock::setInstance(&clock);
        ASSERT_TRUE(models.isValid());
        ASSERT_TRUE(wavFolder.isValid());
        PhonemizerFixture::write(models.filePath(u"phonemizer"_s));
        m_host.setMethodCallHandler([this](const MethodCall &call, const MethodResult &result) {
            if (call.method == QLatin1String("synth")) {
                const QString path = wavFolder.filePath(u"chunk-%1.wav"_s.arg(synthCalls++));
                QFile file(path);
                EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(QByteArray(44, '\0'));
                result.success(QVariantMap{{u"ok"_s, true}, {u"wavPath"_s, path}, {u"durationSec"_s, fileMs / 1000.0}});
                return;
            }
            result.success(QVariantMap{{u"ok"_s, true}});
        });
    }

    void TearDown() override
    {
        voice.reset();
        Clock::setInstance(nullptr);
    }

    void makeService(Behaviour behaviour)
    {
        VoiceService::Parts parts;
        parts.messenger = &m_messenger;
        parts.resolvePaths = [this] { return ModelPaths{models.path()}; };
        parts.makeChunkPlayer = [this, behaviour] { return std::make_unique<FakeChunkPlayer>(behaviour, log); };
        parts.filePlayer = [this]() -> AudioPlayback & { return m_filePlayer; };
        voice = std::make_unique<VoiceService>(parts);
    }

    struct Run {
        bool done = false;
        std::exception_ptr error;
        qint64 ms = 0; // on the fake clock, from speak() to its end
    };

    static QCoro::Task<> speakInto(VoiceService &voice, Run &run)
    {
        try {
            QCoro::Task<> speaking = voice.speak(QString::fromUtf16(threeSentences), u"note-1"_s);
            co_await std::move(speaking);
        } catch (...) {
            run.error = std::current_exception();
        }
        run.done = true;
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Starts a run and moves the clock in steps of 10 ms, letting the event
    // loop run between steps, until the run ends or until, when given, the
    // clock has moved by stopAtMs.
    Run speak(std::optional<qint64> stopAtMs = std::nullopt)
    {
        Run run;
        const qint64 start = clock.nowMs();
        QCoro::Task<> task = speakInto(*voice, run);
        settle();
        while (!run.done && clock.nowMs() - start < 60000) {
            if (stopAtMs && clock.nowMs() - start >= *stopAtMs)
                break;
            clock.advance(10);
            settle();
        }
        run.ms = clock.nowMs() - start;
        if (stopAtMs) {
            voice->stop();
            settle();
        }
        for (int i = 0; i < 1000 && !run.done; ++i) {
            clock.advance(10);
            settle();
        }
        EXPECT_TRUE(run.done);
        return run;
    }

    static QString message(const std::exception_ptr &error)
    {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &caught) {
            return QString::fromUtf8(caught.what());
        }
    }

    int wavFilesLeft() const { return int(QDir(wavFolder.path()).entryList(QDir::Files).size()); }

    static constexpr const char16_t *threeSentences = u"hello world\napple hello\nworld apple";

    FakeClock clock{1000};
    QTemporaryDir models;
    // Where the engine keeps its files, so that the service deletes them.
    QTemporaryDir wavFolder{QDir::tempPath() + u"/tessaline-tts-XXXXXX"_s};
    PlayLog log;
    int synthCalls = 0;
    std::unique_ptr<VoiceService> voice;

private:
    ChannelMessenger m_messenger;
    MethodChannel m_host{&m_messenger, u"tessaline/engine"_s, ChannelSide::Host};
    IdleFilePlayer m_filePlayer;
};

TEST_F(ChunkPlaybackTest, EachPlayerPlaysEveryChunkForAsLongAsItsReportsAllow)
{
    const QStringList all{u"chunk-0.wav"_s, u"chunk-1.wav"_s, u"chunk-2.wav"_s};
    struct Case {
        const char *name;
        Behaviour behaviour;
        qint64 runMs;        // how long the run lasts
        QStringList played;  // the files started, in order
        QString error;       // what the run fails with; empty when it does not
    };
    const QList<Case> cases{
        {"a player that reports each end", Behaviour::Plays, 3 * fileMs, all, {}},
        // Each chunk ends 800 ms after its length.
        {"a silent player", Behaviour::Silent, 3 * (fileMs + 800), all, {}},
        {"a late end of the previous file", Behaviour::StaleEnd, 3 * fileMs, all, {}},
        // A late end lands while the same player plays the next chunk but
        // one; it does not cut that chunk.
        {"an end reported late", Behaviour::LateEnd, 3 * (fileMs + 800), all, {}},
        {"a file that cannot be played", Behaviour::Fails, 0, {u"chunk-0.wav"_s},
         trPair(u"无法播放音频：broken file"_s, u"Could not play the audio: broken file"_s)},
        {"a player that never starts", Behaviour::NeverStarts, 5000, {u"chunk-0.wav"_s},
         trPair(u"音频 5 秒内没有开始播放"_s, u"The audio did not start playing within 5 s"_s)},
        // Its position stands still from 300 ms on: 5 s later the read ends
        // as when it never starts.
        {"a player that stops moving inside a chunk", Behaviour::Stalls, 5300, {u"chunk-0.wav"_s},
         trPair(u"音频播放停住超过 5 秒"_s, u"The audio stopped playing for more than 5 s"_s)},
        // A chunk ends once it has all been played, however long past its
        // length plus the grace that takes.
        {"a player that plays slowly", Behaviour::Slow, 3 * 2500, all, {}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        log = {};
        synthCalls = 0;
        makeService(test.behaviour);
        const Run run = speak();
        EXPECT_NEAR(run.ms, test.runMs, 20);
        EXPECT_EQ(log.files, test.played);
        if (test.error.isEmpty())
            EXPECT_FALSE(run.error) << message(run.error).toStdString();
        else
            EXPECT_TRUE(run.error && message(run.error) == test.error)
                << (run.error ? message(run.error).toStdString() : "no error");
        EXPECT_FALSE(voice->speaking());
        EXPECT_EQ(voice->progress().value(), std::nullopt);
        settle();
        EXPECT_EQ(wavFilesLeft(), 0);
    }
}

TEST_F(ChunkPlaybackTest, StopAfterALateEndOfThePreviousFileStopsTheRun)
{
    makeService(Behaviour::StaleEnd);
    // Chunk 2 plays on the first player again, which reports the end of
    // chunk 0 50 ms into it; 300 ms into it the reader presses Stop.
    const Run run = speak(2 * fileMs + 300);
    EXPECT_FALSE(run.error);
    EXPECT_EQ(log.files, (QStringList{u"chunk-0.wav"_s, u"chunk-1.wav"_s, u"chunk-2.wav"_s}));
    EXPECT_EQ(log.stops, 1);
    EXPECT_FALSE(voice->speaking());
    EXPECT_FALSE(voice->isReading(u"note-1"_s));
    EXPECT_EQ(voice->progress().value(), std::nullopt);
    // Nothing starts again afterwards.
    for (int i = 0; i < 500; ++i)
        clock.advance(10);
    settle();
    EXPECT_EQ(log.files.size(), 3);
    EXPECT_EQ(wavFilesLeft(), 0);
}

} // namespace
