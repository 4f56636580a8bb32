// Showing a mind map: parsing its outline, laying out the tree (every card's
// text measured in the application font) and painting the first frame of
// the canvas, fitted, into a 1180 x 780 image, as the editor does when a map
// opens; and the parse alone. Outlines of 500, 5,000 and 20,000 nodes of the
// same shape are timed in the same process, interleaved round by round (the
// first size turning): each size's anchor is the same work on fewer nodes.
//
// Each figure is the thread's CPU time of one round, min / median / max.
// Goals, on the medians: the cost grows at most linearly, so 10x the nodes
// (500 to 5,000) take at most 12x the time and 4x the nodes (5,000 to
// 20,000) at most 4.5x.
//
//     bench_mindmap [rounds, default 5, at least 5]

#include "app/data/notes/mind_map.h"
#include "app/ui/mind_map/mind_map_view.h"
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
constexpr int kLargestNodes = 20000;
constexpr double kGoalRatio = 12;
constexpr double kFourfoldGoal = 4.5;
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

// The outline parsed alone.
double parseOnce(const QString &text, int expectedNodes)
{
    const double start = threadMs();
    const MindMapNode root = parseMindMapMarkdown(text);
    const double elapsed = threadMs() - start;
    qsizetype nodes = 0;
    std::function<void(const MindMapNode &)> count = [&](const MindMapNode &node) {
        ++nodes;
        for (const MindMapNode &child : node.children)
            count(child);
    };
    count(root);
    if (nodes != expectedNodes)
        std::fprintf(stderr, "bench_mindmap: parsed %lld nodes, expected %lld\n", static_cast<long long>(nodes),
                     static_cast<long long>(expectedNodes));
    return elapsed;
}

// One map shown: parse + layout when the outline is set, the fit, and the
// first paint.
double showOnce(const QString &text, int expectedBoxes)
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


// Each work of each size once per round, the sizes' order turning round
// by round so that none always runs first.
std::vector<std::vector<double>> timeSizes(const std::vector<std::pair<QString, int>> &maps,
                                           const std::function<double(const QString &, int)> &work, int rounds)
{
    std::vector<std::vector<double>> times(maps.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t i = 0; i < maps.size(); ++i) {
            const size_t at = (i + size_t(round)) % maps.size();
            times[at].push_back(work(maps[at].first, maps[at].second));
        }
    }
    return times;
}

// The three sizes' rows and the two verdicts on them.
bool report(const char *what, const std::vector<std::vector<double>> &times)
{
    std::printf("%s (thread CPU time)\n", what);
    const std::optional<Summary> small = summarise(times[0]);
    const std::optional<Summary> large = summarise(times[1]);
    const std::optional<Summary> largest = summarise(times[2]);
    printRow("500 nodes", small, kLabelWidth);
    printRow("5,000 nodes", large, kLabelWidth);
    printRow("20,000 nodes", largest, kLabelWidth);
    const bool tenfold = printVerdict("5,000 against 500 nodes (10x)", *large, *small, kGoalRatio);
    const bool fourfold = printVerdict("20,000 against 5,000 nodes (4x)", *largest, *large, kFourfoldGoal);
    return tenfold && fourfold;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = std::max(kMinimumRounds, argc > 1 ? std::atoi(argv[1]) : kMinimumRounds);
    const std::vector<std::pair<QString, int>> maps = {
        {outline(kSmallNodes), kSmallNodes}, {outline(kLargeNodes), kLargeNodes}, {outline(kLargestNodes), kLargestNodes}};
    showOnce(maps[0].first, kSmallNodes); // warms fonts and caches for every size

    const bool parsed = report("Mind map: parsing the outline", timeSizes(maps, parseOnce, rounds));
    std::printf("\n");
    const bool shown = report(
        qPrintable(u"Mind map: parse + layout + first paint at %1x%2"_s.arg(kView.width()).arg(kView.height())),
        timeSizes(maps, showOnce, rounds));
    return parsed && shown ? 0 : 1;
}
