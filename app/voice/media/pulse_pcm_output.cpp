#include "app/voice/media/pulse_pcm_output.h"

#include "app/voice/media/pcm_wav.h"
#include "app/voice/media/pulse_connection.h"

#include <pulse/pulseaudio.h>

namespace {

// How far ahead of the sound the server is fed. Generous, so a busy machine
// that leaves the feeding thread waiting does not starve the output; a stop
// drops it all the same.
constexpr pa_usec_t aheadUsec = 400 * PA_USEC_PER_MSEC;

} // namespace

PulsePcmOutput::PulsePcmOutput(std::shared_ptr<PulseConnection> connection, QByteArray samples)
    : m_connection(std::move(connection))
    , m_samples(std::move(samples))
{
}

std::unique_ptr<PulsePcmOutput> PulsePcmOutput::start(std::shared_ptr<PulseConnection> connection, const PcmWav &wav,
                                                      QString *why)
{
    std::unique_ptr<PulsePcmOutput> output(new PulsePcmOutput(std::move(connection), wav.samples));
    if (!output->_connect(wav.sampleRate, wav.channels, why))
        return nullptr;
    return output;
}

bool PulsePcmOutput::_connect(int sampleRate, int channels, QString *why)
{
    const PulseLock locked(*m_connection);
    m_spec = {PA_SAMPLE_S16LE, quint32(sampleRate), quint8(channels)};
    auto refuse = [&] {
        *why = QString::fromUtf8(pa_strerror(pa_context_errno(m_connection->context())));
        return false;
    };
    if (!pa_sample_spec_valid(&m_spec))
        return refuse();
    m_stream = pa_stream_new(m_connection->context(), "Tessaline", &m_spec, nullptr);
    if (!m_stream)
        return refuse();
    pa_stream_set_state_callback(
        m_stream, [](pa_stream *, void *self) { static_cast<PulsePcmOutput *>(self)->m_connection->signal(); }, this);
    pa_stream_set_write_callback(
        m_stream, [](pa_stream *, size_t bytes, void *self) { static_cast<PulsePcmOutput *>(self)->_feed(bytes); },
        this);
    pa_buffer_attr buffer;
    buffer.maxlength = quint32(-1);
    buffer.tlength = quint32(pa_usec_to_bytes(aheadUsec, &m_spec));
    buffer.prebuf = quint32(-1);
    buffer.minreq = quint32(-1);
    buffer.fragsize = quint32(-1);
    if (pa_stream_connect_playback(m_stream, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0)
        return refuse();
    pa_stream_state_t state = pa_stream_get_state(m_stream);
    while (state == PA_STREAM_CREATING || state == PA_STREAM_UNCONNECTED) {
        m_connection->wait();
        state = pa_stream_get_state(m_stream);
    }
    return state == PA_STREAM_READY || refuse();
}

PulsePcmOutput::~PulsePcmOutput()
{
    const PulseLock locked(*m_connection);
    if (m_timingRequest) {
        pa_operation_cancel(m_timingRequest);
        pa_operation_unref(m_timingRequest);
    }
    if (m_stream) {
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
    }
}

void PulsePcmOutput::_feed(size_t bytes)
{
    const qsizetype count = std::min<qsizetype>(qsizetype(bytes), m_samples.size() - m_handedOver);
    if (count <= 0)
        return;
    const char *from = m_samples.constData() + m_handedOver;
    if (pa_stream_write(m_stream, from, size_t(count), nullptr, 0, PA_SEEK_RELATIVE) < 0)
        return; // the stream has failed; poll() says so
    m_handedOver += count;
    // A file shorter than the server's start threshold would otherwise
    // wait for samples that never come.
    if (m_handedOver == m_samples.size()) {
        if (pa_operation *trigger = pa_stream_trigger(m_stream, nullptr, nullptr))
            pa_operation_unref(trigger);
    }
}

PulsePcmOutput::Progress PulsePcmOutput::poll()
{
    const PulseLock locked(*m_connection);
    Progress progress;
    progress.lengthUsec = qint64(pa_bytes_to_usec(quint64(m_samples.size()), &m_spec));
    progress.allHandedOver = m_handedOver == m_samples.size();
    if (pa_stream_get_state(m_stream) != PA_STREAM_READY) {
        progress.failure = QString::fromUtf8(pa_strerror(pa_context_errno(m_connection->context())));
        progress.playedUsec = m_played;
        return progress;
    }
    if (m_timingRequest && pa_operation_get_state(m_timingRequest) != PA_OPERATION_RUNNING) {
        pa_operation_unref(m_timingRequest);
        m_timingRequest = nullptr;
    }
    if (!m_timingRequest)
        m_timingRequest = pa_stream_update_timing_info(m_stream, nullptr, nullptr);
    m_played = std::clamp(_playedUsec(), m_played, progress.lengthUsec);
    progress.playedUsec = m_played;
    return progress;
}

// What the sink has taken of the stream, less what it still holds unplayed.
// Once the stream has run dry (its end, or a feeding that fell behind), the
// sink has been playing something else for since_underrun: that much less
// of the stream is still waiting in it.
qint64 PulsePcmOutput::_playedUsec() const
{
    const pa_timing_info *timing = pa_stream_get_timing_info(m_stream);
    if (!timing || timing->read_index_corrupt || timing->read_index <= 0)
        return 0;
    const auto taken = qint64(pa_bytes_to_usec(quint64(timing->read_index), &m_spec));
    qint64 unplayed = qint64(timing->sink_usec);
    if (!timing->playing && timing->since_underrun > 0)
        unplayed -= qint64(pa_bytes_to_usec(quint64(timing->since_underrun), &m_spec));
    return taken - std::max<qint64>(0, unplayed);
}
