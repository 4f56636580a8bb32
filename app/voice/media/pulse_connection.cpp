/*
 * Opens and closes a PulseAudio context whose events run on a mainloop thread. acquire() reuses a
 * ready connection or builds one through _connect(), which sleeps in wait() until a callback on
 * that thread calls signal(), then looks at the state again. The mainloop's lock guards the
 * context on both sides.
 */
#include "app/voice/media/pulse_connection.h"

#include "app/common/log_categories.h"

#include <pulse/pulseaudio.h>

namespace {

// A server that has not let the client in by then is taken as absent.
constexpr pa_usec_t connectLimitUsec = 3 * PA_USEC_PER_SEC;

struct ConnectWait {
    PulseConnection *connection;
    bool timedOut = false;
};

} // namespace

std::shared_ptr<PulseConnection> PulseConnection::acquire()
{
    // Weak, so that this cache does not keep a connection open once its last holder is gone.
    static std::weak_ptr<PulseConnection> current;
    if (std::shared_ptr<PulseConnection> live = current.lock(); live && live->isReady())
        return live;
    std::shared_ptr<PulseConnection> connection(new PulseConnection());
    if (!connection->_connect())
        return nullptr;
    current = connection;
    return connection;
}

bool PulseConnection::_connect()
{
    m_mainloop = pa_threaded_mainloop_new();
    if (!m_mainloop || pa_threaded_mainloop_start(m_mainloop) < 0)
        return false;
    const PulseLock locked(*this);
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_mainloop);
    m_context = pa_context_new(api, "Tessaline");
    if (!m_context)
        return false;
    pa_context_set_state_callback(
        m_context, [](pa_context *, void *self) { static_cast<PulseConnection *>(self)->signal(); }, this);
    // NOAUTOSPAWN keeps the client library from launching a server where none runs.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        qCInfo(lcVoice) << "no sound server:" << pa_strerror(pa_context_errno(m_context));
        return false;
    }
    // Lives in this stack frame, so the timer that points to it has to be freed before returning.
    ConnectWait waiting{this};
    timeval deadline;
    pa_timeval_add(pa_gettimeofday(&deadline), connectLimitUsec);
    pa_time_event *limit = api->time_new(
        api, &deadline,
        [](pa_mainloop_api *, pa_time_event *, const timeval *, void *data) {
            auto *wait = static_cast<ConnectWait *>(data);
            wait->timedOut = true;
            wait->connection->signal();
        },
        &waiting);
    pa_context_state_t state = pa_context_get_state(m_context);
    // A wakeup only means that something changed, so the state and the time limit are both tested
    // again. The lock is held from the test until wait() releases it, so no signal is lost in
    // between.
    while (state != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state) && !waiting.timedOut) {
        wait();
        state = pa_context_get_state(m_context);
    }
    api->time_free(limit);
    if (state != PA_CONTEXT_READY)
        qCInfo(lcVoice) << "the sound server did not let us in:"
                        << (waiting.timedOut ? "no answer" : pa_strerror(pa_context_errno(m_context)));
    return state == PA_CONTEXT_READY;
}

PulseConnection::~PulseConnection()
{
    if (!m_mainloop)
        return;
    lock();
    if (m_context) {
        // Disconnecting changes the state, which would call back into an object being destroyed.
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    // Stopping waits for the server thread to finish, and that thread may need this lock to do so.
    unlock();
    pa_threaded_mainloop_stop(m_mainloop);
    pa_threaded_mainloop_free(m_mainloop);
}

bool PulseConnection::isReady() const
{
    pa_threaded_mainloop_lock(m_mainloop);
    const bool ready = pa_context_get_state(m_context) == PA_CONTEXT_READY;
    pa_threaded_mainloop_unlock(m_mainloop);
    return ready;
}

void PulseConnection::lock()
{
    pa_threaded_mainloop_lock(m_mainloop);
}

void PulseConnection::unlock()
{
    pa_threaded_mainloop_unlock(m_mainloop);
}

void PulseConnection::signal()
{
    pa_threaded_mainloop_signal(m_mainloop, 0);
}

void PulseConnection::wait()
{
    pa_threaded_mainloop_wait(m_mainloop);
}
