#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

#include <pulse/sample.h>

class PulseConnection;
struct PcmWav;
struct pa_operation;
struct pa_stream;

// Plays the samples of one WAV file as a stream of the sound server, and
// tells how much of them has really been played out: the position is the
// server's (what its sink has played), never what was handed to it, so an
// output that is suspended or stuck does not move, and the end is reached
// only once the last sample has sounded. Destroying it ends the stream
// and drops whatever of it has not been played. UI thread only.
class PulsePcmOutput {
public:
    struct Progress {
        qint64 playedUsec = 0; // never goes back
        qint64 lengthUsec = 0;
        bool allHandedOver = false;
        // Set when the server ended the stream (it went away, the device
        // failed).
        std::optional<QString> failure{};

        bool isOver() const { return allHandedOver && playedUsec >= lengthUsec; }
    };

    // Starts playing wav; nullptr, with why set, when the server refuses
    // the stream.
    static std::unique_ptr<PulsePcmOutput> start(std::shared_ptr<PulseConnection> connection, const PcmWav &wav,
                                                 QString *why);
    ~PulsePcmOutput();
    Q_DISABLE_COPY_MOVE(PulsePcmOutput)

    // Where the stream is, by the latest timing the server sent; asks it
    // for fresh timing for the next call.
    Progress poll();

private:
    PulsePcmOutput(std::shared_ptr<PulseConnection> connection, QByteArray samples);
    bool _connect(int sampleRate, int channels, QString *why);
    // Server thread: hands over up to bytes more samples.
    void _feed(size_t bytes);
    qint64 _playedUsec() const;

    std::shared_ptr<PulseConnection> m_connection;
    const QByteArray m_samples;
    pa_sample_spec m_spec{};
    pa_stream *m_stream = nullptr;
    // How many bytes the server has been given; written on the server
    // thread, both under the connection's lock.
    qsizetype m_handedOver = 0;
    pa_operation *m_timingRequest = nullptr;
    qint64 m_played = 0;
};
