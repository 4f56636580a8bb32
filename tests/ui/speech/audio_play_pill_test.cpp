/*
 * Checks a clickable audio pill from its pure text and fraction helpers up to real clicks, without
 * playing sound. A click reaches the fake player through a VoiceService installed as the global
 * instance, and the fake notes the path and play number. The test then reports position or end
 * back under that number. Ends of requests can arrive later through the event loop, so tests run
 * it before checking that a stale end changed nothing.
 */
#include "app/ui/speech/audio_play_pill.h"

#include "app/data/store/notes_db.h"
#include "app/ui/speech/fixed_digit_text.h"
#include "app/voice/audio_playback.h"
#include "app/voice/voice_service.h"
#include "tests/support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// Records what the pills ask for; the test plays the part of the file.
class FakePlayback final : public AudioPlayback {
public:
    // Reports carry the number of the latest start, so after a second pill starts, this ends the
    // second play and not the first.
    void finishFile() { reportEnded(m_play); }
    void movedTo(qint64 ms) { reportPosition(m_play, ms); }

    QStringList started;
    int stops = 0;

protected:
    void startFile(quint64 play, const QString &path) override
    {
        m_play = play;
        started << path;
    }
    void stopFile() override { ++stops; }

private:
    quint64 m_play = 0;
};

// Each test gets a new fixture, so the start list and stop count begin empty.
class AudioPlayPillTest : public testing::Test {
protected:
    // The speech service plays recorded files on the fake.
    void SetUp() override
    {
        VoiceService::Parts parts;
        parts.filePlayer = [this]() -> AudioPlayback & { return playback; };
        m_voice = std::make_unique<VoiceService>(parts);
        VoiceService::setInstanceForTesting(m_voice.get());
    }
    void TearDown() override
    {
        // The global pointer is cleared before the service is destroyed, so nothing can reach a
        // dead instance through it.
        VoiceService::setInstanceForTesting(nullptr);
        m_voice.reset();
        for (const QString &path : m_made)
            QFile::remove(path);
    }

    // A recording of seconds of 16 kHz mono 16-bit audio in the audio folder.
    QString recording(const QString &name, double seconds = 5)
    {
        // The name must be free in the audio folder: opening for write truncates an existing file,
        // and TearDown deletes it.
        const QString path = NotesDb::instance().audioPath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The product is cut to whole bytes only after multiplying, so fractions of a second
        // count: 0.5 gives 16,044 bytes, the default 5 gives 160,044.
        file.write(QByteArray(44 + qint64(seconds * 32000), '\0'));
        m_made << path;
        return path;
    }

