#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

// The one player of recorded audio files, shared by every play control so
// that only one recording plays at a time. Each playback belongs to an owner
// (the control that started it); starting a new one ends the current one,
// and its owner hears ended(). Until the speech service takes over file
// playback this is a small seam: instance() plays through Qt Multimedia from
// the media library (when that cannot be loaded, every playback ends at once),
// and tests install their own subclass. UI thread only.
class AudioPlayback : public QObject {
    Q_OBJECT
public:
    static AudioPlayback &instance();
    // Tests only: replaces the shared player (nullptr restores the default).
    static void setInstanceForTesting(AudioPlayback *playback);

    // Ends the current playback, then plays path for owner.
    void play(const QObject *owner, const QString &path);
    // Ends the playback when owner holds it; otherwise nothing happens.
    void stop(const QObject *owner);
    // The owner of the running playback, or nullptr.
    const QObject *owner() const { return m_owner; }

Q_SIGNALS:
    // The running playback reached ms (milliseconds into the file).
    void positionChanged(qint64 ms);
    // owner's playback is over: the file ended or failed, it was stopped, or
    // another one started.
    void ended(const QObject *owner);

protected:
    using QObject::QObject;

    // Backend hooks: start playing path (after any earlier file was stopped),
    // and stop whatever is playing.
    virtual void startFile(const QString &path) = 0;
    virtual void stopFile() = 0;
    // Backends report progress and the end (or failure) of the file here.
    void reportPosition(qint64 ms);
    void reportEnded();

private:
    void finish();

    QPointer<const QObject> m_owner;
};
