// Scrolling the note list end to end with a long library, beside the same
// with a list of 100 notes. Both sides run the same code the program runs:
// the home state reloads the list from a generated library through the
// store (NotesDb, its worker thread, SQLite), and the note list pane shows
// it, 318 x 700 px on the offscreen platform, reading pages of rows from the
// store as they come into view. Each step moves the list down by one page
// and paints it at once; that step's wall time is a frame. Rows asked for by
// a step arrive from the worker before the next step, as they would while a
// user scrolls: each pass of the event loop that handles them (the rows
// shown, the layout corrected for their heights, the repaint) is timed as a
// frame of its own. One round scrolls each side once from the first row to
// the last, the long side and the short side in turn (the store is reopened
// on the other library between them, outside the timing). Each side's
// figure per round is its worst frame; the verdict compares the long list's
// median worst frame with one 60 Hz frame and prints it beside the short
// list's. Beside it, each pass's 99th-percentile frame. Also printed: how
// many steps painted rows still being read, and the most rows held in memory
// at once.
//
// Usage: bench_list_scroll [rounds] [--notes N]

#include "app/data/store/notes_db.h"
#include "app/ui/home/desktop_home_state.h"
#include "app/ui/shell/note_list_pane.h"
#include "app/ui/shell/note_list_view.h"
#include "bench/bench_summary.h"
#include "bench/home/bench_library.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDefaultRounds = 5;
constexpr int kDefaultNotes = 100000;
constexpr int kShortNotes = 100;
constexpr double kFrameBudgetMs = 1000.0 / 60;

struct Pass {
    double worstMs = 0;
    int frames = 0;
    std::vector<double> frameMs;
    int framesWithUnreadRows = 0;
    int mostRowsInMemory = 0;
};

// Whether the view shows a row whose note is still being read.
bool showsUnreadRows(NoteListView *view)
{
    const QModelIndex top = view->indexAt(QPoint(0, 0));
    const QModelIndex bottom = view->indexAt(QPoint(0, view->viewport()->height() - 1));
    const int last = bottom.isValid() ? bottom.row() : view->noteModel()->rowCount() - 1;
    for (int row = top.isValid() ? top.row() : 0; row <= last; ++row) {
        if (!view->noteModel()->isRead(row))
            return true;
    }
    return false;
}

// Hands the rows read on the worker to the list, timing every pass of the
// event loop that has any to hand over as a frame.
void takeReadRows(NoteListView *view, Pass &pass)
{
    NoteListModel *model = view->noteModel();
    QElapsedTimer clock;
    while (model->isReading()) {
        QThread::usleep(100);
        clock.start();
        QCoreApplication::processEvents();
        view->viewport()->repaint();
        pass.worstMs = std::max(pass.worstMs, elapsedMs(clock));
        pass.frameMs.push_back(elapsedMs(clock));
        ++pass.frames;
    }
}

// The frame time that 99 frames in 100 stay within, to tell a slow step from
// a moment the machine gave the process no time.
double percentile99(std::vector<double> frames)
{
    if (frames.empty())
        return 0;
    std::sort(frames.begin(), frames.end());
    return frames[size_t(double(frames.size() - 1) * 0.99)];
}

