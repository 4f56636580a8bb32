#include "app/voice/audio_playback.h"
#include "app/voice/media_library.h"
#include "app/voice/pcm_recorder.h"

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

} // namespace
