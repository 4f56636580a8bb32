#include "app/voice/voice_service.h"

#include "app/common/tr.h"

#include "channel/method_channel.h"
#include "tests/engine/phonemizer_fixture.h"
#include "tests/support/coro_wait.h"
#include "tests/voice/tone_wav.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace Qt::StringLiterals;

// What the sink's monitor is recorded at: 16 kHz, one channel, 16-bit.
constexpr int recordRate = 16000;
// The recording is judged in windows of 20 ms.
constexpr int windowSamples = recordRate / 50;
constexpr int windowMs = 20;
// Each chunk sounds as a tone of its own for this long.
constexpr int chunkMs = 500;
constexpr int chunkRate = 24000;
// How much of a chunk may go unheard: the windows where one sound gives way
// to the next count for neither. A chunk cut short by a wrong end (the
// player's "ended" of an earlier file, a wait measured from before the file
// sounded), samples skipped as late, a chunk played twice or left out are
// all well outside this.
constexpr int allowedLossMs = 2 * windowMs;
const QList<int> chunkTones{500, 1000, 1500};

constexpr const char16_t *threeSentences = u"hello world\napple hello\nworld apple";

// The sink scripts/test.sh gives the tests, when this process can reach a
// PulseAudio server whose default sink it is; otherwise why not.
std::optional<QString> sinkMissing()
{
    QProcess pactl;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LC_ALL"_s, u"C"_s);
    pactl.setProcessEnvironment(environment);
    pactl.start(u"pactl"_s, {u"info"_s});
    if (!pactl.waitForFinished(30000) || pactl.exitStatus() != QProcess::NormalExit || pactl.exitCode() != 0)
        return u"no PulseAudio server is running (scripts/test.sh starts one)"_s;
    const QString info = QString::fromUtf8(pactl.readAllStandardOutput());
    if (!info.contains(u"Default Sink: tessaline_null"_s))
        return u"the PulseAudio server's default sink is not tessaline_null (scripts/test.sh makes it so)"_s;
    return std::nullopt;
}

// Records the sink's monitor through parec, a child process, for as long as
// it lives.
class SinkRecording {
public:
    SinkRecording()
    {
        QObject::connect(&m_parec, &QProcess::readyReadStandardOutput, [this] { m_bytes += m_parec.readAllStandardOutput(); });
        m_parec.start(u"parec"_s, {u"-d"_s, u"tessaline_null.monitor"_s, u"--raw"_s, u"--format=s16le"_s,
                                   u"--rate=%1"_s.arg(recordRate), u"--channels=1"_s, u"--latency-msec=20"_s});
    }
    ~SinkRecording()
    {
        m_parec.kill();
        m_parec.waitForFinished(30000);
    }

    // Waits until the monitor's first samples arrive.
    bool waitUntilRecording() const
    {
        return QTest::qWaitFor([this] { return !m_bytes.isEmpty(); }, 30000);
    }
    qint64 samples() const { return m_bytes.size() / 2; }
    qint16 sample(qint64 index) const { return qFromLittleEndian<qint16>(m_bytes.constData() + 2 * index); }

private:
    QProcess m_parec;
    QByteArray m_bytes;
};

// One tone found in the recording: which of chunkTones, and for how long it
// sounded in all (the windows of that tone until another tone starts).
struct Heard {
    int tone;
    int ms;
    bool operator==(const Heard &) const = default;
};

void PrintTo(const Heard &heard, std::ostream *out)
{
    *out << "tone " << heard.tone << " for " << heard.ms << " ms";
}

// How many eighths of the window hold sound. A window that is partly silent
// would show a tone at a fraction of its frequency.
constexpr int windowParts = 8;
int soundingParts(const SinkRecording &recording, qint64 start)
{
    constexpr int part = windowSamples / windowParts;
    int sounding = 0;
    for (qint64 from = start; from < start + windowSamples; from += part) {
        double energy = 0;
        for (qint64 i = from; i < from + part; ++i)
            energy += double(recording.sample(i)) * recording.sample(i);
        if (std::sqrt(energy / part) >= 2000)
            ++sounding;
    }
    return sounding;
}

