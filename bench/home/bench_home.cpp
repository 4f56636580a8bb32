// Cold start of the real program to its first painted home screen with a
// library of 10,000 notes, next to a bare Qt window, both on a private Xvfb
// server. "Home painted" means the window shows the loaded home screen: the
// note list holds rows and the editor shows the first note (the start-up
// load selects it), not only the page colour or a progress ring.
//
// The library is written once with the store's rows into a throw-away HOME and
// XDG tree that both programs get; every launch after the warm-up starts
// from the same files. Both programs are launched in turn in every round.
// Goals: at most 2x the bare window up to 10,000 notes, 2.5x beyond (run
// with --notes 100000). Each program's resident memory is also read once it
// is idle after its first frame: for Tessaline, once the Markdown mirror's
// first run has finished (the mirror's notes folder holds a file per note and
// the process has used almost no processor time for a second), and 2 s
// later. The program's goal is under 150 MB.
//
// Usage: bench_home [runs] [--notes N] [--shots DIR]
//   --shots DIR  also saves the loaded home screen, light and dark, as
//                DIR/home-light.png and DIR/home-dark.png.

#include "bench/bench_summary.h"
#include "bench/home/bench_library.h"
#include "bench/home/private_home.h"
#include "bench/home/program_watch.h"
#include "app/data/notes/note.h"
#include "app/data/store/notes_db.h"
#include "bench/home/x11_grab.h"
#include "bench/startup/bare_window_colour.h"
#include "tests/runner/x11_probe.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <qcoro/qcorotask.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr QSize kScreenSize(1280, 800);
constexpr int kTimeoutMs = 60000;
constexpr int kPollMs = 2;
constexpr int kDefaultRuns = 5;
constexpr int kDefaultNotes = 10000;

// Where the home screen's panes sit in a window of the program's start size:
// the sidebar is 196 px wide, then a 1 px rule, the note list 318 px, another
// rule, the editor. Rows start below the list's header rows. The probe reads
// two bands, through the first row and through the editor's title: each
// poll reads little, so that it takes little of the X server's time while
// the program starts.
constexpr int kListLeft = 197;
constexpr int kListWidth = 318;
constexpr int kRowsTop = 150;
constexpr int kRowsHeight = 60;
constexpr int kEditorTop = 50;
constexpr int kEditorHeight = 40;
constexpr int kEditorInset = 40;

// ---- what the window shows ----------------------------------------------

// Whether image holds at least wanted distinct colours, looking at every
// other pixel of every other line and stopping as soon as it knows: the check
// runs on every poll, and a slow one would add its own time to the figure.
bool hasDistinctColours(const QImage &image, int wanted)
{
    QSet<QRgb> colours;
    colours.reserve(wanted);
    for (int y = 0; y < image.height(); y += 2) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 2) {
            colours.insert(line[x]);
            if (colours.size() >= wanted)
                return true;
        }
    }
    return false;
}

// The loaded home screen: text in the list's rows band (a progress ring or
// an empty list draws a handful of colours there) and text in the editor.
bool homeLoaded(const X11Grabber &grabber, X11Probe::WindowId window, const QSize &size)
{
    constexpr int wanted = 24;
    const std::optional<QImage> rows =
        grabber.grab(window, QRect(kListLeft + 12, kRowsTop, kListWidth - 24, kRowsHeight));
    if (!rows || !hasDistinctColours(*rows, wanted))
        return false;
    const int editorLeft = kListLeft + kListWidth + 1 + kEditorInset;
    const std::optional<QImage> editor =
        grabber.grab(window, QRect(editorLeft, kEditorTop, size.width() - editorLeft - kEditorInset, kEditorHeight));
    return editor && hasDistinctColours(*editor, wanted);
}

struct Launch {
    std::optional<double> contentMs;
    std::optional<double> idleRssMb; // when asked for
    QString failure;
};

// How long the program is left alone after its first home screen (and, for
// Tessaline, after its mirror's first run) before its resident memory is
// read: the rest of a long list, the model status and the agent hint have
// come in by then.
constexpr int kIdleSettleMs = 2000;

// The regular files directly inside dir whose name ends with ".md".
int markdownFilesIn(const QString &dir)
{
    return int(QDir(dir).entryList({u"*.md"_s}, QDir::Files).size());
}

using ContentTest = std::function<bool(X11Probe::WindowId, const QSize &)>;

// What a launch waits for before it reads the resident memory.
struct IdleWait {
    bool measure = false;
    // When set: the mirror's notes folder and how many notes it must hold.
    QString mirrorNotesDir{};
    int notes = 0;
};