// Opens the library at root, loads the list and scrolls it end to end.
Pass scrollOnce(const QString &root)
{
    NotesDb::resetInstanceForTesting();
    QCoro::waitFor(NotesDb::instance().open(root));
    auto state = std::make_unique<DesktopHomeState>(&NotesDb::instance());
    QCoro::waitFor(state->reload(false));
    NoteListPane pane(*state);
    pane.resize(NoteListPane::paneWidth, 700);
    pane.show();
    QCoreApplication::processEvents();

    NoteListView *view = pane.listView();
    QScrollBar *bar = view->verticalScrollBar();
    Pass pass;
    takeReadRows(view, pass);
    pass = {};
    QElapsedTimer clock;
    for (int value = 0;; value += bar->pageStep()) {
        clock.start();
        bar->setValue(std::min(value, bar->maximum()));
        view->viewport()->repaint();
        pass.worstMs = std::max(pass.worstMs, elapsedMs(clock));
        pass.frameMs.push_back(elapsedMs(clock));
        ++pass.frames;
        pass.framesWithUnreadRows += showsUnreadRows(view);
        takeReadRows(view, pass);
        pass.mostRowsInMemory = std::max(pass.mostRowsInMemory, view->noteModel()->rowsInMemory());
        if (value >= bar->maximum())
            break;
    }
    if (view->noteModel()->rowCount() > 0 && !view->noteModel()->isRead(view->noteModel()->rowCount() - 1))
        std::fprintf(stderr, "the last row was never read\n");
    return pass;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rounds = kDefaultRounds;
    int notes = kDefaultNotes;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        bool ok = true;
        if (args[i] == u"--notes"_s && i + 1 < args.size())
            notes = args[++i].toInt(&ok);
        else
            rounds = args[i].toInt(&ok);
        if (!ok || rounds < 1 || notes < 1) {
            std::fprintf(stderr, "usage: %s [rounds] [--notes N]\n", argv[0]);
            return 2;
        }
    }

    const QTemporaryDir longDir;
    const QTemporaryDir shortDir;
    if (!longDir.isValid() || !shortDir.isValid()) {
        std::fprintf(stderr, "cannot create the libraries' folders\n");
        return 1;
    }
    QElapsedTimer writing;
    writing.start();
    QCoro::waitFor(writeBenchLibrary(longDir.path(), notes));
    NotesDb::resetInstanceForTesting();
    QCoro::waitFor(writeBenchLibrary(shortDir.path(), kShortNotes));
    std::fprintf(stderr, "libraries of %d and %d notes written in %.1f s\n", notes, kShortNotes,
                 double(writing.elapsed()) / 1000);

    std::vector<double> longWorst, longP99;
    std::vector<double> shortWorst, shortP99;
    for (int round = 0; round <= rounds; ++round) {
        const bool warmUp = round == 0;
        const Pass longPass = scrollOnce(longDir.path());
        const Pass shortPass = scrollOnce(shortDir.path());
        std::fprintf(stderr,
                     "round %d%s: %d notes worst %.2f ms (99th percentile %.2f ms) over %d frames (%d steps "
                     "showed rows being read, at most %d rows in memory); %d notes worst %.2f ms over %d frames\n",
                     round, warmUp ? " (warm-up)" : "", notes, longPass.worstMs, percentile99(longPass.frameMs),
                     longPass.frames, longPass.framesWithUnreadRows, longPass.mostRowsInMemory, kShortNotes,
                     shortPass.worstMs, shortPass.frames);
        if (!warmUp) {
            longWorst.push_back(longPass.worstMs);
            shortWorst.push_back(shortPass.worstMs);
            longP99.push_back(percentile99(longPass.frameMs));
            shortP99.push_back(percentile99(shortPass.frameMs));
        }
    }
    NotesDb::resetInstanceForTesting();

    std::printf("Scrolling the note list end to end, a page per frame; worst frame per pass, %d rounds\n", rounds);
    const std::optional<Summary> longSummary = summarise(longWorst);
    const std::optional<Summary> shortSummary = summarise(shortWorst);
    const std::string longLabel = std::to_string(notes) + " notes";
    const std::string shortLabel = std::to_string(kShortNotes) + " notes (anchor)";
    printRow(longLabel.c_str(), longSummary, 24);
    printRow(shortLabel.c_str(), shortSummary, 24);
    // One frame in a pass of thousands says more about the machine's
    // scheduler than about the list; the 99th percentile of each pass shows
    // what the list itself does.
    std::printf("99th-percentile frame per pass\n");
    const std::optional<Summary> longP99Summary = summarise(longP99);
    const std::optional<Summary> shortP99Summary = summarise(shortP99);
    printRow(longLabel.c_str(), longP99Summary, 24);
    printRow(shortLabel.c_str(), shortP99Summary, 24);
    std::printf("  99th percentile with %d notes: %.2fx the %d-note list (median); within one 60 Hz frame: %s\n", notes,
                longP99Summary->median / shortP99Summary->median, kShortNotes,
                longP99Summary->median <= kFrameBudgetMs ? "yes" : "no");
    std::printf("  worst frame with %d notes: %.2fx the %d-note list (median); goal within one 60 Hz frame "
                "(%.1f ms): %s\n",
                notes, longSummary->median / shortSummary->median, kShortNotes, kFrameBudgetMs,
                longSummary->median <= kFrameBudgetMs ? "met" : "NOT met");
    return 0;
}
