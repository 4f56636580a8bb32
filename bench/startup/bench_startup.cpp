// Start-up time of the real program next to a bare Qt window, both on a
// private Xvfb server: from process start to the first frame whose centre
// pixel shows the program's own content.
//
// Usage: bench_startup [runs]   (default 5; one uncounted warm-up launch each)

#include "bench/bench_summary.h"
#include "bench/startup/bare_window_colour.h"
#include "tests/runner/x11_probe.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr QSize kScreenSize(1280, 800);
constexpr int kContentTimeoutMs = 30000;
constexpr int kPollMs = 2;
constexpr int kDefaultRuns = 5;
// The host window's own colour, shown until the application's view paints.
const QColor kHostBackground(18, 18, 18);

struct Program {
    QString label;
    QString path;
    QString title;
    std::function<bool(const QColor &)> isContent;
};

struct Launch {
    std::optional<double> firstFrameMs; // first non-black centre pixel
    std::optional<double> contentMs;    // first centre pixel showing content
    std::optional<QColor> contentColour;
    QString failure;
};

double elapsedMs(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

QString describe(const std::optional<QColor> &colour)
{
    return colour ? QStringLiteral("rgb(%1, %2, %3)").arg(colour->red()).arg(colour->green()).arg(colour->blue())
                  : QStringLiteral("none");
}

// Launches the program once and times its first frames. With firstFrameOnly
// the launch ends at the first painted frame, whatever it shows.
Launch launchOnce(const Program &program, const X11Probe::Connection &connection, const QString &displayName,
                  bool firstFrameOnly = false)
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
        launch.failure = QStringLiteral("could not start %1: %2").arg(program.path, process.errorString());
        return launch;
    }

    const QDeadlineTimer deadline(kContentTimeoutMs);
    X11Probe::WindowId window = 0;
    QPoint centre;
    std::optional<QColor> last;
    while (!deadline.hasExpired()) {
        if (!window) {
            window = connection.findViewableWindow(program.title);
            if (const auto geometry = window ? connection.geometry(window) : std::nullopt)
                centre = QPoint(geometry->width() / 2, geometry->height() / 2);
        }
        if (window) {
            last = connection.pixel(window, centre);
            const bool painted = last && *last != QColor(Qt::black);
            if (painted && !launch.firstFrameMs)
                launch.firstFrameMs = elapsedMs(clock);
            if (painted && program.isContent(*last)) {
                launch.contentMs = elapsedMs(clock);
                launch.contentColour = last;
            }
            if (launch.contentMs || (firstFrameOnly && launch.firstFrameMs))
                break;
        }
        if (process.waitForFinished(kPollMs)) {
            launch.failure = QStringLiteral("%1 exited (code %2) before showing content:\n%3")
                                 .arg(program.label)
                                 .arg(process.exitCode())
                                 .arg(QString::fromLocal8Bit(process.readAll()));
            return launch;
        }
    }
    if (!launch.contentMs && !(firstFrameOnly && launch.firstFrameMs)) {
        launch.failure = window ? QStringLiteral("%1 showed no content within %2 s; centre pixel stayed %3")
                                      .arg(program.label)
                                      .arg(kContentTimeoutMs / 1000)
                                      .arg(describe(last))
                                : QStringLiteral("%1 opened no window titled \"%2\" within %3 s")
                                      .arg(program.label, program.title)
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
    if (argc > 1) {
        bool ok = false;
        runs = QString::fromLocal8Bit(argv[1]).toInt(&ok);
        if (!ok || runs < 1) {
            std::fprintf(stderr, "usage: %s [runs]   (runs >= 1, default %d)\n", argv[0], kDefaultRuns);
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
    if (!connection.isOpen()) {
        std::fprintf(stderr, "cannot connect to %s\n", qPrintable(server.displayName()));
        return 1;
    }

    const Program bare{QStringLiteral("bare window"), QStringLiteral(BENCH_BARE_WINDOW_PATH),
                       QString::fromLatin1(kBareWindowTitle),
                       [](const QColor &colour) { return colour.rgb() == kBareWindowFill; }};
    const Program tessaline{QStringLiteral("tessaline"), QStringLiteral(TESSALINE_RUNNER_PATH),
                            QStringLiteral("Tessaline"),
                            [](const QColor &colour) { return colour != kHostBackground; }};

    std::vector<double> bareContent;
    std::vector<double> tessalineFirstFrame;
    std::vector<double> tessalineContent;
    QString tessalineFailure;
    for (int run = 0; run <= runs; ++run) {
        const bool warmUp = run == 0;
        const Launch bareLaunch = launchOnce(bare, connection, server.displayName());
        if (!bareLaunch.contentMs) {
            std::fprintf(stderr, "%s\n", qPrintable(bareLaunch.failure));
            return 1;
        }
        if (!warmUp)
            bareContent.push_back(*bareLaunch.contentMs);

        // Once the program has failed to show content, later launches time only
        // its first frame: waiting for content again would cost the whole
        // timeout each time.
        const bool contentFailed = !tessalineFailure.isEmpty();
        const Launch launch = launchOnce(tessaline, connection, server.displayName(), contentFailed);
        if (!warmUp && launch.firstFrameMs)
            tessalineFirstFrame.push_back(*launch.firstFrameMs);
        if (!warmUp && launch.contentMs)
            tessalineContent.push_back(*launch.contentMs);
        if (!launch.failure.isEmpty() && !contentFailed)
            tessalineFailure = launch.failure;
        else if (!launch.failure.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(launch.failure));
            return 1;
        }
        std::fprintf(stderr, "run %d%s: bare %.1f ms; tessaline first frame %.1f ms, content %s (%s)\n", run,
                     warmUp ? " (warm-up)" : "", *bareLaunch.contentMs, launch.firstFrameMs.value_or(-1),
                     launch.contentMs ? qPrintable(QString::number(*launch.contentMs, 'f', 1) + QStringLiteral(" ms"))
                                      : "none",
                     qPrintable(describe(launch.contentColour)));
    }

    std::printf("Start-up, process start to first frame with content; %d runs each after one warm-up\n", runs);
    std::printf("(private Xvfb %dx%dx24, no window manager, centre pixel polled every %d ms)\n",
                kScreenSize.width(), kScreenSize.height(), kPollMs);
    std::printf("  %-34s %12s %12s\n", "", "median", "min");
    const std::optional<Summary> bareSummary = summarise(bareContent);
    const std::optional<Summary> contentSummary = summarise(tessalineContent);
    printRow("bare window (fill colour)", bareSummary, 34);
    printRow("tessaline (application content)", contentSummary, 34);
    printRow("tessaline (host window frame)", summarise(tessalineFirstFrame), 34);

    if (!tessalineFailure.isEmpty()) {
        std::printf("tessaline: %s\n", qPrintable(tessalineFailure));
        std::printf("ratio tessaline / bare: not measured   (goal: at most 2x the bare window)\n");
        return 1;
    }
    const double medianRatio = contentSummary->median / bareSummary->median;
    const double minRatio = contentSummary->min / bareSummary->min;
    std::printf("ratio tessaline / bare: median %.2fx, min %.2fx   (goal: at most 2x the bare window: %s)\n",
                medianRatio, minRatio, medianRatio <= 2.0 ? "met" : "NOT met");
    return 0;
}
