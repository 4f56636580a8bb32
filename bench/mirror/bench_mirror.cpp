// The Markdown mirror's first full export of a generated library against
// `cp -r` of the tree that export wrote, in the same run.
//
// Mirror side: MarkdownMirror::syncAll into an empty folder: the Spaces,
// memory scenes and cards and the names of every live note read through the
// store, then the notes read a slice at a time, each slice rendered and
// written atomically (a hidden file renamed into place) on a background
// thread while the next is read. Anchor side: `cp -r` of the finished tree
// (the same files and bytes) into an empty folder, the child process's start
// included. Both write into the page cache of the same file system; neither
// flushes to disk. The sides run interleaved, taking turns at going first,
// and the folder each writes is removed before its turn, untimed.
//
// Then a run with nothing changed: every file is read back and compared, and
// none may be written (the count of files written is printed).
//
// Goal: the first full export at most 3x the copy (medians), in wall time
// and in CPU time (user and system: the mirror's every thread, the copy's
// child process).
//
//     bench_mirror [--notes N] [--rounds R]   (or: bench_mirror [notes] [rounds])

#include "app/data/mirror/markdown_mirror.h"
#include "app/data/store/notes_db.h"
#include "bench/bench_summary.h"
#include "bench/home/bench_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int defaultNotes = 10000;
constexpr int defaultRounds = 7;
constexpr int labelWidth = 32;

int filesUnder(const QString &dir)
{
    int count = 0;
    for (const QFileInfo &entry : QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry.isDir())
            count += filesUnder(entry.filePath());
        else
            ++count;
    }
    return count;
}

MirrorStats mirrorInto(const QString &root)
{
    const MarkdownMirror mirror(root + u"/notes"_s);
    return QCoro::waitFor(mirror.syncAll(NotesDb::instance()));
}

// CPU milliseconds (user and system) this process, or its waited-for
// children, have used so far.
double cpuMs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The value after `name` in the arguments, else the positional one at
// `position`, else the default.
int argument(const QStringList &arguments, const QString &name, int position, int fallback)
{
    const qsizetype named = arguments.indexOf(name);
    if (named > 0 && named + 1 < arguments.size())
        return arguments[named + 1].toInt();
    QStringList positional;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i].startsWith(u"--"_s))
            ++i;
        else
            positional.append(arguments[i]);
    }
    return positional.size() > position ? positional[position].toInt() : fallback;
}

bool copyTree(const QString &from, const QString &to)
{
    QProcess cp;
    cp.start(u"cp"_s, {u"-r"_s, from, to});
    return cp.waitForFinished(-1) && cp.exitStatus() == QProcess::NormalExit && cp.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int count = argument(arguments, u"--notes"_s, 0, defaultNotes);
    const int rounds = std::max(kMinimumRounds, argument(arguments, u"--rounds"_s, 1, defaultRounds));

    QTemporaryDir work;
    const QString dataDir = work.filePath(u"data"_s);
    const QString mirrorRoot = work.filePath(u"home/Tessaline"_s);
    const QString copyRoot = work.filePath(u"copy"_s);
    QDir().mkpath(dataDir);
    QDir().mkpath(work.filePath(u"home"_s));
    QElapsedTimer writing;
    writing.start();
    QCoro::waitFor(writeBenchLibrary(dataDir, count));
    const double writtenMs = elapsedMs(writing);

    // The tree the copies copy, and a check that it is complete.
    const MirrorStats seed = mirrorInto(mirrorRoot);
    if (!seed.failure.isEmpty()) {
        std::fprintf(stderr, "mirror failed: %s\n", qPrintable(seed.failure));
        return 1;
    }
    std::printf("%d notes (library written in %.1f s); the mirror holds %d files; %d rounds\n", count, writtenMs / 1e3,
                filesUnder(mirrorRoot), rounds);

    std::vector<double> mirrorMs, mirrorCpuMs;
    std::vector<double> copyMs, copyCpuMs;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool mirrorTurn = (round + turn) % 2 == 0;
            const QString target = mirrorTurn ? mirrorRoot : copyRoot;
            QDir(target).removeRecursively();
            const double cpuBefore = cpuMs(mirrorTurn ? RUSAGE_SELF : RUSAGE_CHILDREN);
            QElapsedTimer timer;
            timer.start();
            if (mirrorTurn) {
                const MirrorStats stats = mirrorInto(mirrorRoot);
                mirrorMs.push_back(elapsedMs(timer));
                mirrorCpuMs.push_back(cpuMs(RUSAGE_SELF) - cpuBefore);
                if (!stats.failure.isEmpty() || stats.written != seed.written) {
                    std::fprintf(stderr, "mirror round %d wrote %d files (%s)\n", round, stats.written,
                                 qPrintable(stats.failure));
                    return 1;
                }
            } else {
                if (!copyTree(mirrorRoot, copyRoot)) {
                    std::fprintf(stderr, "cp -r failed\n");
                    return 1;
                }
                copyMs.push_back(elapsedMs(timer));
                copyCpuMs.push_back(cpuMs(RUSAGE_CHILDREN) - cpuBefore);
            }
        }
    }

    std::vector<double> unchangedMs;
    int unchangedWritten = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const MirrorStats stats = mirrorInto(mirrorRoot);
        unchangedMs.push_back(elapsedMs(timer));
        unchangedWritten += stats.written;
    }

    std::printf("\nfirst full export of the library (%d files written each round):\n", seed.written);
    const auto mirror = summarise(mirrorMs);
    const auto copy = summarise(copyMs);
    printRow("MarkdownMirror::syncAll", mirror, labelWidth);
    printRow("cp -r of the same tree", copy, labelWidth);
    const bool wallMet = printVerdict("first export, wall time", *mirror, *copy, 3.0);
    const auto mirrorCpu = summarise(mirrorCpuMs);
    const auto copyCpu = summarise(copyCpuMs);
    printRow("MarkdownMirror::syncAll, CPU", mirrorCpu, labelWidth);
    printRow("cp -r of the same tree, CPU", copyCpu, labelWidth);
    const bool met = printVerdict("first export, CPU time", *mirrorCpu, *copyCpu, 3.0) && wallMet;

    std::printf("\nrun with nothing changed:\n");
    printRow("MarkdownMirror::syncAll", summarise(unchangedMs), labelWidth);
    std::printf("  files written over %d runs: %d (goal: 0): %s\n", rounds, unchangedWritten,
                unchangedWritten == 0 ? "met" : "NOT met");
    return met && unchangedWritten == 0 ? 0 : 2;
}
