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
// Goal: the first full export at most 3x the copy (medians).
//
//     bench_mirror [notes] [rounds]

#include "app/data/markdown_mirror.h"
#include "app/data/notes_db.h"
#include "bench/bench_summary.h"
#include "bench/home/bench_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int defaultNotes = 10000;
constexpr int defaultRounds = 7;
constexpr int labelWidth = 28;

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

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
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : defaultNotes;
    const int rounds = argc > 2 ? std::max(kMinimumRounds, QString::fromLocal8Bit(argv[2]).toInt()) : defaultRounds;

    QTemporaryDir work;
    const QString dataDir = work.filePath(u"data"_s);
    const QString mirrorRoot = work.filePath(u"home/Tessaline"_s);
    const QString copyRoot = work.filePath(u"copy"_s);
    QDir().mkpath(dataDir);
    QDir().mkpath(work.filePath(u"home"_s));
    QCoro::waitFor(writeBenchLibrary(dataDir, count));

    // The tree the copies copy, and a check that it is complete.
    const MirrorStats seed = mirrorInto(mirrorRoot);
    if (!seed.failure.isEmpty()) {
        std::fprintf(stderr, "mirror failed: %s\n", qPrintable(seed.failure));
        return 1;
    }
    std::printf("%d notes; the mirror holds %d files; %d rounds\n", count, filesUnder(mirrorRoot), rounds);

    std::vector<double> mirrorMs;
    std::vector<double> copyMs;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool mirrorTurn = (round + turn) % 2 == 0;
            const QString target = mirrorTurn ? mirrorRoot : copyRoot;
            QDir(target).removeRecursively();
            QElapsedTimer timer;
            timer.start();
            if (mirrorTurn) {
                const MirrorStats stats = mirrorInto(mirrorRoot);
                mirrorMs.push_back(elapsedMs(timer));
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
    const bool met = printVerdict("first export", *mirror, *copy, 3.0);

    std::printf("\nrun with nothing changed:\n");
    printRow("MarkdownMirror::syncAll", summarise(unchangedMs), labelWidth);
    std::printf("  files written over %d runs: %d (goal: 0): %s\n", rounds, unchangedWritten,
                unchangedWritten == 0 ? "met" : "NOT met");
    return met && unchangedWritten == 0 ? 0 : 2;
}