// Starts path once, waits for a viewable window titled title whose content
// passes isContent, and closes it. atContent runs once the content showed;
// with idle.measure the resident memory is read kIdleSettleMs after the
// mirror's first run (when waited for) or after the content.
Launch launchOnce(const QString &path, const QString &title, const X11Probe::Connection &connection,
                  const QString &displayName, const ContentTest &isContent,
                  const std::function<void(X11Probe::WindowId, const QSize &)> &atContent = {},
                  const IdleWait &idle = {})
{
    Launch launch;
    QProcess process;
    process.setProgram(path);
    process.setProcessEnvironment(X11Probe::displayEnvironment(displayName));
    process.setProcessChannelMode(QProcess::MergedChannels);
    X11Probe::killWithParent(process);

    QElapsedTimer clock;
    clock.start();
    process.start();
    if (!process.waitForStarted(5000)) {
        launch.failure = u"could not start %1: %2"_s.arg(path, process.errorString());
        return launch;
    }
    const QDeadlineTimer deadline(kTimeoutMs);
    X11Probe::WindowId window = 0;
    QSize size;
    while (!deadline.hasExpired()) {
        if (!window) {
            window = connection.findViewableWindow(title);
            if (const auto geometry = window ? connection.geometry(window) : std::nullopt)
                size = geometry->size();
        }
        if (window && isContent(window, size)) {
            launch.contentMs = elapsedMs(clock);
            if (atContent)
                atContent(window, size);
            if (idle.measure) {
                const auto mirrorWritten = [&] { return markdownFilesIn(idle.mirrorNotesDir) >= idle.notes; };
                if (!idle.mirrorNotesDir.isEmpty() &&
                    !ProgramWatch::waitUntilQuiet(process.processId(), kTimeoutMs, mirrorWritten)) {
                    launch.failure = u"the mirror's first run did not finish: %1 of %2 files"_s
                                         .arg(markdownFilesIn(idle.mirrorNotesDir))
                                         .arg(idle.notes);
                    break;
                }
                QThread::msleep(kIdleSettleMs);
                launch.idleRssMb = ProgramWatch::residentMb(process.processId());
                ProgramWatch::printResidentParts(process.processId());
            }
            break;
        }
        if (process.waitForFinished(kPollMs)) {
            launch.failure = u"%1 exited (code %2) before showing its content:\n%3"_s.arg(path)
                                 .arg(process.exitCode())
                                 .arg(QString::fromLocal8Bit(process.readAll()));
            return launch;
        }
    }
    if (!launch.contentMs && launch.failure.isEmpty())
        launch.failure = u"%1 showed no content within %2 s"_s.arg(path).arg(kTimeoutMs / 1000);
    if (window)
        connection.requestClose(window);
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return launch;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = kDefaultRuns;
    int notes = kDefaultNotes;
    QString shotsDir;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        bool ok = true;
        if (args[i] == u"--notes"_s && i + 1 < args.size())
            notes = args[++i].toInt(&ok);
        else if (args[i] == u"--shots"_s && i + 1 < args.size())
            shotsDir = args[++i];
        else
            runs = args[i].toInt(&ok);
        if (!ok || runs < 1 || notes < 1) {
            std::fprintf(stderr, "usage: %s [runs] [--notes N] [--shots DIR]\n", argv[0]);
            return 2;
        }
    }

    const QTemporaryDir root;
    const std::optional<PrivateHome> home = root.isValid() ? makePrivateHome(root.path()) : std::nullopt;
    if (!home) {
        std::fprintf(stderr, "cannot create a temporary HOME\n");
        return 1;
    }

    QElapsedTimer writing;
    writing.start();
    usePrivateHome(*home);
    QCoro::waitFor(writeBenchLibrary(home->library(), notes));
    NotesDb::resetInstanceForTesting(); // closes the file before the program opens it
    std::fprintf(stderr, "library of %d notes written in %.1f s\n", notes, elapsedMs(writing) / 1000);

    X11Probe::XvfbServer server;
    QString error;
    if (!server.start(kScreenSize, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const X11Probe::Connection connection(server.displayName());
    const X11Grabber grabber(server.displayName());
    if (!connection.isOpen() || !grabber.isOpen()) {
        std::fprintf(stderr, "cannot connect to %s\n", qPrintable(server.displayName()));
        return 1;
    }

    const QString barePath = QStringLiteral(BENCH_BARE_WINDOW_PATH);
    const QString tessalinePath = QStringLiteral(TESSALINE_RUNNER_PATH);
    const ContentTest bareFilled = [&](X11Probe::WindowId window, const QSize &size) {
        const auto colour = connection.pixel(window, QPoint(size.width() / 2, size.height() / 2));
        return colour && colour->rgb() == kBareWindowFill;
    };
    const ContentTest homePainted = [&](X11Probe::WindowId window, const QSize &size) {
        return homeLoaded(grabber, window, size);
    };

    if (!shotsDir.isEmpty()) {
        QDir().mkpath(shotsDir);
        for (const QString &mode : {u"light"_s, u"dark"_s}) {
            setThemePreference(*home, mode);
            const QString file = shotsDir + u"/home-"_s + mode + u".png"_s;
            const Launch shot = launchOnce(tessalinePath, u"Tessaline"_s, connection, server.displayName(), homePainted,
                                           [&](X11Probe::WindowId window, const QSize &size) {
                                               // Let the first frame settle before taking the picture.
                                               QThread::msleep(700);
                                               if (const auto image = grabber.grab(window, QRect(QPoint(), size)))
                                                   image->save(file);
                                           });
            std::fprintf(stderr, "%s: %s\n", qPrintable(file),
                         shot.failure.isEmpty() ? "saved" : qPrintable(shot.failure));
        }
        setThemePreference(*home, u"dark"_s);
    }

    const IdleWait mirrorDone{.measure = true, .mirrorNotesDir = home->mirrorNotes(), .notes = notes};
    std::vector<double> bareTimes;
    std::vector<double> homeTimes;
    std::vector<double> bareRss;
    std::vector<double> homeRss;
    for (int run = 0; run <= runs; ++run) {
        const bool warmUp = run == 0;
        const Launch bare = launchOnce(barePath, QString::fromLatin1(kBareWindowTitle), connection,
                                       server.displayName(), bareFilled, {}, IdleWait{.measure = true});
        const Launch tessaline = launchOnce(tessalinePath, u"Tessaline"_s, connection, server.displayName(),
                                            homePainted, {}, mirrorDone);
        for (const Launch *launch : {&bare, &tessaline}) {
            if (!launch->failure.isEmpty()) {
                std::fprintf(stderr, "%s\n", qPrintable(launch->failure));
                return 1;
            }
        }
        std::fprintf(stderr, "run %d%s: bare %.1f ms; tessaline home %.1f ms\n", run, warmUp ? " (warm-up)" : "",
                     *bare.contentMs, *tessaline.contentMs);
        if (!warmUp) {
            bareTimes.push_back(*bare.contentMs);
            homeTimes.push_back(*tessaline.contentMs);
            if (bare.idleRssMb && tessaline.idleRssMb) {
                bareRss.push_back(*bare.idleRssMb);
                homeRss.push_back(*tessaline.idleRssMb);
            }
        }
    }

    // Up to 10,000 notes the home screen keeps within twice the bare
    // window; a library ten times that may cost a little more.
    const double goal = notes <= kDefaultNotes ? 2.0 : 2.5;
    std::printf("Start-up to the first painted home screen, %d notes; %d runs each after one warm-up\n", notes, runs);
    std::printf("(private Xvfb %dx%dx24, no window manager, polled every %d ms)\n", kScreenSize.width(),
                kScreenSize.height(), kPollMs);
    const std::optional<Summary> bareSummary = summarise(bareTimes);
    const std::optional<Summary> homeSummary = summarise(homeTimes);
    printRow("bare window (fill colour)", bareSummary, 40);
    printRow("tessaline (home screen with the library)", homeSummary, 40);
    printVerdict("tessaline / bare window", *homeSummary, *bareSummary, goal);

    std::printf("Resident memory %d ms after the first painted screen (Tessaline: after its mirror's first run)\n",
                kIdleSettleMs);
    const std::optional<Summary> bareMemory = summarise(bareRss);
    const std::optional<Summary> homeMemory = summarise(homeRss);
    printRow("bare window", bareMemory, 40, "MB");
    printRow("tessaline (idle with the library)", homeMemory, 40, "MB");
    if (homeMemory) {
        constexpr double memoryGoalMb = 150;
        std::printf("  tessaline idle: %.1f MB (median); goal under %.0f MB: %s\n", homeMemory->median, memoryGoalMb,
                    homeMemory->median < memoryGoalMb ? "met" : "NOT met");
    }
    return 0;
}
