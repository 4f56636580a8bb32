// Notes written through the store one at a time, as an import and the note
// list's "new note" write them: 10,000 notes into a new library, then
// 100,000 into another, then 10,000 into a third, with the same generated
// notes (memos and documents, each with a tag). Each note is one
// NotesDb::insert or NotesDb::createDoc, awaited before the next; the time
// per note is printed for the first and the last tenth of each library, so
// growth shows where it happens, with the machine's load average after each.
//
// The store puts new notes into its search index a slice at a time while
// they are written (the last notes, fewer than a slice, wait for the next
// slice or the next start); the writes' times include that work.
//
// Every write ends in a flushed commit, so the time of a note is mostly the
// disk's, and on a shared machine that drifts with what else writes to it
// over the minutes the large library takes. The 10,000-note anchor is
// therefore written both before and after the large library, and the large
// one is compared with the mean of the two; both anchors are printed, and
// far apart they say the load moved during the run.
//
// Goal: 100,000 notes written in at most 11x the time of 10,000.
//
//     bench_store_writes [small, default 10000] [large, default 100000]

#include "app/data/store/notes_db.h"
#include "bench/bench_notes.h"
#include "bench/bench_summary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int defaultSmall = 10000;
constexpr int defaultLarge = 100000;
constexpr double goalRatio = 11;
constexpr int tenths = 10;

struct Written {
    double writeMs = 0;
    double firstTenthMsPerNote = 0;
    double lastTenthMsPerNote = 0;
};

QCoro::Task<> write(const BenchNote &sample)
{
    NotesDb &db = NotesDb::instance();
    if (sample.memo) {
        const std::optional<NoteDoc> doc = sample.doc;
        co_await db.insert(sample.text, doc);
    } else {
        co_await db.createDoc(sample.markdown);
    }
}

Written writeLibrary(int count)
{
    QTemporaryDir dir;
    NotesDb::resetInstanceForTesting();
    QCoro::waitFor(NotesDb::instance().open(dir.path()));
    const int tenth = std::max(1, count / tenths);
    Written written;
    QElapsedTimer total;
    total.start();
    QElapsedTimer part;
    for (int i = 0; i < count; ++i) {
        if (i % tenth == 0)
            part.start();
        QCoro::waitFor(write(benchNote(i)));
        if (i == tenth - 1)
            written.firstTenthMsPerNote = elapsedMs(part) / tenth;
        if (i == count - 1)
            written.lastTenthMsPerNote = elapsedMs(part) / (count - i / tenth * tenth);
    }
    written.writeMs = elapsedMs(total);
    NotesDb::resetInstanceForTesting();
    return written;
}

// One-minute load average of the machine, or -1 where it cannot be read.
double loadAverage()
{
    double load = -1;
    return getloadavg(&load, 1) == 1 ? load : -1;
}

void print(const char *what, int count, const Written &written)
{
    std::printf("%-12s %7d notes: written in %8.1f s (%.3f ms a note; first tenth %.3f, last tenth %.3f ms a "
                "note); load %.1f\n",
                what, count, written.writeMs / 1000, written.writeMs / count, written.firstTenthMsPerNote,
                written.lastTenthMsPerNote, loadAverage());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int small = argc > 1 ? std::max(100, QString::fromLocal8Bit(argv[1]).toInt()) : defaultSmall;
    const int large = argc > 2 ? std::max(small, QString::fromLocal8Bit(argv[2]).toInt()) : defaultLarge;
    std::printf("load %.1f at the start\n", loadAverage());
    const Written before = writeLibrary(small);
    print("anchor", small, before);
    const Written measured = writeLibrary(large);
    print("large", large, measured);
    const Written after = writeLibrary(small);
    print("anchor again", small, after);
    const double anchorMs = (before.writeMs + after.writeMs) / 2;
    const double notes = double(large) / small;
    const double ratio = measured.writeMs / anchorMs;
    const bool met = ratio <= goalRatio * notes / 10;
    std::printf("writes: %dx the notes took %.2fx the time of the anchors' mean (%.2fx the first, %.2fx the second); "
                "goal <= %.1fx: %s\n",
                int(notes), ratio, measured.writeMs / before.writeMs, measured.writeMs / after.writeMs,
                goalRatio * notes / 10, met ? "met" : "NOT met");
    return met ? 0 : 1;
}
