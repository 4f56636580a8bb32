// Opening a document in the real program: from the click on its row in the
// home screen's note list to the first painted screen of its editor, and
// what the whole process's resident memory does meanwhile. Documents of
// 100 KB, 1 MB and 10 MB (UTF-8) of realistic Markdown: headings, English
// and Chinese paragraphs with inline marks, lists, to-dos, quotes, code in
// four languages, tables, inline and display formulas.
//
// Each size has its own library, written once with the store's rows into a
// throw-away HOME: the document and a newer memo, which the program selects
// at start. Per round and size the program starts afresh on a private Xvfb
// server; once its Markdown mirror's first run has finished and it has been
// quiet for a second, its resident memory is read (before), its peak is
// started over (/proc/PID/clear_refs), the pointer goes to the document's
// row and clicks it. The editor's body is read every few milliseconds until
// it stays unchanged for 1.5 s; the first painted screen is the first
// reading that equals the one it stays at (a blank editor or a half-drawn
// frame does not count). Then the program is left until it is quiet again
// (the document read in full, every block measured) and its resident memory
// is read (at rest) with its peak since the click.
//
// Goals, on the medians: the 10 MB document's first painted screen at most
// 2x the 100 KB document's; its growth, at rest and at peak, at most 50 MB
// above the 100 KB document's. The sizes are interleaved round by round.
//
// Usage: bench_open [rounds, default 5] [--shots DIR]
//   --shots DIR  also saves the window before the click and at rest, per
//                size, as DIR/<size>-before.png and DIR/<size>-open.png.

#include "bench/bench_summary.h"
#include "bench/home/bench_library.h"
#include "bench/home/private_home.h"
#include "bench/home/program_watch.h"
#include "bench/home/x11_grab.h"
#include "bench/home/x11_pointer.h"
#include "app/data/store/notes_db.h"
#include "tests/runner/x11_probe.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <qcoro/qcorotask.h>
#include <random>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr QSize kScreenSize(1280, 800);
constexpr int kStartTimeoutMs = 120000;
constexpr int kOpenTimeoutMs = 120000;
constexpr int kRestTimeoutMs = 300000;
// The editor's body counts as painted once it stays the same this long.
constexpr int kSteadyMs = 1500;
constexpr double kTimeGoal = 2.0;
constexpr double kMemoryGoalMb = 50;
constexpr int kLabelWidth = 40;

// Where the home screen's panes sit in a window of the program's start size
// (as bench_home reads them): the note list from x 197, 318 px wide, its
// first row from y 150; the editor right of it.
constexpr int kListLeft = 197;
constexpr int kListWidth = 318;
constexpr int kRowsTop = 150;
constexpr int kEditorLeft = kListLeft + kListWidth + 1;
// The editor's body read: below its header, left of its scroll bar.
constexpr QRect kBodyBand(kEditorLeft + 30, 110, 560, 360);

// ---- the document ---------------------------------------------------------

