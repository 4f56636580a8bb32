#pragma once

#include "app/voice/audio_playback.h"

#include <QPointer>
#include <QTimer>
#include <memory>

class PulseConnection;
class PulsePcmOutput;
class QMediaPlayer;
struct PcmWav;

// Plays through the sound server, or through Qt Multimedia where there is
// none. WAV files of 16-bit PCM (synthesised chunks, recordings) go straight
// to a stream of the server: on a busy machine a media player's pipeline
// skips samples it takes as late, which cuts words, where the stream only
// ever waits for them. A file has started when the server has played some
// of it, its position is what the server has played, and it has ended when
// the server has played all of it: an output that is suspended or stuck
// neither starts nor moves. Other files go through a media player.
//
// Every file gets a stream or a player of its own: a reused one may report
// the end of its previous file after the next one has started, and nothing
// in its reports tells the two apart. Stopping a file ends its stream at
// once, with whatever of it the server still holds.
class MediaAudioPlayback final : public AudioPlayback {
public:
    MediaAudioPlayback();
    ~MediaAudioPlayback() override;

protected:
    void startFile(quint64 play, const QString &path) override;
    void stopFile() override;

private:
    bool _playSamples(quint64 play, const PcmWav &wav);
    void _followSamples();
    void _playMedia(quint64 play, const QString &path);

    QPointer<QMediaPlayer> m_player;
    std::shared_ptr<PulseConnection> m_connection;
    std::unique_ptr<PulsePcmOutput> m_output;
    quint64 m_outputPlay = 0; // the playback m_output plays
    qint64 m_reportedUsec = 0;
    QTimer m_follow;
};
