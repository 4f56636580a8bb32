#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <sys/types.h>

// A check helper (asr_build_check.h) that built the recognizer and stays to
// serve it (asr_helper_wire.h): the set is read and built once, in a process
// whose death the engine survives. Used from the engine's worker thread only.
//
// The helper is started with posix_spawn, which does not copy the engine's
// (possibly large) address space as a fork would, and talks over one local
// socket that is its standard input and output: writes to a helper that died
// fail with an error instead of raising SIGPIPE in the program.
class AsrHelperProcess {
public:
    ~AsrHelperProcess();
    AsrHelperProcess(const AsrHelperProcess &) = delete;
    AsrHelperProcess &operator=(const AsrHelperProcess &) = delete;

    // Starts the helper at `program` on the folder. Null when it cannot
    // run, with the failure message for the "loadAsr" reply in `refusal`.
    static std::unique_ptr<AsrHelperProcess> launch(const QString &program, const QString &folder, int32_t threads,
                                                    QString *refusal);
    // Waits until the helper has built the recognizer; false when it did
    // not, and is gone, with the failure message in `refusal`.
    bool waitUntilBuilt(QString *refusal);

    // One piece through the helper's recognizer, as decodePcmPiece answers
    // it in this process (no text inside when the library gave no stream;
    // std::bad_alloc when the helper ran out of memory on it). False when
    // the helper died or stopped answering, and is gone.
    bool decode(const QByteArray &pcm, int32_t rate, const QByteArray &language, std::optional<QByteArray> *text);

private:
    AsrHelperProcess(pid_t pid, int socket);
    // Exactly `size` bytes from the helper, or false (and the helper ended).
    bool read(char *into, qsizetype size);
    bool write(const char *from, qsizetype size);
    // Moves the bytes to or from the helper, waiting while it is busy.
    bool transfer(char *bytes, qsizetype size, bool sending);
    void end();

    pid_t m_pid = -1;
    int m_socket = -1;
};