// Realistic Markdown from a fixed seed; every size is the start of one
// stream, so every size shows the same first screen. Formulas come only
// past the first screens: a formula is typeset after the first paint, and
// the first paint is what is timed.
QString document(qsizetype bytes)
{
    std::mt19937 random(20261218);
    auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    const QStringList words{u"orchard"_s, u"river"_s,   u"light"_s,  u"stone"_s, u"window"_s, u"measure"_s,
                            u"quiet"_s,   u"letter"_s,  u"garden"_s, u"north"_s, u"field"_s,  u"harvest"_s,
                            u"signal"_s,  u"pattern"_s, u"season"_s, u"ledger"_s};
    const QStringList phrases{u"我们在果园里记录了每一行树的产量"_s, u"数据表明北坡的光照更充足"_s,
                              u"这个算法的复杂度是线性的"_s,         u"下一步需要整理实验记录"_s,
                              u"河水的流量在春季明显增加"_s,         u"团队讨论了新的测量方法"_s};
    const QStringList formulas{u"E = mc^2"_s, u"\\frac{a}{b}"_s, u"\\sum_{i=1}^{n} x_i"_s, u"\\sqrt{x^2 + y^2}"_s,
                               u"\\int_0^1 f(t)\\,dt"_s, u"\\alpha + \\beta = \\gamma"_s};
    bool formulasAllowed = false;
    auto sentence = [&](int count) {
        QString text;
        for (int i = 0; i < count; ++i) {
            if (i)
                text += u' ';
            QString word = words[pick(int(words.size()))];
            switch (pick(16)) {
            case 0:
                word = u"**"_s + word + u"**"_s;
                break;
            case 1:
                word = u"*"_s + word + u"*"_s;
                break;
            case 2:
                word = u"`"_s + word + u"`"_s;
                break;
            case 3:
                word = u"["_s + word + u"](https://example.org/"_s + word + u")"_s;
                break;
            case 4:
                word = u"~~"_s + word + u"~~"_s;
                break;
            case 5:
                if (formulasAllowed)
                    word = u"$"_s + formulas[pick(int(formulas.size()))] + u"$"_s;
                break;
            default:
                break;
            }
            text += word;
        }
        return text + u'.';
    };
    auto chinese = [&](int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += phrases[pick(int(phrases.size()))] + (i + 1 < count ? u"，"_s : u"。"_s);
        return text;
    };
    const QString code[] = {
        u"```python\ndef mean(values):\n    \"\"\"The average of values.\"\"\"\n    return sum(values) / len(values)  # "
        "average\n```"_s,
        u"```js\nconst rows = await load('rows');\nfor (const row of rows) {\n  console.log(`n=${row.count}`);\n}\n```"_s,
        u"```sql\nselect row, count(*) as trees\nfrom orchard\ngroup by row -- per row\n```"_s,
        u"```cpp\nint total(const std::vector<int> &v) {\n    return std::accumulate(v.begin(), v.end(), 0);\n}\n```"_s,
    };
    QString text = u"# Field notes on the orchard\n\n"_s + sentence(30) + u"\n\n"_s + chinese(3) + u"\n\n"_s;
    qsizetype utf8 = text.toUtf8().size();
    while (utf8 < bytes) {
        formulasAllowed = text.size() > 16 * 1024;
        QString block;
        switch (pick(16)) {
        case 0:
            block = QString(pick(3) + 1, u'#') + u' ' + (pick(2) ? sentence(3 + pick(4)) : chinese(1));
            break;
        case 1:
        case 2:
        case 3:
            block = sentence(12 + pick(30)) + u'\n' + sentence(8 + pick(12));
            break;
        case 4:
        case 5:
            block = chinese(2 + pick(5));
            break;
        case 6:
            for (int i = 0; i < 3 + pick(3); ++i)
                block += u"- "_s + sentence(4 + pick(8)) + u'\n';
            break;
        case 7:
            for (int i = 0; i < 3 + pick(3); ++i)
                block += QString::number(i + 1) + u". "_s + (pick(3) ? sentence(4 + pick(8)) : chinese(1)) + u'\n';
            break;
        case 8:
            block = u"- [x] "_s + sentence(5) + u"\n- [ ] "_s + sentence(6) + u"\n- [ ] "_s + chinese(1);
            break;
        case 9:
            block = u"> "_s + sentence(10 + pick(10)) + u"\n> "_s + chinese(1);
            break;
        case 10:
            block = code[pick(4)];
            break;
        case 11:
            block = u"| Row | 产量 | Note |\n|:--|:-:|--:|\n"_s;
            for (int i = 0; i < 3 + pick(4); ++i)
                block += u"| "_s + sentence(2) + u" | "_s + QString::number(pick(1000)) + u" | "_s + chinese(1) +
                         u" |\n"_s;
            break;
        case 12:
            block = formulasAllowed ? u"$$\n"_s + formulas[pick(int(formulas.size()))] + u"\n$$"_s : sentence(20);
            break;
        case 13:
            block = u"---"_s;
            break;
        default:
            block = sentence(20 + pick(20));
            break;
        }
        block += u"\n\n"_s;
        utf8 += block.toUtf8().size();
        text += block;
    }
    return text;
}

