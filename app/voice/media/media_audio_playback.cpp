#include "app/voice/media/media_audio_playback.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

void MediaAudioPlayback::startFile(const QString &path)
{
    if (!m_player) {
        m_player = new QMediaPlayer(this);
        m_player->setAudioOutput(new QAudioOutput(m_player));
        connect(m_player, &QMediaPlayer::positionChanged, this, &MediaAudioPlayback::reportPosition);
        connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
                reportEnded();
        });
        connect(m_player, &QMediaPlayer::errorOccurred, this, &MediaAudioPlayback::reportEnded);
    }
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
}

void MediaAudioPlayback::stopFile()
{
    if (m_player)
        m_player->stop();
}
