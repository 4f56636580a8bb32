// Notes written through the store one at a time, as an import and the note
// list's "new note" write them: 10,000 notes into a new library, then
// 100,000 into another, with the same generated notes (memos and documents,
// each with a tag). Each note is one NotesDb::insert or NotesDb::createDoc,
// awaited before the next; the time per note is printed for the first and
// the last tenth of each library, so growth shows where it happens.
//
// The store puts new notes into its search index a slice at a time while
// they are written (the last notes, fewer than a slice, wait for the next
// slice or the next start); the writes' times include that work.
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

void print(int count, const Written &written)
{
    std::printf("%7d notes: written in %8.1f s (%.3f ms a note; first tenth %.3f, last tenth %.3f ms a note)\n", count,
                written.writeMs / 1000, written.writeMs / count, written.firstTenthMsPerNote,
                written.lastTenthMsPerNote);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int small = argc > 1 ? std::max(100, QString::fromLocal8Bit(argv[1]).toInt()) : defaultSmall;
    const int large = argc > 2 ? std::max(small, QString::fromLocal8Bit(argv[2]).toInt()) : defaultLarge;
    const Written first = writeLibrary(small);
    print(small, first);
    const Written second = writeLibrary(large);
    print(large, second);
    const double notes = double(large) / small;
    const double ratio = second.writeMs / first.writeMs;
    const bool met = ratio <= goalRatio * notes / 10;
    std::printf("writes: %dx the notes took %.2fx the time; goal <= %.1fx: %s\n", int(notes), ratio,
                goalRatio * notes / 10, met ? "met" : "NOT met");
    return met ? 0 : 1;
}
