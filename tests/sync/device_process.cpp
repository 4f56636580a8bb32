/*
 * Runs the child device and speaks to it in JSON lines, commands on its standard input and answers
 * on its standard output. send() numbers a command, readLines() files each answer under its
 * number, and wait() runs an event loop until that number is there, so several commands can be
 * open at once and be awaited in any order. The id and port are valid once start() has read the
 * ready line.
 */
#include "tests/sync/device_process.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>

using namespace Qt::StringLiterals;

DeviceProcess::DeviceProcess(QString root, QStringList options, QString program)
    : m_root(std::move(root))
    , m_options(std::move(options))
    , m_program(std::move(program))
{
    start();
}

DeviceProcess::~DeviceProcess()
{
    // Closes the device's input and gives it ten seconds to end by itself before it is killed.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(10000))
            kill();
    }
}

void DeviceProcess::start()
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, m_process.get(), [this] { readLines(); });
    // Nothing of an earlier run may remain: half a line would spoil the first new one, and an old
    // ready message would answer wait(0) with the old port.
    m_buffer.clear();
    m_replies.clear();
    m_process->start(m_program, QStringList{m_root} + m_options);
    const Json ready = wait(0);
    m_id = WireJson::text(ready, "device");
    m_port = ready["port"].get<int>();
}

void DeviceProcess::readLines()
{
    m_buffer += m_process->readAllStandardOutput();
    // One read can bring two and a half lines: two are handled and the half stays in the buffer
    // until its newline comes.
    for (qsizetype end = m_buffer.indexOf('\n'); end >= 0; end = m_buffer.indexOf('\n')) {
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        Json message = Json::parse(line.cbegin(), line.cend(), nullptr, false);
        if (!message.is_object())
            continue;
        // The ready line is reply number 0.
        m_replies.insert(message.contains("event") ? 0 : message.value("id", -1), std::move(message));
    }
}

int DeviceProcess::send(Json command)
{
    // Numbers start at 1, since 0 stands for the ready line, and go on counting across restarts.
    const int number = m_next++;
    command["id"] = number;
    m_process->write(WireJson::dump(command) + '\n');
    return number;
}

DeviceProcess::Json DeviceProcess::wait(int number)
{
    while (!m_replies.contains(number)) {
        if (m_process->state() == QProcess::NotRunning)
            throw Failure("the device process is not running");
        QEventLoop loop;
        QTimer hung;
        hung.setSingleShot(true);
        QObject::connect(&hung, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
        QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
        QObject::connect(m_process.get(), &QProcess::finished, &loop, &QEventLoop::quit);
        // The timer is new in each round, so the limit is on silence: any output from the device
        // starts it again.
        hung.start(m_hungMs);
        readLines();
        if (m_replies.contains(number))
            break;
        if (loop.exec() == 1)
            throw Failure("the device process did not answer");
    }
    Json reply = m_replies.take(number);
    if (reply.contains("error"))
        throw Failure(reply["error"].get<std::string>());
    return number == 0 ? reply : reply["result"];
}

QString DeviceProcess::failureOf(Json command)
{
    try {
        // A hung or ended device also throws Failure, so that text is returned here just like an
        // error of the command.
        call(std::move(command));
    } catch (const Failure &failure) {
        return QString::fromUtf8(failure.what());
    }
    return {};
}

void DeviceProcess::kill()
{
    m_process->kill();
    // Waits up to ten seconds for the exit, so that a restart does not run beside the old process
    // on the same folder.
    m_process->waitForFinished(10000);
}

void DeviceProcess::restart()
{
    // The id and port are read again from the new ready line, so callers must ask for port()
    // afresh.
    start();
}

DeviceProcess::Json DeviceProcess::syncWith(const DeviceProcess &other)
{
    return call(Json{{"cmd", "syncWith"},
                     {"peer", other.id().toStdString()},
                     {"host", "127.0.0.1"},
                     {"port", other.port()}});
}

DeviceProcess::Json DeviceProcess::sql(const QString &statement, Json args)
{
    return call(Json{{"cmd", "sql"}, {"sql", statement.toStdString()}, {"args", std::move(args)}});
}

QString DeviceProcess::meta(const char *key)
{
    const Json value = call(Json{{"cmd", "meta"}, {"key", key}});
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

namespace {

// A "Name:  <n> kB" line of the process's status, in bytes.
qint64 _statusBytes(qint64 pid, QByteArrayView name)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        throw DeviceProcess::Failure("cannot read the process's status");
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon keeps a longer name with the same beginning from matching. "VmRSS:   2048 kB"
        // gives 2048 * 1024 = 2097152 bytes.
        if (line.startsWith(name) && line.size() > name.size() && line[name.size()] == ':')
            return line.mid(name.size() + 1).trimmed().split(' ').first().toLongLong() * 1024;
    }
    throw DeviceProcess::Failure("no such line in the process's status");
}

} // namespace

qint64 DeviceProcess::residentBytes() const
{
    return _statusBytes(processId(), "VmRSS");
}

qint64 DeviceProcess::peakMemoryBytes() const
{
    return _statusBytes(processId(), "VmHWM");
}

void DeviceProcess::resetPeakMemory()
{
    // "5" resets the high-water mark to the resident size now.
    QFile clear(u"/proc/%1/clear_refs"_s.arg(processId()));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        throw Failure("cannot reset the process's peak memory");
}
