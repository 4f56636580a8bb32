/*
 * Samples a process by parsing text files under /proc, so a pid that has gone shows up as a file
 * that cannot be opened and yields an empty result. The waiting loop is built on the processor
 * time reading: it polls that running total and compares two samples one window apart.
 */
#include "bench/home/program_watch.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStringList>
#include <QThread>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace ProgramWatch {

namespace {

// A "Name:   value kB" line of /proc/<pid>/status, in MB.
std::optional<double> statusMb(qint64 pid, const QByteArray &name)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon keeps a name from matching a longer one that starts the same. A value of
        // "204800 kB" gives 200 MB.
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return std::nullopt;
}

} // namespace

std::optional<double> cpuMs(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The fields after the command name, which sits in parentheses.
    const QByteArray line = stat.readAll();
    // The command name may itself hold spaces and parentheses, so the split starts after the last
    // one. Index 0 is then the process state, the third field of the line, which puts utime (field
    // 14) at index 11.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    const double ticks = fields[11].toDouble() + fields[12].toDouble(); // utime, stime
    // At 100 ticks per second, 250 ticks make 2500 ms.
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

std::optional<double> residentMb(qint64 pid)
{
    return statusMb(pid, "VmRSS");
}

std::optional<double> peakResidentMb(qint64 pid)
{
    return statusMb(pid, "VmHWM");
}

bool resetPeak(qint64 pid)
{
    QFile clear(u"/proc/%1/clear_refs"_s.arg(pid));
    // "5" resets the peak resident set size to the resident set size now.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

void printResidentParts(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return;
    QStringList parts;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:") || line.startsWith("RssFile:") || line.startsWith("RssShmem:"))
            parts << QString::fromLatin1(line.simplified());
    }
    std::fprintf(stderr, "  pid %lld resident: %s\n", pid, qPrintable(parts.join(u", "_s)));
}

bool waitUntilQuiet(qint64 pid, int timeoutMs, const std::function<bool()> &ready)
{
    constexpr int stepMs = 100;
    const QDeadlineTimer deadline(timeoutMs);
    std::vector<double> samples; // one per step
    while (!deadline.hasExpired()) {
        const std::optional<double> used = cpuMs(pid);
        if (!used)
            return false;
        samples.push_back(*used);
        // 1000 / 100 gives 10 steps, so the test needs 11 samples and cannot pass before about a
        // second has gone by, whatever the timeout.
        const size_t window = quietWindowMs / stepMs;
        // ready() comes last and is called only once the process is quiet, so a costly check does
        // not run at each step.
        if (samples.size() > window && samples.back() - samples[samples.size() - 1 - window] <= quietCpuMs &&
            (!ready || ready()))
            return true;
        QThread::msleep(stepMs);
    }
    return false;
}

} // namespace ProgramWatch
