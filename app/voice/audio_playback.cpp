#include "app/voice/audio_playback.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace {

// Plays through Qt Multimedia; the player is made on the first play.
class MediaAudioPlayback final : public AudioPlayback {
protected:
    void startFile(const QString &path) override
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

    void stopFile() override
    {
        if (m_player)
            m_player->stop();
    }

private:
    QMediaPlayer *m_player = nullptr;
};

AudioPlayback *&testInstance()
{
    static AudioPlayback *playback = nullptr;
    return playback;
}

} // namespace

AudioPlayback &AudioPlayback::instance()
{
    if (AudioPlayback *replaced = testInstance())
        return *replaced;
    static MediaAudioPlayback *playback = new MediaAudioPlayback();
    return *playback;
}

void AudioPlayback::setInstanceForTesting(AudioPlayback *playback)
{
    testInstance() = playback;
}

void AudioPlayback::play(const QObject *owner, const QString &path)
{
    if (m_owner) {
        stopFile();
        finish();
    }
    m_owner = owner;
    startFile(path);
}

void AudioPlayback::stop(const QObject *owner)
{
    if (!m_owner || m_owner != owner)
        return;
    stopFile();
    finish();
}

void AudioPlayback::reportPosition(qint64 ms)
{
    if (m_owner)
        Q_EMIT positionChanged(ms);
}

void AudioPlayback::reportEnded()
{
    if (m_owner)
        finish();
}

void AudioPlayback::finish()
{
    const QObject *owner = m_owner;
    m_owner = nullptr;
    Q_EMIT ended(owner);
}
