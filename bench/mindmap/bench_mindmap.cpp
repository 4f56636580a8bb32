// Showing a mind map: parsing its outline, laying out the tree (every card's
// text measured in the application font) and painting the first frame of
// the canvas, fitted, into a 1180 x 780 image, as the editor does when a map
// opens. A 5,000-node outline is timed beside a 500-node outline of the same
// shape in the same process, interleaved round by round (the first side
// alternating): the anchor is the same work on a tenth of the nodes.
//
// Each figure is the thread's CPU time of one round, min / median / max.
// Goal, on the medians: the cost grows at most linearly, so 10x the nodes
// take at most 12x the time.
//
//     bench_mindmap [rounds, default 5, at least 5]

#include "app/ui/mind_map_view.h"
#include "bench/bench_summary.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <time.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kLargeNodes = 5000;
constexpr int kSmallNodes = 500;
constexpr double kGoalRatio = 12;
constexpr int kLabelWidth = 40;
const QSize kView(1180, 780);

double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// An outline of exactly nodes nodes (the root included): branches of up to
// eight children, four levels deep, titles of one to nine words in English
// and Chinese, every seventh node linking a note or a file.
QString outline(int nodes)
{
    std::mt19937 random(20261216);
    const QStringList words{u"orchard"_s, u"river"_s, u"算法"_s, u"light"_s, u"记录"_s, u"measure"_s,
                            u"quiet"_s,   u"数据"_s,  u"garden"_s, u"north"_s, u"field"_s, u"letter"_s};
    QString text = u"# Bench map\n"_s;
    int made = 1;
    std::function<void(int)> branch = [&](int depth) {
        for (int child = 0; child < 8 && made < nodes; ++child) {
            QString title;
            const int count = 1 + int(random() % 9);
            for (int w = 0; w < count; ++w)
                title += (w ? u" "_s : QString()) + words[int(random() % unsigned(words.size()))];
            if (made % 7 == 0)
                title += made % 2 ? u" [Spec](note:n"_s + QString::number(made) + u")"_s : u" [a](file:notes/a.md)"_s;
            text += QString(2 * (depth - 1), u' ') + u"- "_s + title + u'\n';
            ++made;
            if (depth < 4)
                branch(depth + 1);
        }
    };
    while (made < nodes)
        branch(1);
    return text;
}

// One map shown: parse + layout when the outline is set, the fit, and the
// first paint.
double showOnce(const QString &text, qsizetype expectedBoxes)
{
    QImage frame(kView, QImage::Format_ARGB32_Premultiplied);
    const double start = threadMs();
    MindMapView view;
    view.resize(kView);
    view.setMarkdown(text);
    view.resetView();
    view.render(&frame);
    const double elapsed = threadMs() - start;
    if (view.layout().boxes.size() != expectedBoxes)
        std::fprintf(stderr, "bench_mindmap: laid out %lld cards, expected %lld\n",
                     static_cast<long long>(view.layout().boxes.size()), static_cast<long long>(expectedBoxes));
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = std::max(kMinimumRounds, argc > 1 ? std::atoi(argv[1]) : kMinimumRounds);
    const QString large = outline(kLargeNodes);
    const QString small = outline(kSmallNodes);
    showOnce(small, kSmallNodes); // warms fonts and caches for both sides

    std::vector<double> largeMs;
    std::vector<double> smallMs;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            largeMs.push_back(showOnce(large, kLargeNodes));
            smallMs.push_back(showOnce(small, kSmallNodes));
        } else {
            smallMs.push_back(showOnce(small, kSmallNodes));
            largeMs.push_back(showOnce(large, kLargeNodes));
        }
    }
    const std::optional<Summary> largeSummary = summarise(largeMs);
    const std::optional<Summary> smallSummary = summarise(smallMs);
    std::printf("Mind map: parse + layout + first paint at %dx%d (thread CPU time)\n", kView.width(),
                kView.height());
    printRow("5,000 nodes (project)", largeSummary, kLabelWidth);
    printRow("500 nodes (anchor: a tenth of the nodes)", smallSummary, kLabelWidth);
    const bool met = printVerdict("10x the nodes", *largeSummary, *smallSummary, kGoalRatio);
    return met ? 0 : 1;
}
