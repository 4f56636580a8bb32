#include "app/voice/media/media_audio_playback.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

void MediaAudioPlayback::startFile(quint64 play, const QString &path)
{
    if (m_player) {
        // Whatever the old player still has to say is about the old file.
        m_player->disconnect(this);
        m_player->stop();
        m_player->deleteLater();
    }
    m_player = new QMediaPlayer(this);
    m_player->setAudioOutput(new QAudioOutput(m_player));
    connect(m_player, &QMediaPlayer::positionChanged, this, [this, play](qint64 ms) { reportPosition(play, ms); });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this, play](QMediaPlayer::PlaybackState state) {
        if (state == QMediaPlayer::PlayingState)
            reportStarted(play);
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this, play](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            reportEnded(play);
        else if (status == QMediaPlayer::InvalidMedia)
            reportFailed(play, m_player->errorString());
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this, play](QMediaPlayer::Error, const QString &why) { reportFailed(play, why); });
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
}

void MediaAudioPlayback::stopFile()
{
    if (m_player)
        m_player->stop();
}
