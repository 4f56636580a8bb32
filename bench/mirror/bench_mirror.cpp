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
// Then one edit, in a library of 100 notes and in one of 100,000 (each in a
// fresh process of this program, --one-edit N): after the full check that
// start-up runs, each round saves one more sentence into a document of a
// Space through the store, untimed, and times the mirror's run that follows
// it (MarkdownMirror::syncChanged), in wall time and in CPU time (every
// thread of the process: the mirror's and the database worker's). The
// search index is complete and the store idle before each round.
//
// Goals: the first full export at most 3x the copy (medians), in wall time
// and in CPU time (user and system: the mirror's every thread, the copy's
// child process); one edit at 100,000 notes at most 2x one edit at 100
// notes (medians), in wall time and in CPU time.
//
//     bench_mirror [--notes N] [--rounds R] [--edit-notes N]
//     (or: bench_mirror [notes] [rounds])

#include "app/data/mirror/markdown_mirror.h"
#include "app/data/store/notes_db.h"
#include "bench/bench_summary.h"
#include "bench/home/bench_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int defaultNotes = 10000;
constexpr int defaultRounds = 7;
// The two libraries one edit is timed in.
constexpr int smallEditNotes = 100;
constexpr int defaultEditNotes = 100000;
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
    MarkdownMirror mirror(root + u"/notes"_s);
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

// Runs the event loop for ms.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The child's side of the edit figures: a library of count notes, the full
// check, then rounds of one edit each. Prints "edit <wall ms> <cpu ms>" per
// round.
int oneEditChild(int count, int rounds)
{
    QTemporaryDir work;
    const QString dataDir = work.filePath(u"data"_s);
    QDir().mkpath(dataDir);
    QDir().mkpath(work.filePath(u"home"_s));
    QCoro::waitFor(writeBenchLibrary(dataDir, count));
    NotesDb &db = NotesDb::instance();
    for (int waited = 0; !db.isSearchIndexed() && waited < 600000; waited += 50)
        settle(50);

    MarkdownMirror mirror(work.filePath(u"home/Tessaline/notes"_s));
    const MirrorStats check = QCoro::waitFor(mirror.syncAll(db));
    if (!check.failure.isEmpty()) {
        std::fprintf(stderr, "full check failed: %s\n", qPrintable(check.failure));
        return 1;
    }
    QList<Note> found;
    for (const Project &space : QCoro::waitFor(db.listProjects(true))) {
        NoteListOptions inSpace;
        inSpace.projectUuid = space.uuid;
        inSpace.limit = 1;
        found = QCoro::waitFor(db.list(inSpace));
        if (!found.isEmpty())
            break;
    }
    if (found.isEmpty()) {
        std::fprintf(stderr, "no document in a Space\n");
        return 1;
    }
    QString markdown = found.first().content;
    for (int round = 0; round < rounds; ++round) {
        markdown += u"\n\nOne more sentence, round %1."_s.arg(round);
        QCoro::waitFor(db.saveMarkdown(found.first().id, markdown));
        QCoro::waitFor(db.run([](SqliteConnection &) {}, DatabaseWorker::Lane::Background));
        const double cpuBefore = cpuMs(RUSAGE_SELF);
        QElapsedTimer timer;
        timer.start();
        const MirrorStats stats = QCoro::waitFor(mirror.syncChanged(db));
        const double wall = elapsedMs(timer);
        const double cpu = cpuMs(RUSAGE_SELF) - cpuBefore;
        if (!stats.failure.isEmpty() || stats.full || stats.written != 1 || stats.readBack != 0) {
            std::fprintf(stderr, "edit round %d: full %d, wrote %d, read back %d (%s)\n", round, int(stats.full),
                         stats.written, stats.readBack, qPrintable(stats.failure));
            return 1;
        }
        std::printf("edit %.3f %.3f\n", wall, cpu);
    }
    return 0;
}

struct EditFigures {
    std::vector<double> wallMs;
    std::vector<double> cpuMs;
};

// Runs oneEditChild in a fresh process of this program.
std::optional<EditFigures> oneEdit(int count, int rounds)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {u"--one-edit"_s, QString::number(count), u"--rounds"_s, QString::number(rounds)});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return std::nullopt;
    EditFigures figures;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 3 && fields[0] == "edit") {
            figures.wallMs.push_back(fields[1].toDouble());
            figures.cpuMs.push_back(fields[2].toDouble());
        }
    }
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int rounds = std::max(kMinimumRounds, argument(arguments, u"--rounds"_s, 1, defaultRounds));
    if (const qsizetype child = arguments.indexOf(u"--one-edit"_s); child > 0 && child + 1 < arguments.size())
        return oneEditChild(arguments[child + 1].toInt(), rounds);
    const int count = argument(arguments, u"--notes"_s, 0, defaultNotes);
    const int editNotes = argument(arguments, u"--edit-notes"_s, 99, defaultEditNotes);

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

    std::printf("\none edit (the run after it, MarkdownMirror::syncChanged), each size in a fresh process:\n");
    // An edit's run takes milliseconds: more rounds, so that the medians
    // hold against a busy machine.
    const int editRounds = std::max(3 * rounds, 21);
    const std::optional<EditFigures> small = oneEdit(smallEditNotes, editRounds);
    const std::optional<EditFigures> large = oneEdit(editNotes, editRounds);
    if (!small || !large || small->wallMs.empty() || large->wallMs.empty()) {
        std::fprintf(stderr, "the one-edit runs failed\n");
        return 1;
    }
    const std::string smallLabel = std::to_string(smallEditNotes) + " notes";
    const std::string largeLabel = std::to_string(editNotes) + " notes";
    const std::string smallCpuLabel = smallLabel + ", CPU";
    const std::string largeCpuLabel = largeLabel + ", CPU";
    printRow(largeLabel.c_str(), summarise(large->wallMs), labelWidth);
    printRow(smallLabel.c_str(), summarise(small->wallMs), labelWidth);
    const bool editWallMet = printVerdict("one edit, wall time", *summarise(large->wallMs), *summarise(small->wallMs), 2.0);
    printRow(largeCpuLabel.c_str(), summarise(large->cpuMs), labelWidth);
    printRow(smallCpuLabel.c_str(), summarise(small->cpuMs), labelWidth);
    const bool editCpuMet = printVerdict("one edit, CPU time", *summarise(large->cpuMs), *summarise(small->cpuMs), 2.0);
    return met && unchangedWritten == 0 && editWallMet && editCpuMet ? 0 : 2;
}
