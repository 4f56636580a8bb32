// Showing a document in the Markdown view at a column of 720 px. Sizes
// 100 KB, 1 MB and 10 MB of a generated document of varied blocks
// (headings, paragraphs with inline markup, lists, to-dos, quotes, code in
// three languages, tables, rules; no images or formulas).
//
// First display: the bench launches itself once per size and round; the
// child builds the view inside a scroll area of 760 x 900, shows it and
// reports the wall time until the view's first paint has ended, and how far
// its resident memory grew from just before the view was made (the document
// already in memory), at that paint and once the whole document is read and
// every block's height measured. Goals, on the medians: the 10 MB first
// display at most 2x the 100 KB one; the view's memory growth, all
// measured, at 10 MB at most 50 MB above its growth at 100 KB.
//
// Warm: in this process, round after round, the view reading and laying
// out every block (outside a scroll area, as a host without one gets)
// beside a plain QTextLayout of the same text laid out at the same width,
// at 100 KB and 1 MB, interleaved (the first side alternating), the
// process's CPU time (the view's worker thread that reads a long document
// included).
// Goal, on the medians: at most 2.5x the anchor at 1 MB. The anchor's own
// first layout in a fresh process is printed beside the view's first
// display for reference.
//
//     bench_view [rounds, default 5, at least 5]

#include "app/ui/markdown/markdown_view.h"
#include "bench/bench_summary.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QScrollArea>
#include <QTextLayout>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <time.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr double kColumn = 720;
constexpr double kFontSize = 15.5;
constexpr double kWarmGoal = 2.5;
constexpr double kFirstDisplayGoal = 2.0;
constexpr double kMemoryGoalMb = 50;
constexpr int kLabelWidth = 34;

double processMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double residentMb()
{
    QFile statm(u"/proc/self/statm"_s);
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Varied blocks from a fixed seed; each size is the start of one stream.
QString document(qsizetype bytes)
{
    std::mt19937 random(20261216);
    auto pick = [&random](int n) { return int(random() % unsigned(n)); };
    const QStringList words{u"orchard"_s, u"river"_s, u"light"_s, u"stone"_s, u"算法"_s, u"记录"_s, u"window"_s,
                            u"measure"_s, u"quiet"_s, u"letter"_s, u"garden"_s, u"north"_s, u"数据"_s, u"field"_s};
    auto sentence = [&](int count) {
        QString text;
        for (int i = 0; i < count; ++i) {
            if (i)
                text += u' ';
            QString word = words[pick(int(words.size()))];
            switch (pick(14)) {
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
            default:
                break;
            }
            text += word;
        }
        return text + u'.';
    };
    const QString code[] = {
        u"```python\ndef mean(values):\n    return sum(values) / len(values)  # average\n```"_s,
        u"```js\nconst rows = await load('rows');\nconsole.log(`n=${rows.length}`);\n```"_s,
        u"```sql\nselect row, count(*) from trees group by row -- per row\n```"_s,
    };
    QString text;
    qsizetype utf8 = 0;
    while (utf8 < bytes) {
        QString block;
        switch (pick(12)) {
        case 0:
            block = QString(pick(3) + 1, u'#') + u' ' + sentence(3 + pick(4));
            break;
        case 1:
        case 2:
        case 3:
            block = sentence(12 + pick(30)) + u'\n' + sentence(8 + pick(12));
            break;
        case 4:
            for (int i = 0; i < 3; ++i)
                block += u"- "_s + sentence(4 + pick(8)) + u'\n';
            break;
        case 5:
            for (int i = 0; i < 3; ++i)
                block += QString::number(i + 1) + u". "_s + sentence(4 + pick(8)) + u'\n';
            break;
        case 6:
            block = u"- [x] "_s + sentence(5) + u"\n- [ ] "_s + sentence(6);
            break;
        case 7:
            block = u"> "_s + sentence(10 + pick(10));
            break;
        case 8:
            block = code[pick(3)];
            break;
        case 9:
            block = u"| a | b | c |\n|:--|:-:|--:|\n"_s;
            for (int i = 0; i < 3; ++i)
                block += u"| "_s + sentence(2) + u" | "_s + QString::number(pick(1000)) + u" | "_s + sentence(1)
                         + u" |\n"_s;
            break;
        case 10:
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

// The view that says when its first paint has ended.
class WatchedView final : public MarkdownView {
public:
    using MarkdownView::MarkdownView;
    bool painted = false;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        MarkdownView::paintEvent(event);
        painted = true;
    }
};

// The text as one paragraph whose source lines stay lines.
QString asOneParagraph(const QString &text)
{
    QString lines = text;
    lines.replace(u'\n', QChar::LineSeparator);
    return lines;
}

QFont anchorFont()
{
    QFont font;
    font.setPixelSize(int(kFontSize));
    return font;
}

// Lays layout out in lines of the column's width; gives its height.
double layOutAnchor(QTextLayout &layout)
{
    layout.setCacheEnabled(true);
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(kColumn);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

// Child: the view's first display; prints "<ms> <resident growth MB>".
int firstDisplayChild(qsizetype bytes)
{
    const QString text = document(bytes);
    const double before = residentMb();
    QElapsedTimer timer;
    timer.start();
    QScrollArea area;
    area.setWidgetResizable(true);
    auto *view = new WatchedView(text, kFontSize, kColumn, Qt::AlignLeft | Qt::AlignTop);
    area.setWidget(view);
    area.resize(760, 900);
    area.show();
    while (!view->painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double elapsed = elapsedMs(timer);
    const double shown = residentMb() - before;
    // Then every block read and measured, far layouts dropped.
    while (!view->hasAllBlocks() || !view->isRefined())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("%.3f %.3f %.3f\n", elapsed, shown, residentMb() - before);
    return 0;
}

// Child: a plain QTextLayout's first layout and paint of the same text.
int anchorChild(qsizetype bytes)
{
    const QString lines = asOneParagraph(document(bytes));
    QElapsedTimer timer;
    timer.start();
    QTextLayout layout(lines, anchorFont());
    const double height = layOutAnchor(layout);
    QImage screen(760, 900, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::white);
    QPainter painter(&screen);
    layout.draw(&painter, QPointF(0, 0), {}, QRectF(0, 0, 760, 900));
    painter.end();
    std::printf("%.3f 0 0\n", elapsedMs(timer));
    return height > 0 ? 0 : 1;
}

struct ChildFigures {
    std::vector<double> ms;
    std::vector<double> shownMb;
    std::vector<double> settledMb;
};

bool runChild(const char *mode, qsizetype bytes, ChildFigures &figures)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode), QString::number(bytes)});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "bench_view: the %s child failed: %s\n", mode, child.readAllStandardError().constData());
        return false;
    }
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 3)
        return false;
    figures.ms.push_back(fields[0].toDouble());
    figures.shownMb.push_back(fields[1].toDouble());
    figures.settledMb.push_back(fields[2].toDouble());
    return true;
}

double oursWarm(const QString &text)
{
    const double start = processMs();
    MarkdownView view(text, kFontSize, kColumn, Qt::AlignLeft | Qt::AlignTop);
    int height = view.layoutAt(int(kColumn));
    while (!view.hasAllBlocks()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        height = view.layoutAt(int(kColumn));
    }
    const double elapsed = processMs() - start;
    if (height <= 0 || !view.isRefined())
        std::fprintf(stderr, "bench_view: the view did not lay out every block\n");
    return elapsed;
}

