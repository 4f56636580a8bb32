// Start-up of the real program next to a bare Qt window, both launched in
// turn on a private Xvfb server with no window manager, with an empty
// library in a throw-away HOME.
//
// Both sides: from process start until a frame shows what is timed.
// - The bare window (the anchor) fills itself with one colour; its first
//   frame with that colour is all it ever shows.
// - The program is timed twice in each launch: its host window's first frame
//   (the near-black window the host paints before the application runs,
//   found as the first non-black centre pixel), and its home screen with the
//   empty library, found by its text: the note list's "no notes yet" lines
//   and the editor's "select a note" line both drawn, each spanning at least
//   kMinTextSpan pixels across the middle of its pane. The loading ring,
//   the page colour or an empty pane never span that far.
// A library with notes in it is bench_home's.
//
// Goal: the home screen at most 2x the bare window (medians). The host
// window's frame is printed beside it without a goal.
//
// Usage: bench_startup [runs] [--shot FILE]
//   (runs >= 5, default 5; one uncounted warm-up launch each, which also
//   creates the library). --shot saves the first home frame of the last run.

#include "bench/bench_summary.h"
#include "bench/home/x11_grab.h"
#include "bench/startup/bare_window_colour.h"
#include "tests/runner/x11_probe.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr QSize kScreenSize(1280, 800);
constexpr int kContentTimeoutMs = 30000;
constexpr int kPollMs = 2;
constexpr int kDefaultRuns = 5;
constexpr int kLabelWidth = 40;
constexpr double kGoalRatio = 2.0;

// Where the home screen's panes sit in a window of the program's start size:
// the sidebar is 196 px wide, a 1 px rule, the note list 318 px, another
// rule, then the editor. The list's empty text and the editor's placeholder
// sit a little below the window's middle (a banner may push them down), in
// bands from kTextBandAbove rows above the middle, kTextBandHeight rows high.
constexpr int kListLeft = 197;
constexpr int kListWidth = 318;
constexpr int kTextBandAbove = 40;
constexpr int kTextBandHeight = 130;
// Ink across this many pixels is a line of text, not the list's loading ring
// (18 px across) or a rule.
constexpr int kMinTextSpan = 60;

// How far ink reaches across image: the distance between the leftmost and
// the rightmost pixel that differs from the band's background (its top-left
// pixel); 0 when nothing does.
int inkSpan(const QImage &image)
{
    const QRgb background = image.pixel(0, 0);
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < left; ++x)
            if (line[x] != background) {
                left = x;
                break;
            }
        for (int x = image.width() - 1; x > right; --x)
            if (line[x] != background) {
                right = x;
                break;
            }
    }
    return right >= left ? right - left : 0;
}

// The home screen of an empty library: a line of text across the middle of
// the note list and one across the middle of the editor.
bool emptyHomeShown(const X11Grabber &grabber, X11Probe::WindowId window, const QSize &size)
{
    const int bandTop = size.height() / 2 - kTextBandAbove;
    const QRect list(kListLeft + 8, bandTop, kListWidth - 16, kTextBandHeight);
    const int editorLeft = kListLeft + kListWidth + 1;
    const QRect editor(editorLeft + 8, bandTop, size.width() - editorLeft - 16, kTextBandHeight);
    for (const QRect &band : {list, editor}) {
        const std::optional<QImage> image = grabber.grab(window, band);
        if (!image || inkSpan(*image) < kMinTextSpan)
            return false;
    }
    return true;
}

// What one launch waits for: the window titled title, and a test of what it
// shows, asked on every poll once the window is viewable.
struct Program {
    QString label;
    QString path;
    QString title;
    std::function<bool(X11Probe::WindowId, const QSize &)> isContent;
};

struct Launch {
    std::optional<double> firstFrameMs; // first non-black centre pixel
    std::optional<double> contentMs;    // first frame passing isContent
    QString failure;
};

// Launches the program once and times its first frame and its content.
// atContent runs once the content showed.
Launch launchOnce(const Program &program, const X11Probe::Connection &connection, const QString &displayName,
                  const std::function<void(X11Probe::WindowId, const QSize &)> &atContent = {})
{
    Launch launch;
    QProcess process;
    process.setProgram(program.path);
    process.setProcessEnvironment(X11Probe::displayEnvironment(displayName));
    process.setProcessChannelMode(QProcess::MergedChannels);
    X11Probe::killWithParent(process);

    QElapsedTimer clock;
    clock.start();
    process.start();
    if (!process.waitForStarted(5000)) {
        launch.failure = u"could not start %1: %2"_s.arg(program.path, process.errorString());
        return launch;
    }

    const QDeadlineTimer deadline(kContentTimeoutMs);
    X11Probe::WindowId window = 0;
    QSize size;
    while (!deadline.hasExpired()) {
        if (!window) {
            window = connection.findViewableWindow(program.title);
            if (const auto geometry = window ? connection.geometry(window) : std::nullopt)
                size = geometry->size();
        }
        if (window) {
            if (!launch.firstFrameMs) {
                const auto centre = connection.pixel(window, QPoint(size.width() / 2, size.height() / 2));
                if (centre && *centre != QColor(Qt::black))
                    launch.firstFrameMs = elapsedMs(clock);
            }
            if (launch.firstFrameMs && program.isContent(window, size)) {
                launch.contentMs = elapsedMs(clock);
                if (atContent)
                    atContent(window, size);
                break;
            }
        }
        if (process.waitForFinished(kPollMs)) {
            launch.failure = u"%1 exited (code %2) before showing its content:\n%3"_s.arg(program.label)
                                 .arg(process.exitCode())
                                 .arg(QString::fromLocal8Bit(process.readAll()));
            return launch;
        }
    }
    if (!launch.contentMs) {
        launch.failure = window ? u"%1 showed no content within %2 s"_s.arg(program.label).arg(kContentTimeoutMs / 1000)
                                : u"%1 opened no window titled \"%2\" within %3 s"_s.arg(program.label, program.title)
                                      .arg(kContentTimeoutMs / 1000);
    }

    if (window)
        connection.requestClose(window);
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return launch;
}

