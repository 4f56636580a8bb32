#pragma once

#include "app/voice/audio_playback.h"

#include <QPointer>

class QAudioSink;
class QMediaPlayer;
struct PcmWav;

// Plays through Qt Multimedia. WAV files of 16-bit PCM (synthesised chunks,
// recordings) are written straight to an audio output: on a busy machine the
// media player's pipeline skips samples it takes as late, which cuts words,
// where the output only ever waits for them. Other files go through a media
// player.
//
// Every file gets an output or a player of its own: a reused one may report
// the end of its previous file after the next one has started, and nothing
// in its reports tells the two apart.
class MediaAudioPlayback final : public AudioPlayback {
protected:
    void startFile(quint64 play, const QString &path) override;
    void stopFile() override;

private:
    void _playSamples(quint64 play, const PcmWav &wav);
    void _playMedia(quint64 play, const QString &path);

    QPointer<QMediaPlayer> m_player;
    QPointer<QAudioSink> m_sink;
};