double anchorWarm(const QString &lines)
{
    const double start = processMs();
    QTextLayout layout(lines, anchorFont());
    const double height = layOutAnchor(layout);
    const double elapsed = processMs() - start;
    if (height <= 0)
        std::fprintf(stderr, "bench_view: the anchor laid out nothing\n");
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--first-display") == 0)
        return firstDisplayChild(std::atoll(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "--anchor") == 0)
        return anchorChild(std::atoll(argv[2]));
    const int rounds = std::max(kMinimumRounds, argc > 1 ? std::atoi(argv[1]) : kMinimumRounds);
    // Progress shows as it happens, also through a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    struct Size {
        const char *name;
        qsizetype bytes;
        bool warm;
    };
    const Size sizes[] = {{"100 KB", 100 * 1024, true}, {"1 MB", 1024 * 1024, true}, {"10 MB", 10 * 1024 * 1024, false}};

    std::printf("bench_view: first display of the Markdown view in a fresh process (wall time until its first "
                "paint; resident growth from just before the view), %d rounds\n",
                rounds);
    std::vector<Summary> firstMs;
    std::vector<Summary> growthMb;
    for (const Size &size : sizes) {
        ChildFigures ours;
        ChildFigures anchor;
        for (int round = 0; round < rounds; ++round) {
            if (!runChild("--first-display", size.bytes, ours) || !runChild("--anchor", size.bytes, anchor))
                return 1;
        }
        std::printf("%s\n", size.name);
        const Summary ms = *summarise(ours.ms);
        const Summary mb = *summarise(ours.settledMb);
        printRow("MarkdownView first display", ms, kLabelWidth);
        printRow("QTextLayout first layout + paint", summarise(anchor.ms), kLabelWidth);
        printRow("MarkdownView growth at first paint", summarise(ours.shownMb), kLabelWidth, "MB");
        printRow("MarkdownView growth all measured", mb, kLabelWidth, "MB");
        firstMs.push_back(ms);
        growthMb.push_back(mb);
    }
    const double timeRatio = firstMs.back().median / firstMs.front().median;
    const bool timeMet = timeRatio <= kFirstDisplayGoal;
    std::printf("first display 10 MB vs 100 KB: %.2fx (median; min %.2fx, max %.2fx); goal <= %.2fx: %s\n", timeRatio,
                firstMs.back().min / firstMs.front().min, firstMs.back().max / firstMs.front().max, kFirstDisplayGoal,
                timeMet ? "met" : "NOT met");
    const double growth = growthMb.back().median - growthMb.front().median;
    const bool memoryMet = growth <= kMemoryGoalMb;
    std::printf("resident growth 100 KB -> 10 MB: %.1f MB (median; min %.1f, max %.1f); goal <= %.0f MB: %s\n", growth,
                growthMb.back().min - growthMb.front().max, growthMb.back().max - growthMb.front().min, kMemoryGoalMb,
                memoryMet ? "met" : "NOT met");

    std::printf("bench_view: warm, every block laid out at %d px, beside a plain QTextLayout of the same text "
                "(process CPU time, %d rounds)\n",
                int(kColumn), rounds);
    bool warmMet = true;
    for (const Size &size : sizes) {
        if (!size.warm)
            continue;
        const QString text = document(size.bytes);
        const QString lines = asOneParagraph(text);
        std::vector<double> mine;
        std::vector<double> anchor;
        for (int round = 0; round < rounds; ++round) {
            if (round % 2 == 0) {
                mine.push_back(oursWarm(text));
                anchor.push_back(anchorWarm(lines));
            } else {
                anchor.push_back(anchorWarm(lines));
                mine.push_back(oursWarm(text));
            }
        }
        std::printf("%s\n", size.name);
        const Summary oursSummary = *summarise(mine);
        const Summary anchorSummary = *summarise(anchor);
        printRow("MarkdownView", oursSummary, kLabelWidth);
        printRow("QTextLayout", anchorSummary, kLabelWidth);
        const bool met = printVerdict("MarkdownView", oursSummary, anchorSummary, kWarmGoal);
        if (size.bytes == 1024 * 1024)
            warmMet = met;
    }
    return timeMet && memoryMet && warmMet ? 0 : 1;
}