// ---- one opening ----------------------------------------------------------

struct Opening {
    double firstPaintMs = 0;
    double restGrowthMb = 0;
    double peakGrowthMb = 0;
    QString failure;
};

// The y of a point inside the row below the selected first row: the
// selected row's background runs down from the first row's top; the next
// row starts where it ends.
std::optional<int> secondRowY(const X11Grabber &grabber, X11Probe::WindowId window, const QSize &size)
{
    const int x = kListLeft + 6; // inside the rows' left padding: no text
    const std::optional<QImage> strip = grabber.grab(window, QRect(x, 0, 1, size.height()));
    if (!strip)
        return std::nullopt;
    const QRgb selected = strip->pixel(0, kRowsTop);
    int y = kRowsTop;
    while (y < size.height() && strip->pixel(0, y) == selected)
        ++y;
    if (y >= size.height() - 30)
        return std::nullopt;
    return y + 24;
}

size_t bodyHash(const QImage &image)
{
    return qHashBits(image.constBits(), size_t(image.sizeInBytes()));
}

// Starts the program with the library of home, clicks the document's row
// and measures the opening.
Opening openOnce(const QString &program, const PrivateHome &home, const X11Probe::Connection &connection,
                 const X11Grabber &grabber, const X11Pointer &pointer, const QString &displayName,
                 const QString &shotPrefix)
{
    Opening opening;
    usePrivateHome(home);
    QProcess process;
    process.setProgram(program);
    process.setProcessEnvironment(X11Probe::displayEnvironment(displayName));
    process.setProcessChannelMode(QProcess::MergedChannels);
    X11Probe::killWithParent(process);
    process.start();
    const auto finish = [&](const QString &failure) {
        opening.failure = failure;
        if (const X11Probe::WindowId window = connection.findViewableWindow(u"Tessaline"_s))
            connection.requestClose(window);
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(5000);
        }
        return opening;
    };
    if (!process.waitForStarted(5000))
        return finish(u"could not start %1: %2"_s.arg(program, process.errorString()));
    const qint64 pid = process.processId();

    // The home screen, its mirror's first run done (two notes), and quiet.
    X11Probe::WindowId window = 0;
    const QDeadlineTimer shown(kStartTimeoutMs);
    while (!window && !shown.hasExpired() && process.state() == QProcess::Running) {
        window = connection.findViewableWindow(u"Tessaline"_s);
        QThread::msleep(20);
    }
    if (!window)
        return finish(u"no window: %1"_s.arg(QString::fromLocal8Bit(process.readAll())));
    const auto mirrored = [&] { return QDir(home.mirrorNotes()).entryList({u"*.md"_s}, QDir::Files).size() >= 2; };
    if (!ProgramWatch::waitUntilQuiet(pid, kStartTimeoutMs, mirrored))
        return finish(u"the program did not settle after its start (mirror's first run unfinished?)"_s);
    const std::optional<QRect> geometry = connection.geometry(window);
    if (!geometry)
        return finish(u"the window went away"_s);
    const std::optional<int> rowY = secondRowY(grabber, window, geometry->size());
    if (!rowY)
        return finish(u"the selected first row was not found"_s);
    if (!pointer.moveTo(window, QPoint(kListLeft + kListWidth / 2, *rowY)))
        return finish(u"the pointer could not be moved"_s);
    // The row's hover look is drawn before the click.
    QThread::msleep(300);
    if (!shotPrefix.isEmpty()) {
        if (const auto image = grabber.grab(window, QRect(QPoint(), geometry->size())))
            image->save(shotPrefix + u"-before.png"_s);
    }
    const std::optional<QImage> before = grabber.grab(window, kBodyBand);
    const std::optional<double> restBefore = ProgramWatch::residentMb(pid);
    if (!before || !restBefore || !ProgramWatch::resetPeak(pid))
        return finish(u"the editor or the memory could not be read before the click"_s);

    // The click, then the body read until it stays the same.
    std::vector<std::pair<double, size_t>> changes; // when the body changed, and to what
    size_t last = bodyHash(*before);
    QElapsedTimer clock;
    clock.start();
    pointer.click();
    double lastChangeMs = 0;
    while (clock.elapsed() < kOpenTimeoutMs) {
        const std::optional<QImage> body = grabber.grab(window, kBodyBand);
        const double at = elapsedMs(clock);
        if (!body)
            return finish(u"the window went away after the click"_s);
        const size_t hash = bodyHash(*body);
        if (hash != last) {
            changes.emplace_back(at, hash);
            last = hash;
            lastChangeMs = at;
        }
        if (!changes.empty() && at - lastChangeMs >= kSteadyMs)
            break;
        QThread::usleep(500);
    }
    if (changes.empty())
        return finish(u"the editor did not change within %1 s of the click"_s.arg(kOpenTimeoutMs / 1000));
    for (const auto &[at, hash] : changes) {
        if (hash == last) {
            opening.firstPaintMs = at;
            break;
        }
    }

    // At rest: the document read in full and its blocks measured.
    if (!ProgramWatch::waitUntilQuiet(pid, kRestTimeoutMs))
        return finish(u"the program did not come to rest within %1 s of the click"_s.arg(kRestTimeoutMs / 1000));
    const std::optional<double> rest = ProgramWatch::residentMb(pid);
    const std::optional<double> peak = ProgramWatch::peakResidentMb(pid);
    if (!rest || !peak)
        return finish(u"the memory could not be read at rest"_s);
    opening.restGrowthMb = *rest - *restBefore;
    opening.peakGrowthMb = *peak - *restBefore;
    ProgramWatch::printResidentParts(pid);
    if (!shotPrefix.isEmpty()) {
        if (const auto image = grabber.grab(window, QRect(QPoint(), geometry->size())))
            image->save(shotPrefix + u"-open.png"_s);
    }
    return finish({});
}

