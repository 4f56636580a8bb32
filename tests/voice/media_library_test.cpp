/*
 * Checks that the voice parts come from a media library loaded at run time, and what callers get
 * when it cannot be loaded. The first test uses the shared instance; the other two build their own
 * on a path in an empty folder, so they leave the shared one alone. The create calls then return
 * null and leave a reason in error(), while playbackOrSilence() and recorderOrRefusal() still
 * return objects whose behaviour is tested.
 */
#include "app/voice/audio_playback.h"
#include "app/voice/media_library.h"
#include "app/voice/pcm_recorder.h"

#include "app/common/app_error.h"
#include "app/common/tr.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(MediaLibraryTest, TheLibraryBesideTheApplicationMakesAPlayerAndARecorder)
{
    MediaLibrary &media = MediaLibrary::shared();
    const std::unique_ptr<AudioPlayback> player = media.createPlayback();
    const std::unique_ptr<PcmRecorder> recorder = media.createRecorder();
    EXPECT_TRUE(player) << media.error().toStdString();
    EXPECT_TRUE(recorder) << media.error().toStdString();
    EXPECT_TRUE(media.error().isEmpty());
}

TEST(MediaLibraryTest, AMissingLibraryMakesNothingAndSaysWhy)
{
    const QTemporaryDir empty;
    const QString path = empty.filePath(QStringLiteral("libAppMedia.so"));
    MediaLibrary media(path);
    EXPECT_FALSE(media.createPlayback());
    EXPECT_FALSE(media.createRecorder());
    EXPECT_TRUE(media.error().contains(QStringLiteral("libAppMedia.so"))) << media.error().toStdString();
}

TEST(MediaLibraryTest, WithoutTheLibraryPlaybackEndsAtOnceAndRecordingSaysWhy)
{
    const QTemporaryDir empty;
    MediaLibrary media(empty.filePath(QStringLiteral("libAppMedia.so")));

    const std::unique_ptr<AudioPlayback> player = media.playbackOrSilence();
    ASSERT_TRUE(player);
    // The spy must be connected before play(): the silent player emits ended inside that call, and
    // no event loop runs before the count is checked.
    QSignalSpy ended(player.get(), &AudioPlayback::ended);
    const QObject owner;
    const quint64 play = player->play(&owner, QStringLiteral("/nowhere.m4a"));
    ASSERT_EQ(ended.size(), 1);
    // The signal carries the number play() returned, so a caller can match an end to its own play.
    EXPECT_EQ(ended.first().first().value<quint64>(), play);
    EXPECT_EQ(player->owner(), nullptr);

    const std::unique_ptr<PcmRecorder> recorder = media.recorderOrRefusal();
    ASSERT_TRUE(recorder);
    try {
        recorder->start();
        // Reached only if start() returns normally; the refusal has to arrive as an AppError.
        ADD_FAILURE() << "a recorder without the library started";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().startsWith(
            trPair(QStringLiteral("音频组件加载失败："), QStringLiteral("Failed to load the audio components: "))))
            << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QStringLiteral("libAppMedia.so"))) << error.message().toStdString();
    }
}

} // namespace
