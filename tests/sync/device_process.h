#pragma once

#include "app/sync/exchange/wire_json.h"

#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

// A sync device running in a child process (tests/helpers/
// sync_device_child.cpp) with its own library folder, driven by commands.
// Waiting for an answer runs the event loop, so things of the test's own
// process (a relay, a server) keep working meanwhile.
class DeviceProcess {
public:
    using Json = WireJson::Json;

    // A command's failure, with the device's error text.
    struct Failure : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // Starts the device on root (created when missing) and waits until it
    // serves. program is the device's executable (the engine-only child
    // unless told).
    explicit DeviceProcess(QString root, QStringList options = {},
                           QString program = QStringLiteral(TESSALINE_SYNC_DEVICE_CHILD));
    ~DeviceProcess();

    const QString &id() const { return m_id; }
    int port() const { return m_port; }
    const QString &root() const { return m_root; }
    qint64 processId() const { return m_process->processId(); }

    // Sends a command; its number for wait().
    int send(Json command);
    // The command's result; throws Failure with the device's error text.
    Json wait(int number);
    Json call(Json command) { return wait(send(std::move(command))); }
    // The error text of a command expected to fail (empty when it succeeded).
    QString failureOf(Json command);

    // How long a command may go without an answer before the device is
    // taken as hung (two minutes unless told).
    void setHungMs(int ms) { m_hungMs = ms; }

    // The process's resident memory now and its high-water mark since the
    // last resetPeakMemory() (or its start), in bytes, as the kernel tells.
    qint64 residentBytes() const;
    qint64 peakMemoryBytes() const;
    void resetPeakMemory();

    // Ends the process with SIGKILL, as a crash or power loss would.
    void kill();
    // Starts the process again on the same folder (after kill()).
    void restart();

    // Shorthands.
    Json syncWith(const DeviceProcess &other);
    Json rows(const char *kind) { return call(Json{{"cmd", "rows"}, {"kind", kind}}); }
    Json sql(const QString &statement, Json args = Json::array());
    QString meta(const char *key);

private:
    void start();
    void readLines();

    QString m_root;
    QStringList m_options;
    QString m_program;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_buffer;
    QHash<int, Json> m_replies;
    QString m_id;
    int m_port = 0;
    int m_next = 1;
    int m_hungMs = 120000;
};
