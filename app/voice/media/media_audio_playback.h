#pragma once

#include "app/voice/audio_playback.h"

#include <QPointer>

class QMediaPlayer;

// Plays through Qt Multimedia. Every file gets a QMediaPlayer of its own:
// a reused one may report the end of its previous file after the next one
// has started, and nothing in its reports tells the two apart.
class MediaAudioPlayback final : public AudioPlayback {
protected:
    void startFile(quint64 play, const QString &path) override;
    void stopFile() override;

private:
    QPointer<QMediaPlayer> m_player;
};
