#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

// A player of audio files. Each playback belongs to an owner (the control
// that started it); starting a new one ends the current one, and stop()
// ends it only for its owner. Every playback has an id of its own, unique
// in the process: the backend names the playback in each report, and a
// report of any other playback than the current one is dropped, so a player
// reused for the next file cannot end, start or move that file with what
// the previous file reported late.
//
// The players of the media library play through the sound server (see
// MediaLibrary); tests make their own subclasses. UI thread only.
class AudioPlayback : public QObject {
    Q_OBJECT
public:
    // Ends the current playback, then plays path for owner. Returns the new
    // playback's id; its reports (started, ended, failed) may come before
    // this returns.
    quint64 play(const QObject *owner, const QString &path);
    // Ends the playback when owner holds it; otherwise nothing happens.
    void stop(const QObject *owner);
    // The owner of the running playback, or nullptr.
    const QObject *owner() const { return m_owner; }
    // The id of the running playback, or 0.
    quint64 current() const { return m_owner ? m_play : 0; }

Q_SIGNALS:
    // Playback play has begun to sound.
    void started(quint64 play);
    // The running playback reached ms (milliseconds into the file).
    void positionChanged(qint64 ms);
    // Playback play could not be played; ended follows.
    void failed(quint64 play, const QString &why);
    // Playback play is over: the file ended or failed, it was stopped, or
    // another one started.
    void ended(quint64 play);

protected:
    using QObject::QObject;

    // Backend hooks: start playing path as playback play (after any earlier
    // file was stopped), and stop whatever is playing.
    virtual void startFile(quint64 play, const QString &path) = 0;
    virtual void stopFile() = 0;
    // Backends report here what happens to playback play.
    void reportStarted(quint64 play);
    void reportPosition(quint64 play, qint64 ms);
    void reportFailed(quint64 play, const QString &why);
    void reportEnded(quint64 play);

private:
    bool _isCurrent(quint64 play) const { return m_owner && play == m_play; }
    void _finish();

    QPointer<const QObject> m_owner;
    quint64 m_play = 0;
};
