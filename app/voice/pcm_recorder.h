#pragma once

#include <QByteArray>
#include <QObject>
#include <functional>
#include <memory>

// One microphone recording as a stream of raw PCM: 16-bit signed
// little-endian samples, 16,000 Hz, one channel. Each recorder records once:
// start(), then chunks until stop(). UI thread only.
class PcmRecorder : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<PcmRecorder>()>;

    // A recorder on the default microphone (from the media library; when
    // that cannot be loaded, one whose start() says why), or what a test
    // installed.
    static std::unique_ptr<PcmRecorder> create();
    // Tests only: the recorders create() hands out (empty restores the
    // microphone).
    static void setFactoryForTesting(Factory factory);

    // Opens the microphone and starts the stream. Throws AppError with the
    // cause when it cannot be opened.
    virtual void start() = 0;
    // Ends the stream; no chunk arrives afterwards. Safe to call twice.
    virtual void stop() = 0;

Q_SIGNALS:
    void chunk(const QByteArray &pcm);

protected:
    using QObject::QObject;
};