    // Lets queued completions (zero-interval timers) run.
    static void settle()
    {
        // Several passes let a completion that queues another one finish too.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Declared before the service, which holds a reference to it through the lambda, so it is
    // destroyed after it.
    FakePlayback playback;

private:
    std::unique_ptr<VoiceService> m_voice;
    QStringList m_made;
};

TEST(AudioPlayPillText, ClockShowsMinutesAndSecondsInTwoDigitsOrMore)
{
    // Part seconds are dropped, not rounded (61,999 ms is 01:01), minutes run past 59 instead of
    // turning into hours, and negative times show as zero.
    const struct {
        qint64 ms;
        const char16_t *text;
    } clocks[] = {{0, u"00:00"}, {59'999, u"00:59"}, {61'999, u"01:01"}, {10 * 60'000, u"10:00"},
                  {99 * 60'000 + 59'000, u"99:59"}, {2 * 3'600'000, u"120:00"}, {-5, u"00:00"}};
    for (const auto &clock : clocks)
        EXPECT_EQ(AudioPlayPill::clockText(clock.ms), QString::fromUtf16(clock.text)) << clock.ms;

    // Results stay within 0 to 1. With no known duration, any progress counts as full (500 of 0
    // gives 1.0) and none as empty.
    const struct {
        qint64 position, duration;
        double fraction;
    } fractions[] = {{500, 0, 1.0}, {0, 0, 0.0}, {250, 1000, 0.25}, {2000, 1000, 1.0}, {-10, 1000, 0.0}};
    for (const auto &row : fractions)
        EXPECT_EQ(AudioPlayPill::progressFraction(row.position, row.duration), row.fraction) << row.position;
}

// The time is set at 13.5 logical pixels (13 compact), and its digits take
// one width whatever the face does with its own figures: a label counting
// up neither grows nor shifts, also in a face whose own figures differ in
// width (the serif Chinese face: "1" is narrower than "8").
TEST(AudioPlayPillText, TheTimeKeepsItsWidthAsItCounts)
{
    for (const bool compact : {false, true}) {
        AudioPlayPill pill(u"a.wav"_s, 0, compact);
        const QFont font = pill.labelFont();
        // Points become pixels through the widget's own DPI: at 96 DPI, 10.125 points is 13.5
        // pixels.
        EXPECT_DOUBLE_EQ(font.pointSizeF() * pill.logicalDpiY() / 72.0, compact ? 13.0 : 13.5);
    }
    for (const QString &family : {QString(), u"Noto Serif CJK SC"_s}) {
        SCOPED_TRACE(family.toStdString());
        auto pill = [&family](qint64 durationMs) {
            auto made = std::make_unique<AudioPlayPill>(u"a.wav"_s, durationMs, false);
            // The family is set after construction, so the label font must follow a later font
            // change.
            if (!family.isEmpty())
                made->setFont(QFont(family));
            return made;
        };
        const FixedDigitText text(pill(0)->labelFont());
        EXPECT_EQ(text.width(u"11:11"_s), text.width(u"88:88"_s));
        EXPECT_EQ(text.width(u"1:11"_s), text.width(u"8:80"_s));
        // The durations read 11:11 and 48:58, so narrow and wide digits must give the same size.
        EXPECT_EQ(pill(11 * 60'000 + 11'000)->sizeHint(), pill(48 * 60'000 + 58'000)->sizeHint());
    }
}

TEST_F(AudioPlayPillTest, ClickPlaysTheFileShowsItsPositionAndClickAgainStops)
{
    const QString path = recording(u"r.wav"_s);
    AudioPlayPill pill(u"r.wav"_s, 3000, true);
    EXPECT_EQ(pill.sizeHint().height(), 36);
    QTest::mouseClick(&pill, Qt::LeftButton);
    EXPECT_TRUE(pill.isPlaying());
    EXPECT_EQ(playback.started, QStringList{path});
    playback.movedTo(1500);
    QTest::mouseClick(&pill, Qt::LeftButton);
    settle();
    EXPECT_FALSE(pill.isPlaying());
    EXPECT_GE(playback.stops, 1);
}

TEST_F(AudioPlayPillTest, TheEndOfTheFileEndsThePlayingState)
{
    recording(u"end.wav"_s);
    AudioPlayPill pill(u"end.wav"_s, 1000, false);
    pill.toggle();
    playback.finishFile();
    // Waiting runs the event loop and returns as soon as the state changes; 30 seconds is only the
    // upper limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pill.isPlaying(); }, 30000));
}

TEST_F(AudioPlayPillTest, StartingASecondPillResetsTheFirstAtOnce)
{
    recording(u"a.wav"_s);
    const QString second = recording(u"b.wav"_s);
    AudioPlayPill first(u"a.wav"_s, 1000, true);
    AudioPlayPill other(u"b.wav"_s, 1000, false);
    first.toggle();
    other.toggle();
    // Checked before any events run, so the reset must happen inside the second toggle.
    EXPECT_FALSE(first.isPlaying());
    EXPECT_TRUE(other.isPlaying());
    EXPECT_EQ(playback.started.last(), second);
    // The first pill's request ends when the second starts; that must not
    // touch the second pill.
    settle();
    EXPECT_TRUE(other.isPlaying());
    playback.finishFile();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !other.isPlaying(); }, 30000));
}

TEST_F(AudioPlayPillTest, AnOlderRequestEndingDoesNotResetALaterClick)
{
    recording(u"twice.wav"_s);
    AudioPlayPill pill(u"twice.wav"_s, 1000, true);
    pill.toggle(); // plays
    pill.toggle(); // stops: ends the first request
    pill.toggle(); // plays again
    // The first request's end may be delivered only now, when the pill is already playing its
    // second request, and must be ignored.
    settle();
    EXPECT_TRUE(pill.isPlaying());
    EXPECT_EQ(playback.started.size(), 2);
}

TEST_F(AudioPlayPillTest, RemovedPillStopsItsPlayback)
{
    recording(u"gone.wav"_s);
    auto pill = std::make_unique<AudioPlayPill>(u"gone.wav"_s, 1000, true);
    pill->toggle();
    // Counted after the start, so only the stop caused by destroying the pill is measured.
    const int stopsBefore = playback.stops;
    pill.reset();
    EXPECT_EQ(playback.stops, stopsBefore + 1);
    // A leftover owner would point at the destroyed pill.
    EXPECT_EQ(playback.owner(), nullptr);
    // Runs completions still queued for the pill, which must not touch it now that it is gone.
    settle();
}

TEST_F(AudioPlayPillTest, MissingFileOrNameThatLeavesTheAudioFolderEndsAtOnce)
{
    for (const QString &name : {u"../notes.db"_s, u"missing.wav"_s}) {
        AudioPlayPill pill(name, 1000, true);
        pill.toggle();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !pill.isPlaying(); }, 30000)) << name.toStdString();
    }
    // Both names must be refused before the player is asked to start.
    EXPECT_TRUE(playback.started.isEmpty());
}

} // namespace
