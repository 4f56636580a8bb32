#include "runner/voice_engine/asr_helper_process.h"

#include "runner/voice_engine/asr_build_check.h"
#include "runner/voice_engine/asr_helper_wire.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <new>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// A real pack loads in seconds and a piece decodes in less; this only stops
// a helper that hangs from blocking the engine forever.
constexpr int kHelperTimeoutMs = 300000;

// Waits until `fd` is ready for `events`; false on a time-out or an error.
bool waitFor(int fd, short events)
{
    pollfd watched{fd, events, 0};
    for (;;) {
        const int ready = ::poll(&watched, 1, kHelperTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

// Spawns `argv[0]` with `child` as its standard input and output and nothing
// else of ours open; the error number when it cannot run.
int spawnWithSocket(char *const argv[], int child, pid_t *pid)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, child, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, child, STDOUT_FILENO);
    // Standard error stays the program's: the library explains a refusal
    // there. Every other descriptor the engine holds stays out.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // The helper starts with the signals as a new program has them,
    // whatever this thread blocks or ignores.
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int error = ::posix_spawn(pid, argv[0], &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

} // namespace

AsrHelperProcess::AsrHelperProcess(pid_t pid, int socket)
    : m_pid(pid)
    , m_socket(socket)
{
}

AsrHelperProcess::~AsrHelperProcess()
{
    end();
}

void AsrHelperProcess::end()
{
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
    if (m_pid <= 0)
        return;
    // The helper holds nothing worth a tidy exit, and a large model takes
    // a while to free.
    ::kill(m_pid, SIGKILL);
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

std::unique_ptr<AsrHelperProcess> AsrHelperProcess::launch(const QString &program, const QString &folder,
                                                           int32_t threads, QString *refusal)
{
    *refusal = QStringLiteral("无法运行模型检查程序: ") + program;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return nullptr;
    // The folder goes over as one argument of its own, never through a shell,
    // spelled as the engine spells the paths it builds in process.
    QByteArray path = QFile::encodeName(program);
    QByteArray set = folder.toUtf8();
    QByteArray count = QByteArray::number(threads);
    char *argv[] = {path.data(), set.data(), count.data(), nullptr};
    pid_t pid = -1;
    const int error = spawnWithSocket(argv, ends[1], &pid);
    ::close(ends[1]);
    if (error != 0) {
        ::close(ends[0]);
        return nullptr;
    }
    refusal->clear();
    return std::unique_ptr<AsrHelperProcess>(new AsrHelperProcess(pid, ends[0]));
}

bool AsrHelperProcess::waitUntilBuilt(QString *refusal)
{
    char ready = 0;
    if (read(&ready, 1) && ready == kAsrHelperReady)
        return true;
    end();
    *refusal = asrCreateFailedMessage();
    return false;
}

bool AsrHelperProcess::read(char *into, qsizetype size)
{
    return transfer(into, size, false);
}

bool AsrHelperProcess::write(const char *from, qsizetype size)
{
    // send() only reads the bytes.
    return transfer(const_cast<char *>(from), size, true);
}

bool AsrHelperProcess::transfer(char *bytes, qsizetype size, bool sending)
{
    while (size > 0) {
        if (m_socket < 0 || !waitFor(m_socket, sending ? POLLOUT : POLLIN)) {
            end();
            return false;
        }
        const ssize_t n = sending ? ::send(m_socket, bytes, size_t(size), MSG_DONTWAIT | MSG_NOSIGNAL)
                                  : ::recv(m_socket, bytes, size_t(size), MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0) {
            end();
            return false;
        }
        bytes += n;
        size -= n;
    }
    return true;
}

bool AsrHelperProcess::decode(const QByteArray &pcm, int32_t rate, const QByteArray &language,
                              std::optional<QByteArray> *text)
{
    const auto request = encodeAsrRequestHeader({rate, int32_t(language.size()), int32_t(pcm.size())});
    if (!write(request.data(), request.size()) || !write(language.constData(), language.size()) ||
        !write(pcm.constData(), pcm.size()))
        return false;
    char head[kAsrReplyHeaderSize];
    AsrReplyHeader reply;
    if (!read(head, sizeof head))
        return false;
    if (!decodeAsrReplyHeader(head, &reply)) {
        end();
        return false;
    }
    QByteArray bytes(reply.textBytes, Qt::Uninitialized);
    if (!read(bytes.data(), bytes.size()))
        return false;
    if (reply.status == AsrReplyStatus::OutOfMemory)
        throw std::bad_alloc();
    *text = reply.status == AsrReplyStatus::Text ? std::optional<QByteArray>(bytes) : std::nullopt;
    return true;
}
