#pragma once

#include <QtGlobal>
#include <memory>

struct pa_context;
struct pa_threaded_mainloop;

// One client of the sound server: a PulseAudio context served by a thread
// of its own. Outputs share it and each holds it while it lives, so it is
// released, on the thread that drops the last holder, only after every
// stream on it is gone: streams first, then the context, then its thread.
// Everything but the server thread's own callbacks calls it on the UI
// thread, under lock().
class PulseConnection {
public:
    // The live connection, or a new one; nullptr when no sound server
    // answers within a few seconds.
    static std::shared_ptr<PulseConnection> acquire();

    ~PulseConnection();
    Q_DISABLE_COPY_MOVE(PulseConnection)

    pa_context *context() const { return m_context; }
    pa_threaded_mainloop *mainloop() const { return m_mainloop; }
    // Whether the server still answers on it.
    bool isReady() const;

    void lock();
    void unlock();
    // Wakes whoever waits in wait(); for the server thread's callbacks.
    void signal();
    // Releases the lock until signal(); under lock() only.
    void wait();

private:
    PulseConnection() = default;
    bool _connect();

    pa_threaded_mainloop *m_mainloop = nullptr;
    pa_context *m_context = nullptr;
};

// Holds a connection's lock for a scope.
class PulseLock {
public:
    explicit PulseLock(PulseConnection &connection)
        : m_connection(connection)
    {
        m_connection.lock();
    }
    ~PulseLock() { m_connection.unlock(); }
    Q_DISABLE_COPY_MOVE(PulseLock)

private:
    PulseConnection &m_connection;
};
