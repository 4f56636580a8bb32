#pragma once

#include "app/voice/audio_playback.h"

class QMediaPlayer;

// Plays through Qt Multimedia; the player is made on the first play.
class MediaAudioPlayback final : public AudioPlayback {
protected:
    void startFile(const QString &path) override;
    void stopFile() override;

private:
    QMediaPlayer *m_player = nullptr;
};
