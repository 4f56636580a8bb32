/*
 * Checks the pill's clock and progress arithmetic, and how pills share one playback object. The
 * fixture installs a fake as that shared instance, so a click or toggle ends up as a recorded path
 * or a counted stop instead of sound. The tests then compare each pill's isPlaying() with what the
 * fake recorded.
 */
#include "app/ui/audio_play_pill.h"

#include "app/voice/audio_playback.h"
#include "tests/support/qt_printers.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// Records what the pills ask for; the test plays the part of the file.
class FakePlayback final : public AudioPlayback {
public:
    void finishFile() { reportEnded(); }

    QStringList started;
    int stops = 0;

protected:
    void startFile(const QString &path) override { started << path; }
    void stopFile() override { ++stops; }
};

class AudioPlayPillTest : public testing::Test {
protected:
    void SetUp() override { AudioPlayback::setInstanceForTesting(&playback); }
    // The shared instance must be cleared while the playback member still lives, or it would point
    // at a destroyed fake.
    void TearDown() override { AudioPlayback::setInstanceForTesting(nullptr); }

    FakePlayback playback;
};

TEST(AudioPlayPillText, ClockShowsMinutesAndSecondsInTwoDigitsOrMore)
{
    EXPECT_EQ(AudioPlayPill::clockText(0), u"00:00"_s);
    // Part seconds are cut off, not rounded: 61 s and 999 ms show as 01:01.
    EXPECT_EQ(AudioPlayPill::clockText(61'999), u"01:01"_s);
    // Minutes run on past 59 because there is no hour field.
    EXPECT_EQ(AudioPlayPill::clockText(2 * 3'600'000), u"120:00"_s);
    EXPECT_EQ(AudioPlayPill::clockText(-5), u"00:00"_s);
    // A length of zero cannot be divided by, so a position past zero counts as finished and zero
    // as not begun.
    EXPECT_EQ(AudioPlayPill::progressFraction(500, 0), 1.0);
    EXPECT_EQ(AudioPlayPill::progressFraction(0, 0), 0.0);
    EXPECT_EQ(AudioPlayPill::progressFraction(250, 1000), 0.25);
}

TEST_F(AudioPlayPillTest, ClickPlaysTheFileAndClickAgainStops)
{
    AudioPlayPill pill(u"r.m4a"_s, 3000, true);
    EXPECT_EQ(pill.sizeHint().height(), 36);
    QTest::mouseClick(&pill, Qt::LeftButton);
    EXPECT_TRUE(pill.isPlaying());
    ASSERT_EQ(playback.started.size(), 1);
    EXPECT_TRUE(playback.started.first().endsWith(u"audio/r.m4a"_s));
    QTest::mouseClick(&pill, Qt::LeftButton);
    EXPECT_FALSE(pill.isPlaying());
    EXPECT_EQ(playback.stops, 1);
}

TEST_F(AudioPlayPillTest, OnlyOnePillPlaysAtATime)
{
    AudioPlayPill first(u"a.m4a"_s, 1000, true);
    AudioPlayPill second(u"b.m4a"_s, 1000, false);
    first.toggle();
    second.toggle();
    EXPECT_FALSE(first.isPlaying());
    EXPECT_TRUE(second.isPlaying());
    playback.finishFile();
    EXPECT_FALSE(second.isPlaying());
}

TEST_F(AudioPlayPillTest, RemovedPillStopsItsPlayback)
{
    auto pill = std::make_unique<AudioPlayPill>(u"a.m4a"_s, 1000, true);
    pill->toggle();
    // Destroying a playing pill has to stop playback and give up ownership, or the owner would
    // dangle.
    pill.reset();
    EXPECT_EQ(playback.stops, 1);
    EXPECT_EQ(playback.owner(), nullptr);
}

TEST_F(AudioPlayPillTest, NameThatLeavesTheAudioFolderIsNotPlayed)
{
    AudioPlayPill pill(u"../notes.db"_s, 1000, true);
    pill.toggle();
    EXPECT_FALSE(pill.isPlaying());
    EXPECT_TRUE(playback.started.isEmpty());
}

} // namespace