// The tones of the recording in order, each with the time it sounded. A
// window that sounds throughout is one of the tones (its frequency told by
// its zero crossings) or a mix where one gives way to the next. The sound
// of partly silent and mixed windows counts for the tone on both sides of
// them, when it is the same: a pause inside a chunk loses nothing of it.
QList<Heard> tonesIn(const SinkRecording &recording)
{
    QList<Heard> heard;
    int pendingParts = 0;
    for (qint64 start = 0; start + windowSamples <= recording.samples(); start += windowSamples) {
        const int sounding = soundingParts(recording, start);
        if (sounding < windowParts) {
            pendingParts += sounding;
            continue;
        }
        int crossings = 0;
        for (qint64 i = start + 1; i < start + windowSamples; ++i) {
            if ((recording.sample(i - 1) < 0) != (recording.sample(i) < 0))
                ++crossings;
        }
        const double frequency = crossings * 1000.0 / windowMs / 2;
        int tone = 0;
        while (tone < chunkTones.size() && std::abs(frequency - chunkTones[tone]) > 100)
            ++tone;
        if (tone == chunkTones.size()) {
            pendingParts += windowParts;
            continue;
        }
        if (heard.isEmpty() || heard.last().tone != tone)
            heard.append({tone, 0});
        else
            heard.last().ms += pendingParts * windowMs / windowParts;
        heard.last().ms += windowMs;
        pendingParts = 0;
    }
    return heard;
}

// Keeps every core busy until destroyed.
class BusyCores {
public:
    BusyCores()
    {
        for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
            m_threads.emplace_back([](std::stop_token stop) {
                while (!stop.stop_requested()) {
                }
            });
        }
    }

private:
    std::vector<std::jthread> m_threads;
};

// Runs pactl; false when it fails.
bool pactl(const QStringList &arguments)
{
    QProcess process;
    process.start(u"pactl"_s, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Suspends the null sink, as a sound server does with an output it cannot
// use, until resumed or destroyed.
class SuspendedSink {
public:
    SuspendedSink() { m_suspended = pactl({u"suspend-sink"_s, u"tessaline_null"_s, u"1"_s}); }
    ~SuspendedSink() { resume(); }
    bool isSuspended() const { return m_suspended; }
    void resume()
    {
        if (m_suspended)
            pactl({u"suspend-sink"_s, u"tessaline_null"_s, u"0"_s});
        m_suspended = false;
    }

private:
    bool m_suspended = false;
};

// The speech service reading through the media library's players into
// PulseAudio's null sink. The engine is stood in for by the test, which
// answers each chunk of a read with a tone of its own (chunkTones, in turn)
// lasting toneMs.
class SinkPlaybackTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (const std::optional<QString> why = sinkMissing())
            GTEST_SKIP() << why->toStdString();
        ASSERT_TRUE(m_models.isValid() && m_wavFolder.isValid());
        PhonemizerFixture::write(m_models.filePath(u"phonemizer"_s));
        m_host.setMethodCallHandler([this](const MethodCall &call, const MethodResult &result) {
            if (call.method != QLatin1String("synth")) {
                result.success(QVariantMap{{u"ok"_s, true}});
                return;
            }
            const int chunk = synthCalls++ % int(chunkTones.size());
            const QString path = m_wavFolder.filePath(u"chunk-%1.wav"_s.arg(synthCalls));
            EXPECT_TRUE(writeToneWav(path, chunkTones[chunk], toneMs, chunkRate));
            result.success(QVariantMap{{u"ok"_s, true}, {u"wavPath"_s, path}, {u"durationSec"_s, toneMs / 1000.0}});
        });
        VoiceService::Parts parts;
        parts.messenger = &m_messenger;
        parts.resolvePaths = [this] { return ModelPaths{m_models.path()}; };
        voice = std::make_unique<VoiceService>(parts);
    }

    // How a read started by startReading() ended.
    struct Read {
        bool done = false;
        std::exception_ptr error;
    };
    QCoro::Task<> startReading(Read &read)
    {
        try {
            QCoro::Task<> speaking = voice->speak(QString::fromUtf16(threeSentences), u"note-1"_s);
            co_await std::move(speaking);
        } catch (...) {
            read.error = std::current_exception();
        }
        read.done = true;
    }

    int toneMs = chunkMs;
    int synthCalls = 0;
    std::unique_ptr<VoiceService> voice;

private:
    QTemporaryDir m_models;
    QTemporaryDir m_wavFolder{QDir::tempPath() + u"/tessaline-tts-XXXXXX"_s};
    ChannelMessenger m_messenger;
    MethodChannel m_host{&m_messenger, u"tessaline/engine"_s, ChannelSide::Host};
};

QString message(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &caught) {
        return QString::fromUtf8(caught.what());
    }
}

// The first window at or after from where the recording sounds, or -1.
qint64 firstSoundAfter(const SinkRecording &recording, qint64 from)
{
    for (qint64 start = from; start + windowSamples <= recording.samples(); start += windowSamples) {
        if (soundingParts(recording, start) > 0)
            return start;
    }
    return -1;
}