// The programs get a throw-away HOME and XDG tree, so a run never touches the
// user's library and every run after the warm-up finds the same state.
bool prepareHome(const QTemporaryDir &root)
{
    if (!root.isValid())
        return false;
    const auto dir = [&](const char *name) {
        const QString path = root.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        return path.toUtf8();
    };
    qputenv("HOME", dir("home"));
    qputenv("XDG_DATA_HOME", dir("home/.local/share"));
    qputenv("XDG_CONFIG_HOME", dir("home/.config"));
    qputenv("XDG_CACHE_HOME", dir("home/.cache"));
    const QByteArray runtime = dir("runtime");
    QFile::setPermissions(QString::fromUtf8(runtime), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = kDefaultRuns;
    QString shotFile;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        bool ok = true;
        if (args[i] == u"--shot"_s && i + 1 < args.size())
            shotFile = args[++i];
        else
            runs = args[i].toInt(&ok);
        if (!ok || runs < kMinimumRounds) {
            std::fprintf(stderr, "usage: %s [runs] [--shot FILE]   (runs >= %d, default %d)\n", argv[0], kMinimumRounds,
                         kDefaultRuns);
            return 2;
        }
    }

    const QTemporaryDir root;
    if (!prepareHome(root)) {
        std::fprintf(stderr, "cannot create a temporary HOME\n");
        return 1;
    }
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

    const Program bare{u"bare window"_s, QStringLiteral(BENCH_BARE_WINDOW_PATH), QString::fromLatin1(kBareWindowTitle),
                       [&](X11Probe::WindowId window, const QSize &size) {
                           const auto colour = connection.pixel(window, QPoint(size.width() / 2, size.height() / 2));
                           return colour && colour->rgb() == kBareWindowFill;
                       }};
    const Program tessaline{
        u"tessaline"_s, QStringLiteral(TESSALINE_RUNNER_PATH), u"Tessaline"_s,
        [&](X11Probe::WindowId window, const QSize &size) { return emptyHomeShown(grabber, window, size); }};

    std::vector<double> bareFrame;
    std::vector<double> hostFrame;
    std::vector<double> homeFrame;
    for (int run = 0; run <= runs; ++run) {
        const bool warmUp = run == 0;
        // The first of the pair takes turns, so neither always starts on a
        // machine the other has just warmed.
        const bool bareFirst = run % 2 == 0;
        Launch bareLaunch;
        if (bareFirst)
            bareLaunch = launchOnce(bare, connection, server.displayName());
        const Launch launch =
            launchOnce(tessaline, connection, server.displayName(), [&](X11Probe::WindowId window, const QSize &size) {
                if (run == runs && !shotFile.isEmpty())
                    if (const auto image = grabber.grab(window, QRect(QPoint(), size)))
                        image->save(shotFile);
            });
        if (!bareFirst)
            bareLaunch = launchOnce(bare, connection, server.displayName());
        for (const Launch *failed : {static_cast<const Launch *>(&bareLaunch), &launch}) {
            if (!failed->failure.isEmpty()) {
                std::fprintf(stderr, "%s\n", qPrintable(failed->failure));
                return 1;
            }
        }
        std::fprintf(stderr, "run %d%s: bare %.1f ms; tessaline host frame %.1f ms, home screen %.1f ms\n", run,
                     warmUp ? " (warm-up)" : "", *bareLaunch.contentMs, *launch.firstFrameMs, *launch.contentMs);
        if (!warmUp) {
            bareFrame.push_back(*bareLaunch.contentMs);
            hostFrame.push_back(*launch.firstFrameMs);
            homeFrame.push_back(*launch.contentMs);
        }
    }

    std::printf("Start-up with an empty library, process start to the frame named; %d runs each after one warm-up\n",
                runs);
    std::printf("(private Xvfb %dx%dx24, no window manager, polled every %d ms)\n", kScreenSize.width(),
                kScreenSize.height(), kPollMs);
    const Summary bareSummary = *summarise(bareFrame);
    const Summary hostSummary = *summarise(hostFrame);
    const Summary homeSummary = *summarise(homeFrame);
    printRow("bare window (its fill)", bareSummary, kLabelWidth);
    printRow("tessaline host window (first frame)", hostSummary, kLabelWidth);
    printRow("tessaline home screen, empty library", homeSummary, kLabelWidth);
    std::printf("  host window frame: %.2fx the bare window (median; no goal)\n",
                hostSummary.median / bareSummary.median);
    return printVerdict("home screen", homeSummary, bareSummary, kGoalRatio) ? 0 : 1;
}
