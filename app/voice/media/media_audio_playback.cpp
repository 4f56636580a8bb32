#include "app/voice/media/media_audio_playback.h"

#include "app/voice/media/pcm_wav.h"

#include <QAudioOutput>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QTimer>
#include <QMediaPlayer>
#include <QUrl>

namespace {

// How often a playing output reports its position, and how often it looks
// whether the samples it holds have been played out.
constexpr int pollMs = 20;

} // namespace

void MediaAudioPlayback::startFile(quint64 play, const QString &path)
{
    // Whatever the old output or player still has to say is about the old
    // file.
    stopFile();
    // Without an output device the media player decides what playing means,
    // as it does for every other file.
    std::optional<PcmWav> wav;
    if (!QMediaDevices::defaultAudioOutput().isNull())
        wav = PcmWav::read(path);
    if (wav)
        _playSamples(play, *wav);
    else
        _playMedia(play, path);
}

void MediaAudioPlayback::stopFile()
{
    if (m_player) {
        m_player->disconnect(this);
        m_player->stop();
        m_player->deleteLater();
    }
    if (m_sink) {
        m_sink->disconnect(this);
        m_sink->stop();
        m_sink->deleteLater();
    }
}

void MediaAudioPlayback::_playSamples(quint64 play, const PcmWav &wav)
{
    QAudioFormat format;
    format.setSampleRate(wav.sampleRate);
    format.setChannelCount(wav.channels);
    format.setSampleFormat(QAudioFormat::Int16);
    auto *sink = new QAudioSink(QMediaDevices::defaultAudioOutput(), format, this);
    m_sink = sink;
    auto *samples = new QBuffer(sink);
    samples->setData(wav.samples);
    samples->open(QIODevice::ReadOnly);
    // The output takes samples well ahead of playing them: the file is over
    // once all are taken and the output holds none any more.
    auto *poll = new QTimer(sink);
    connect(poll, &QTimer::timeout, this, [this, play, sink, samples] {
        // The position is how far the output has taken the samples; none
        // taken yet says nothing about where the sound is.
        if (const qint64 ms = sink->processedUSecs() / 1000; ms > 0)
            reportPosition(play, ms);
        if (samples->atEnd() && sink->bytesFree() >= sink->bufferSize())
            reportEnded(play);
    });
    connect(sink, &QAudioSink::stateChanged, this, [this, play, sink, poll](QAudio::State state) {
        if (state == QAudio::ActiveState) {
            reportStarted(play);
        } else if (state == QAudio::StoppedState && sink->error() != QAudio::NoError) {
            poll->stop();
            reportFailed(play, QStringLiteral("audio output error %1").arg(int(sink->error())));
        }
    });
    sink->start(samples);
    if (sink->state() == QAudio::StoppedState)
        reportFailed(play, QStringLiteral("audio output error %1").arg(int(sink->error())));
    else
        poll->start(pollMs);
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
