#pragma once

#include <QtGlobal>
#include <functional>
#include <optional>

// What a bench reads of a program it started, from /proc: its processor
// time, its resident memory and the peak of it, and when it has gone quiet.
namespace ProgramWatch {

// The processor time (user and system) the process has used so far.
std::optional<double> cpuMs(qint64 pid);
// The resident memory now (VmRSS).
std::optional<double> residentMb(qint64 pid);
// The highest resident memory since the start or since resetPeak (VmHWM).
std::optional<double> peakResidentMb(qint64 pid);
// Starts the peak over from the resident memory now; false when the kernel
// refused.
bool resetPeak(qint64 pid);
// The parts of the resident memory, to stderr: its own (anonymous) pages and
// the file pages it maps (the store's file, read through a memory map, counts
// there; the system can take those back).
void printResidentParts(qint64 pid);

// Quiet: at most this much processor time over the last window.
inline constexpr int quietWindowMs = 1000;
inline constexpr double quietCpuMs = 30;

// Waits until ready() holds (when given) and the process has been quiet for
// quietWindowMs; false when that takes longer than timeoutMs or the process
// ended.
bool waitUntilQuiet(qint64 pid, int timeoutMs, const std::function<bool()> &ready = {});

} // namespace ProgramWatch
