#include "app/voice/media/media_audio_playback.h"

#include "app/common/log_categories.h"
#include "app/voice/media/pcm_wav.h"
#include "app/voice/media/pulse_connection.h"
#include "app/voice/media/pulse_pcm_output.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace {

// How often a playing stream's position is asked for and reported.
constexpr int followMs = 20;

} // namespace

MediaAudioPlayback::MediaAudioPlayback()
{
    m_follow.setInterval(followMs);
    connect(&m_follow, &QTimer::timeout, this, &MediaAudioPlayback::_followSamples);
}

// The stream goes before the connection it runs on.
MediaAudioPlayback::~MediaAudioPlayback()
{
    stopFile();
}

void MediaAudioPlayback::startFile(quint64 play, const QString &path)
{
    // Whatever the old stream or player still has to say is about the old
    // file.
    stopFile();
    if (const std::optional<PcmWav> wav = PcmWav::read(path); wav && _playSamples(play, *wav))
        return;
    // Without a sound server the media player decides what playing means,
    // as it does for every other file.
    _playMedia(play, path);
}

void MediaAudioPlayback::stopFile()
{
    if (m_player) {
        m_player->disconnect(this);
        m_player->stop();
        m_player->deleteLater();
    }
    m_follow.stop();
    m_output.reset();
    m_outputPlay = 0;
}

bool MediaAudioPlayback::_playSamples(quint64 play, const PcmWav &wav)
{
    if (!m_connection || !m_connection->isReady())
        m_connection = PulseConnection::acquire();
    if (!m_connection)
        return false;
    QString why;
    m_output = PulsePcmOutput::start(m_connection, wav, &why);
    if (!m_output) {
        qCWarning(lcVoice) << "the sound server refused a stream:" << why;
        return false;
    }
    m_outputPlay = play;
    m_reportedUsec = 0;
    m_follow.start();
    return true;
}

// Each report may stop this file or start another one: after each, only the
// same playback goes on.
void MediaAudioPlayback::_followSamples()
{
    const quint64 play = m_outputPlay;
    const PulsePcmOutput::Progress progress = m_output->poll();
    if (progress.failure) {
        stopFile();
        reportFailed(play, *progress.failure);
        return;
    }
    if (progress.playedUsec > m_reportedUsec) {
        const bool starting = m_reportedUsec == 0;
        m_reportedUsec = progress.playedUsec;
        if (starting)
            reportStarted(play);
        if (m_outputPlay != play)
            return;
        reportPosition(play, progress.playedUsec / 1000);
        if (m_outputPlay != play)
            return;
    }
    // All of it has sounded: the stream goes, so no idle one keeps the
    // output awake.
    if (progress.isOver()) {
        stopFile();
        reportEnded(play);
    }
}

void MediaAudioPlayback::_playMedia(quint64 play, const QString &path)
{
    m_player = new QMediaPlayer(this);
    m_player->setAudioOutput(new QAudioOutput(m_player));
    // The player enters its playing state when asked to, long before a busy
    // machine has the file sounding; the file has begun once its position
    // moves. Waits for the end are measured from then.
    connect(m_player, &QMediaPlayer::positionChanged, this, [this, play](qint64 ms) {
        if (ms > 0)
            reportStarted(play);
        reportPosition(play, ms);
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
