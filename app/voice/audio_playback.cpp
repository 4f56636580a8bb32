#include "app/voice/audio_playback.h"

#include "app/voice/media_library.h"

namespace {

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
    static AudioPlayback *playback = MediaLibrary::shared().playbackOrSilence().release();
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