// Reads a memo of three chunks aloud twenty times into the sink while every
// core is busy, and listens to the sink: every chunk must sound from its
// start to its end, in order, in every read. A chunk counts as ended only
// once the output has played all of it, so the next read's stop cuts
// nothing off.
TEST_F(SinkPlaybackTest, EveryChunkOfEveryReadSoundsInFullOnABusyMachine)
{
    SinkRecording recording;
    ASSERT_TRUE(recording.waitUntilRecording()) << "parec recorded nothing";
    constexpr int reads = 20;
    {
        const BusyCores busy;
        for (int read = 0; read < reads; ++read) {
            const TestCoro::Outcome outcome =
                QCoro::waitFor(TestCoro::catchingVoid(voice->speak(QString::fromUtf16(threeSentences), u"note-1"_s)));
            ASSERT_FALSE(outcome.error) << "read " << read;
        }
    }
    ASSERT_EQ(synthCalls, reads * 3);

    // The last chunk reaches the recording a little after its read ended.
    auto complete = [&recording] {
        const QList<Heard> heard = tonesIn(recording);
        return heard.size() == reads * chunkTones.size() && heard.last().ms >= chunkMs - allowedLossMs;
    };
    QTest::qWaitFor(complete, 10000);
    const QList<Heard> heard = tonesIn(recording);
    ASSERT_EQ(heard.size(), reads * chunkTones.size()) << testing::PrintToString(heard);
    for (int i = 0; i < heard.size(); ++i) {
        const int read = i / int(chunkTones.size());
        const int chunk = i % int(chunkTones.size());
        EXPECT_EQ(heard[i].tone, chunk) << "read " << read << ", chunk " << chunk;
        EXPECT_GE(heard[i].ms, chunkMs - allowedLossMs) << "read " << read << ", chunk " << chunk;
        EXPECT_LE(heard[i].ms, chunkMs + windowMs) << "read " << read << ", chunk " << chunk;
    }
}

// An output that makes no sound (the server has suspended it) ends the read
// with a time-out the user is shown, whether it never starts or stops in the
// middle of a chunk; no stream is left behind to sound once the output can
// play again.
TEST_F(SinkPlaybackTest, AnOutputThatMakesNoSoundEndsTheReadWithATimeOutAndNothingPlaysLater)
{
    const struct {
        const char *what;
        bool midChunk;
        QString error;
    } cases[] = {
        {"suspended before the read", false,
         trPair(u"音频 5 秒内没有开始播放"_s, u"The audio did not start playing within 5 s"_s)},
        {"suspended while a chunk plays", true,
         trPair(u"音频播放停住超过 5 秒"_s, u"The audio stopped playing for more than 5 s"_s)},
    };
    toneMs = 3000; // long enough to be cut into
    for (const auto &test : cases) {
        SCOPED_TRACE(test.what);
        SinkRecording recording;
        ASSERT_TRUE(recording.waitUntilRecording()) << "parec recorded nothing";
        std::optional<SuspendedSink> suspended;
        if (!test.midChunk)
            ASSERT_TRUE(suspended.emplace().isSuspended());
        const qint64 before = recording.samples();
        Read read;
        QCoro::Task<> reading = startReading(read);
        if (test.midChunk) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return firstSoundAfter(recording, before) >= 0; }, 30000))
                << "the first chunk never sounded";
            ASSERT_TRUE(suspended.emplace().isSuspended());
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return read.done; }, 60000));
        ASSERT_TRUE(read.error) << "the read ended as if it had been heard";
        EXPECT_EQ(message(read.error), test.error);
        EXPECT_FALSE(voice->speaking());
        EXPECT_EQ(voice->progress().value(), std::nullopt);

        // The output plays again: two seconds of it, and nothing of the
        // read in them. The monitor hands over what it took just before the
        // suspension only once it runs again: that much is left out.
        constexpr qint64 heldBackSamples = recordRate / 10;
        const qint64 resumedAt = recording.samples();
        suspended->resume();
        ASSERT_TRUE(QTest::qWaitFor([&] { return recording.samples() >= resumedAt + 2 * recordRate; }, 30000))
            << "the output did not come back";
        EXPECT_EQ(firstSoundAfter(recording, resumedAt + heldBackSamples), -1);
    }
}

// Quitting while a read sounds releases every output in order on the thread
// that owns it: twenty quits, each at another point of the read (before the
// first chunk sounds, inside a chunk, between chunks), and no child aborts.
TEST_F(SinkPlaybackTest, QuittingWhileReadingNeverAborts)
{
    constexpr int trials = 20;
    for (int trial = 0; trial < trials; ++trial) {
        QProcess child;
        child.start(QStringLiteral(TESSALINE_QUIT_WHILE_READING_CHILD), {QString::number(trial * 75)});
        ASSERT_TRUE(child.waitForFinished(90000)) << "trial " << trial;
        const std::string errors = child.readAllStandardError().toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "trial " << trial << ": " << errors;
        EXPECT_EQ(child.exitCode(), 0) << "trial " << trial << ": " << errors;
        EXPECT_EQ(errors.find("Assertion"), std::string::npos) << "trial " << trial << ": " << errors;
    }
}

} // namespace
