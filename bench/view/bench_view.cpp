// Showing a document: parse + build + layout of the Markdown view at a
// column of 720 px, beside Qt's own QTextDocument::setMarkdown + layout of
// the same text at the same width, in the same process, interleaved round by
// round (the first side alternating). Sizes 100 KB, 1 MB and 10 MB of a
// generated document of varied blocks (headings, paragraphs with inline
// markup, lists, to-dos, quotes, code in three languages, tables, rules;
// no images or formulas, which the anchor cannot show either).
//
// The anchor runs at 100 KB and 1 MB only: QTextDocument keeps every table
// as a frame and rescans its frames at each table it adds, so at 10 MB it
// grows quadratically and one round takes many minutes.
//
// Each figure is the thread's CPU time of one round, min / median / max.
// Goals, on the medians: at 1 MB at most 1.5x the anchor; the cost grows
// linearly (the time per megabyte at 10 MB no more than 1.25x the time per
// megabyte at 100 KB).
//
//     bench_view [rounds, default 5, at least 5]

#include "app/ui/markdown_view.h"
#include "bench/bench_summary.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextDocument>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <time.h>

using namespace Qt::StringLiterals;

namespace {

constexpr double kColumn = 720;
constexpr double kFontSize = 15.5;
constexpr double kGoalRatio = 1.5;
constexpr double kGrowthTolerance = 1.25;
constexpr int kLabelWidth = 34;

double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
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

double oursOnce(const QString &text)
{
    const double start = threadMs();
    MarkdownView view(text, kFontSize, kColumn, Qt::AlignLeft | Qt::AlignTop);
    const int height = view.layoutAt(int(kColumn));
    const double elapsed = threadMs() - start;
    if (height <= 0)
        std::fprintf(stderr, "bench_view: the view laid out nothing\n");
    return elapsed;
}

double anchorOnce(const QString &text)
{
    const double start = threadMs();
    QTextDocument document;
    QFont font = document.defaultFont();
    font.setPixelSize(int(kFontSize));
    document.setDefaultFont(font);
    document.setMarkdown(text);
    document.setTextWidth(kColumn);
    const double height = document.size().height();
    const double elapsed = threadMs() - start;
    if (height <= 0)
        std::fprintf(stderr, "bench_view: the anchor laid out nothing\n");
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rounds = std::max(kMinimumRounds, argc > 1 ? std::atoi(argv[1]) : kMinimumRounds);
    // Progress shows as it happens, also through a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    struct Size {
        const char *name;
        qsizetype bytes;
        bool withAnchor;
    };
    const Size sizes[] = {{"100 KB", 100 * 1024, true}, {"1 MB", 1024 * 1024, true}, {"10 MB", 10 * 1024 * 1024, false}};
    std::vector<Summary> ours;
    std::printf("bench_view: Markdown view parse + build + layout at %d px, beside QTextDocument::setMarkdown + "
                "layout (thread CPU time, %d rounds)\n",
                int(kColumn), rounds);
    bool met = true;
    for (const Size &size : sizes) {
        const QString text = document(size.bytes);
        std::vector<double> mine;
        std::vector<double> anchor;
        for (int round = 0; round < rounds; ++round) {
            if (!size.withAnchor) {
                mine.push_back(oursOnce(text));
            } else if (round % 2 == 0) {
                mine.push_back(oursOnce(text));
                anchor.push_back(anchorOnce(text));
            } else {
                anchor.push_back(anchorOnce(text));
                mine.push_back(oursOnce(text));
            }
        }
        const Summary oursSummary = *summarise(mine);
        std::printf("%s (%lld blocks, %lld UTF-16 units)\n", size.name,
                    static_cast<long long>(text.count(u"\n\n"_s)), static_cast<long long>(text.size()));
        printRow("MarkdownView", oursSummary, kLabelWidth);
        if (size.withAnchor) {
            const Summary anchorSummary = *summarise(anchor);
            printRow("QTextDocument::setMarkdown", anchorSummary, kLabelWidth);
            const bool sizeMet = printVerdict("MarkdownView", oursSummary, anchorSummary, kGoalRatio);
            if (size.bytes == 1024 * 1024)
                met = met && sizeMet;
        }
        ours.push_back(oursSummary);
    }
    const double perMbSmall = ours.front().median / (100.0 / 1024);
    const double perMbLarge = ours.back().median / 10.0;
    const bool linear = perMbLarge <= perMbSmall * kGrowthTolerance;
    std::printf("growth: %.1f ms per MB at 100 KB, %.1f ms per MB at 10 MB (%.2fx); goal <= %.2fx: %s\n", perMbSmall,
                perMbLarge, perMbLarge / perMbSmall, kGrowthTolerance, linear ? "met" : "NOT met");
    return met && linear ? 0 : 1;
}
