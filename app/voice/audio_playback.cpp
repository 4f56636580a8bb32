/*
 * Runs one playback at a time and filters the backend's reports by playback id. Replacing,
 * stopping, failing and ending meet in one finishing step, which clears the owner and announces
 * the end.
 */
#include "app/voice/audio_playback.h"

namespace {

quint64 nextPlayId()
{
    // Counts from 1, so 0 stays free for no playback.
    static quint64 last = 0;
    return ++last;
}

} // namespace

quint64 AudioPlayback::play(const QObject *owner, const QString &path)
{
    if (m_owner) {
        stopFile();
        _finish();
    }
    const quint64 play = nextPlayId();
    // Set before startFile, which may report at once; those reports would be dropped otherwise.
    m_owner = owner;
    m_play = play;
    startFile(play, path);
    return play;
}

void AudioPlayback::stop(const QObject *owner)
{
    if (!m_owner || m_owner != owner)
        return;
    stopFile();
    _finish();
}

void AudioPlayback::reportStarted(quint64 play)
{
    if (_isCurrent(play))
        Q_EMIT started(play);
}

void AudioPlayback::reportPosition(quint64 play, qint64 ms)
{
    if (_isCurrent(play))
        Q_EMIT positionChanged(ms);
}

void AudioPlayback::reportFailed(quint64 play, const QString &why)
{
    if (!_isCurrent(play))
        return;
    Q_EMIT failed(play, why);
    // A slot on failed may have stopped this playback or started another, so ask again before
    // ending it.
    if (_isCurrent(play))
        _finish();
}

void AudioPlayback::reportEnded(quint64 play)
{
    if (_isCurrent(play))
        _finish();
}

void AudioPlayback::_finish()
{
    // Cleared before the signal, so slots on ended find no running playback.
    m_owner = nullptr;
    Q_EMIT ended(m_play);
}