struct Size {
    const char *name;
    qsizetype bytes;
    std::optional<PrivateHome> home{};
    std::vector<double> firstPaintMs{};
    std::vector<double> restMb{};
    std::vector<double> peakMb{};
};

void printGoal(const char *what, double ratioOrMb, double min, double max, const char *relation, double goal,
               const char *unit)
{
    const bool met = ratioOrMb <= goal;
    std::printf("  %s: %.2f%s (median; %.2f to %.2f); goal %s %.2f%s: %s\n", what, ratioOrMb, unit, min, max, relation,
                goal, unit, met ? "met" : "NOT met");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rounds = kMinimumRounds;
    QString shotsDir;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        bool ok = true;
        if (args[i] == u"--shots"_s && i + 1 < args.size())
            shotsDir = args[++i];
        else
            rounds = args[i].toInt(&ok);
        if (!ok || rounds < 1) {
            std::fprintf(stderr, "usage: %s [rounds] [--shots DIR]\n", argv[0]);
            return 2;
        }
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!shotsDir.isEmpty())
        QDir().mkpath(shotsDir);

    const QTemporaryDir root;
    if (!root.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder\n");
        return 1;
    }
    std::vector<Size> sizes{{"100 KB", 100 * 1024}, {"1 MB", 1024 * 1024}, {"10 MB", 10 * 1024 * 1024}};
    for (Size &size : sizes) {
        size.home = makePrivateHome(root.filePath(QString::number(size.bytes)));
        if (!size.home) {
            std::fprintf(stderr, "cannot create a private HOME\n");
            return 1;
        }
        usePrivateHome(*size.home);
        QElapsedTimer writing;
        writing.start();
        QCoro::waitFor(writeBenchLibrary(size.home->library(), 1, {document(size.bytes)}));
        NotesDb::resetInstanceForTesting(); // closes the file before the program opens it
        std::fprintf(stderr, "%s library written in %.1f s\n", size.name, elapsedMs(writing) / 1000);
    }

    X11Probe::XvfbServer server;
    QString error;
    if (!server.start(kScreenSize, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const X11Probe::Connection connection(server.displayName());
    const X11Grabber grabber(server.displayName());
    const X11Pointer pointer(server.displayName());
    if (!connection.isOpen() || !grabber.isOpen() || !pointer.isOpen()) {
        std::fprintf(stderr, "cannot connect to %s (with XTEST)\n", qPrintable(server.displayName()));
        return 1;
    }
    const QString program = QStringLiteral(TESSALINE_RUNNER_PATH);
    for (int round = 0; round < rounds; ++round) {
        for (Size &size : sizes) {
            const QString shots = round == 0 && !shotsDir.isEmpty()
                                      ? shotsDir + u'/' + QString::fromLatin1(size.name).remove(u' ')
                                      : QString();
            const Opening opening = openOnce(program, *size.home, connection, grabber, pointer,
                                             server.displayName(), shots);
            if (!opening.failure.isEmpty()) {
                std::fprintf(stderr, "%s, round %d: %s\n", size.name, round + 1, qPrintable(opening.failure));
                return 1;
            }
            std::fprintf(stderr, "round %d, %s: first paint %.1f ms; growth %.1f MB at rest, %.1f MB at peak\n",
                         round + 1, size.name, opening.firstPaintMs, opening.restGrowthMb, opening.peakGrowthMb);
            size.firstPaintMs.push_back(opening.firstPaintMs);
            size.restMb.push_back(opening.restGrowthMb);
            size.peakMb.push_back(opening.peakGrowthMb);
        }
    }

    std::printf("bench_open: a document opened from the note list of the real program (private Xvfb %dx%d), "
                "from the click to the first painted screen of its editor, and the process's resident memory "
                "growth from just before the click; %d rounds, sizes interleaved\n",
                kScreenSize.width(), kScreenSize.height(), rounds);
    for (const Size &size : sizes) {
        std::printf("%s\n", size.name);
        printRow("first painted screen", summarise(size.firstPaintMs), kLabelWidth);
        printRow("resident growth at rest", summarise(size.restMb), kLabelWidth, "MB");
        printRow("resident growth at peak", summarise(size.peakMb), kLabelWidth, "MB");
    }
    const Size &small = sizes.front();
    const Size &large = sizes.back();
    const Summary smallMs = *summarise(small.firstPaintMs);
    const Summary largeMs = *summarise(large.firstPaintMs);
    std::printf("10 MB against 100 KB\n");
    const double ratio = largeMs.median / smallMs.median;
    printGoal("first painted screen", ratio, largeMs.min / smallMs.max, largeMs.max / smallMs.min, "<=", kTimeGoal,
              "x");
    bool met = ratio <= kTimeGoal;
    for (const auto &[what, smallMb, largeMb] :
         {std::tuple("growth at rest, above 100 KB's", small.restMb, large.restMb),
          std::tuple("growth at peak, above 100 KB's", small.peakMb, large.peakMb)}) {
        const Summary smallSummary = *summarise(smallMb);
        const Summary largeSummary = *summarise(largeMb);
        const double above = largeSummary.median - smallSummary.median;
        printGoal(what, above, largeSummary.min - smallSummary.max, largeSummary.max - smallSummary.min, "<=",
                  kMemoryGoalMb, " MB");
        met = met && above <= kMemoryGoalMb;
    }
    return met ? 0 : 1;
}
