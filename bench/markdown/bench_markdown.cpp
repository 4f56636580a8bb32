// Markdown parsing at 1, 10 and 20 MB: our parser against md4c doing the
// same work on the same generated document, interleaved round by round.
//
// The document is made of varied blocks drawn with a fixed seed (headings,
// paragraphs of one to four lines with inline markup, bullet, ordered and
// to-do items, quotes, code fences, tables, formulas, images, rules), so
// no size is one template repeated; each size is the start of the same
// stream of blocks.
//
// Our side: parseMarkdownBlocks over the QString the application holds,
// then parseInline on the text of every block that carries inline markup
// (headings, paragraphs, quotes, items, table cells). The blocks live until
// the round ends; each block's runs are dropped once made.
//
// The anchor: md4c over the UTF-8 bytes of the same text (GitHub dialect
// plus LaTeX math spans), building the same output through its callbacks:
// a record per block holding its type and text, kept until the round ends,
// and a run holding its text for every text piece outside code, dropped
// when its block closes. A further row, md4c with empty callbacks, shows
// what building the output costs the anchor; it is printed, not judged.
// Neither side is charged for the UTF-16 / UTF-8 conversion.
//
// Each figure is the thread's CPU time of one parse (the machine may be
// shared), as min / median / max over the rounds; within a round the two
// sides run back to back, the first alternating. Two heap states:
// - warm: the allocator keeps freed pages, so a round reuses the memory of
//   the one before: the parsing itself;
// - cold: every free page is handed back to the system before each parse,
//   so the parse also pays the first touch of all the memory it fills (on
//   a virtual machine a page fault can cost tens of microseconds). The
//   fresh pages each side touched are printed beside.
// Goals, judged on the medians under each state: at every size ours at
// most 1.5x the anchor, and the ratio at the largest size no worse than
// at the smallest.
//
//     bench_markdown [rounds, default 7, at least 5]

#include "app/data/markdown/inline_markdown.h"
#include "app/data/markdown/markdown_blocks.h"
#include "bench/bench_summary.h"

#include <md4c.h>

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kMegabyte = 1024 * 1024;
constexpr qsizetype kSizesMb[] = {1, 10, 20};
constexpr int kDefaultRounds = 7;
constexpr double kGoalRatio = 1.5;
// Rounds on a shared machine swing by a few percent; a ratio that grows by
// less than this from the smallest to the largest size counts as flat.
constexpr double kRatioGrowthTolerance = 1.10;
constexpr int kLabelWidth = 30;
// Above any size the bench allocates: the allocator keeps every page.
constexpr int kKeepPagesThreshold = 1 << 30;

// What the timed work returns is summed here, so it cannot be optimised away.
qsizetype resultSink = 0;

// Draws the document's pieces; one fixed seed makes every run alike.
class Generator {
public:
    QString document(qsizetype utf8Bytes)
    {
        m_random.seed(20261216);
        QString text;
        qsizetype bytes = 0;
        while (bytes < utf8Bytes) {
            const QString block = this->block();
            bytes += block.toUtf8().size();
            text += block;
        }
        return text;
    }

private:
    int below(int n) { return static_cast<int>(m_random() % static_cast<unsigned>(n)); }
    bool chance(int percent) { return below(100) < percent; }

    QString word()
    {
        static const char16_t *const words[] = {
            u"note",   u"river",   u"garden", u"quiet",   u"signal", u"paper",   u"window",  u"harbour",
            u"letter", u"morning", u"cable",  u"stone",   u"orbit",  u"lantern", u"meadow",  u"engine",
            u"silver", u"thread",  u"market", u"compass", u"winter", u"copper",  u"journal", u"bridge",
            u"café",   u"naïve",   u"Zürich", u"中文",    u"内容",   u"标点",    u"日本語",  u"Привет"};
        return QString::fromUtf16(words[below(std::size(words))]);
    }

    QString words(int count)
    {
        QString out;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                out += u' ';
            out += word();
        }
        return out;
    }

    // Prose with inline markup now and then, and the odd stray marker.
    QString prose(int wordCount)
    {
        QString out;
        for (int i = 0; i < wordCount; ++i) {
            if (i > 0)
                out += u' ';
            switch (below(40)) {
            case 0:
                out += u"**"_s + words(1 + below(3)) + u"**"_s;
                break;
            case 1:
                out += u'*' + words(1 + below(2)) + u'*';
                break;
            case 2:
                out += u'`' + word() + u"()`"_s;
                break;
            case 3:
                out += u'[' + words(1 + below(2)) + u"](note:"_s + QString::number(below(100000)) + u')';
                break;
            case 4:
                out += u"[site](https://example.com/"_s + word() + u')';
                break;
            case 5:
                out += u"~~"_s + words(1 + below(2)) + u"~~"_s;
                break;
            case 6:
                out += u"$x^{"_s + QString::number(below(100)) + u"} + y$"_s;
                break;
            case 7:
                out += u"\\$"_s + QString::number(below(1000));
                break;
            case 8:
                out += u"5 * 3"_s;
                break;
            default:
                out += word();
            }
        }
        return out;
    }

    QString block()
    {
        switch (below(20)) {
        case 0:
        case 1:
            return QString(1 + below(6), u'#') + u' ' + prose(2 + below(6)) + u"\n\n"_s;
        case 2:
        case 3:
        case 4:
        case 5:
        case 6: {
            QString p;
            for (int line = 1 + below(4); line > 0; --line)
                p += prose(6 + below(30)) + u'\n';
            return p + u'\n';
        }
        case 7:
        case 8:
            return list(u"- "_s);
        case 9:
            return list(u"* "_s);
        case 10: {
            QString l;
            for (int i = 1, n = 2 + below(6); i <= n; ++i)
                l += QString::number(i) + (chance(50) ? u". "_s : u") "_s) + prose(3 + below(12)) + u'\n';
            return l + u'\n';
        }
        case 11: {
            QString l;
            for (int n = 1 + below(6); n > 0; --n)
                l += (chance(40) ? u"- [x] "_s : u"- [ ] "_s) + prose(2 + below(10)) + u'\n';
            return l + u'\n';
        }
        case 12: {
            QString q;
            for (int n = 1 + below(4); n > 0; --n)
                q += u"> "_s + prose(4 + below(20)) + u'\n';
            return q + u'\n';
        }
        case 13:
            return codeFence();
        case 14:
            return table();
        case 15:
            if (chance(50))
                return u"$$ E = mc^"_s + QString::number(below(9)) + u" $$\n\n"_s;
            return u"$$\n\\int_0^"_s + QString::number(below(100)) + u" f(x)\\,dx\n= \\sum_{k} a_k\n$$\n\n"_s;
        case 16: {
            QString image =
                u"![](images/"_s + word() + QString::number(below(1000)) + (chance(10) ? u".mp4)"_s : u".png)"_s);
            if (chance(60))
                image += u"{width="_s + QString::number(20 + below(81)) + u"% align="_s +
                         (chance(50) ? u"left"_s : u"right"_s) + u'}';
            return image + u"\n\n"_s;
        }
        case 17:
            return chance(50) ? u"---\n\n"_s : u"***\n\n"_s;
        default: {
            // A long paragraph of running prose, a single line.
            return prose(40 + below(80)) + u"\n\n"_s;
        }
        }
    }

    QString list(const QString &marker)
    {
        QString l;
        for (int n = 1 + below(8); n > 0; --n)
            l += marker + prose(2 + below(14)) + u'\n';
        return l + u'\n';
    }

    QString codeFence()
    {
        static const char16_t *const languages[] = {u"cpp", u"python", u"", u"js", u"Rust"};
        QString c = u"```"_s + QString::fromUtf16(languages[below(std::size(languages))]) + u'\n';
        for (int n = 1 + below(10); n > 0; --n)
            c +=
                QString(below(4) * 2, u' ') + u"call("_s + word() + u", **"_s + QString::number(below(100)) + u");\n"_s;
        return c + u"```\n\n"_s;
    }

    QString table()
    {
        const int columns = 2 + below(4);
        QString t = u"|"_s;
        for (int c = 0; c < columns; ++c)
            t += u' ' + words(1 + below(2)) + u" |"_s;
        t += u"\n|"_s;
        static const char16_t *const separators[] = {u"---", u":--", u"--:", u":-:"};
        for (int c = 0; c < columns; ++c)
            t += QString::fromUtf16(separators[below(4)]) + u'|';
        t += u'\n';
        for (int rows = 1 + below(8); rows > 0; --rows) {
            t += u'|';
            for (int c = 0; c < columns; ++c)
                t += u' ' + prose(1 + below(4)) + u" |"_s;
            t += u'\n';
        }
        return t + u'\n';
    }

    std::mt19937 m_random;
};

// Our side; the count keeps the work from being optimised away.
qsizetype parseOurs(const QString &text)
{
    const QList<MdBlock> blocks = parseMarkdownBlocks(text);
    qsizetype count = blocks.size();
    for (const MdBlock &block : blocks) {
        if (block.rows) {
            for (const QStringList &row : *block.rows) {
                for (const QString &cell : row)
                    count += parseInline(cell).size();
            }
        } else if (block.type != MdType::code && block.type != MdType::math && block.type != MdType::image &&
                   block.type != MdType::hr) {
            count += parseInline(block.text).size();
        }
    }
    return count;
}

// The anchor's output: blocks kept, runs dropped per block.
struct AnchorBlock {
    MD_BLOCKTYPE type;
    std::string text;
};

struct AnchorRun {
    std::string text;
    int span = -1; // the innermost span's MD_SPANTYPE; -1 for plain text
};

struct AnchorOutput {
    std::vector<AnchorBlock> blocks;
    std::vector<AnchorRun> runs;
    std::vector<MD_SPANTYPE> openSpans;
    bool inCode = false;
    qsizetype count = 0;
};

// Containers hold other blocks and no text of their own.
bool isContainer(MD_BLOCKTYPE type)
{
    switch (type) {
    case MD_BLOCK_DOC:
    case MD_BLOCK_QUOTE:
    case MD_BLOCK_UL:
    case MD_BLOCK_OL:
    case MD_BLOCK_TABLE:
    case MD_BLOCK_THEAD:
    case MD_BLOCK_TBODY:
    case MD_BLOCK_TR:
        return true;
    default:
        return false;
    }
}

constexpr unsigned kMd4cFlags = MD_DIALECT_GITHUB | MD_FLAG_LATEXMATHSPANS;

qsizetype parseAnchor(const QByteArray &utf8)
{
    MD_PARSER parser{};
    parser.flags = kMd4cFlags;
    parser.enter_block = [](MD_BLOCKTYPE type, void *, void *userdata) {
        auto *out = static_cast<AnchorOutput *>(userdata);
        if (!isContainer(type)) {
            out->blocks.push_back(AnchorBlock{type, {}});
            out->inCode = type == MD_BLOCK_CODE;
        }
        return 0;
    };
    parser.leave_block = [](MD_BLOCKTYPE type, void *, void *userdata) {
        auto *out = static_cast<AnchorOutput *>(userdata);
        if (!isContainer(type)) {
            out->count += static_cast<qsizetype>(out->runs.size());
            out->runs.clear();
        }
        return 0;
    };
    parser.enter_span = [](MD_SPANTYPE type, void *, void *userdata) {
        static_cast<AnchorOutput *>(userdata)->openSpans.push_back(type);
        return 0;
    };
    parser.leave_span = [](MD_SPANTYPE, void *, void *userdata) {
        static_cast<AnchorOutput *>(userdata)->openSpans.pop_back();
        return 0;
    };
    parser.text = [](MD_TEXTTYPE, const MD_CHAR *text, MD_SIZE size, void *userdata) {
        auto *out = static_cast<AnchorOutput *>(userdata);
        if (out->blocks.empty())
            return 0;
        out->blocks.back().text.append(text, size);
        if (!out->inCode)
            out->runs.push_back(
                AnchorRun{std::string(text, size), out->openSpans.empty() ? -1 : out->openSpans.back()});
        return 0;
    };
    AnchorOutput out;
    md_parse(utf8.constData(), static_cast<MD_SIZE>(utf8.size()), &parser, &out);
    return out.count + static_cast<qsizetype>(out.blocks.size());
}

qsizetype parseBareMd4c(const QByteArray &utf8)
{
    MD_PARSER parser{};
    parser.flags = kMd4cFlags;
    parser.enter_block = [](MD_BLOCKTYPE, void *, void *userdata) {
        ++*static_cast<qsizetype *>(userdata);
        return 0;
    };
    parser.leave_block = [](MD_BLOCKTYPE, void *, void *) { return 0; };
    parser.enter_span = [](MD_SPANTYPE, void *, void *userdata) {
        ++*static_cast<qsizetype *>(userdata);
        return 0;
    };
    parser.leave_span = [](MD_SPANTYPE, void *, void *) { return 0; };
    parser.text = [](MD_TEXTTYPE, const MD_CHAR *, MD_SIZE, void *) { return 0; };
    qsizetype count = 0;
    md_parse(utf8.constData(), static_cast<MD_SIZE>(utf8.size()), &parser, &count);
    return count;
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// One timed call: the thread's CPU time, and the pages it touched for the
// first time. A cold call first hands every free page back to the system.
struct Call {
    double ms = 0;
    long faults = 0;
};

template <typename Work>
Call timed(Work work, bool cold)
{
    if (cold)
        malloc_trim(0);
    const long faults = minorFaults();
    const double start = threadCpuMs();
    resultSink += work();
    const double ms = threadCpuMs() - start;
    return Call{ms, minorFaults() - faults};
}

// The figures of one side under one heap policy.
struct Series {
    std::vector<double> ms;
    long faults = 0;

    void add(const Call &call)
    {
        ms.push_back(call.ms);
        faults = call.faults;
    }
};

// Runs the two sides in turn, the first of them alternating by round, so
// neither always runs on a heap the other just left warm.
template <typename Ours, typename Anchor>
void pair(int round, Series &oursSeries, Ours ours, Series &anchorSeries, Anchor anchor, bool cold)
{
    if (round % 2 == 0) {
        oursSeries.add(timed(ours, cold));
        anchorSeries.add(timed(anchor, cold));
    } else {
        anchorSeries.add(timed(anchor, cold));
        oursSeries.add(timed(ours, cold));
    }
}

struct Ratios {
    double warm = 0;
    double cold = 0;
};

Ratios benchSize(Generator &generator, qsizetype megabytes, int rounds)
{
    const QString text = generator.document(megabytes * kMegabyte);
    const QByteArray utf8 = text.toUtf8();
    std::printf("\n%lld MB: %lld bytes UTF-8, %lld UTF-16 units, %lld lines; ours makes %lld blocks + runs, md4c "
                "%lld\n",
                static_cast<long long>(megabytes), static_cast<long long>(utf8.size()),
                static_cast<long long>(text.size()), static_cast<long long>(text.count(u'\n') + 1),
                static_cast<long long>(parseOurs(text)), static_cast<long long>(parseAnchor(utf8)));

    const auto ours = [&] { return parseOurs(text); };
    const auto blocksOnly = [&] { return parseMarkdownBlocks(text).size(); };
    const auto anchor = [&] { return parseAnchor(utf8); };
    const auto bare = [&] { return parseBareMd4c(utf8); };

    // The warm rounds come first, after one parse of each side has grown
    // the heap to what either needs; a cold round would leave it smaller.
    Series warmOurs, warmBlocks, warmAnchor, warmBare, coldOurs, coldAnchor;
    timed(ours, false);
    timed(anchor, false);
    for (int round = 0; round < rounds; ++round) {
        pair(round, warmOurs, ours, warmAnchor, anchor, false);
        warmBlocks.add(timed(blocksOnly, false));
        warmBare.add(timed(bare, false));
    }
    for (int round = 0; round < rounds; ++round)
        pair(round, coldOurs, ours, coldAnchor, anchor, true);

    const auto show = [](const char *label, const Series &series) {
        const std::optional<Summary> summary = summarise(series.ms);
        printRow(label, summary, kLabelWidth);
        return *summary;
    };
    std::printf(" warm heap (pages kept between rounds: the parsing itself)\n");
    const Summary oursWarm = show("ours (blocks + inline runs)", warmOurs);
    show("  of which blocks alone", warmBlocks);
    const Summary anchorWarm = show("md4c (blocks + runs kept)", warmAnchor);
    const Summary bareWarm = show("md4c, empty callbacks", warmBare);
    printVerdict("ours against md4c, warm", oursWarm, anchorWarm, kGoalRatio);
    std::printf("  (against md4c with empty callbacks: %.2fx, not judged)\n", oursWarm.median / bareWarm.median);

    std::printf(" cold heap (free pages handed back before each parse: adds the first touch of the output)\n");
    const Summary oursCold = show("ours (blocks + inline runs)", coldOurs);
    const Summary anchorCold = show("md4c (blocks + runs kept)", coldAnchor);
    std::printf("  fresh pages in the last cold parse: ours %ld, md4c %ld (%.2fx)\n", coldOurs.faults,
                coldAnchor.faults,
                static_cast<double>(coldOurs.faults) / static_cast<double>(std::max(1L, coldAnchor.faults)));
    printVerdict("ours against md4c, cold", oursCold, anchorCold, kGoalRatio);
    return Ratios{oursWarm.median / anchorWarm.median, oursCold.median / anchorCold.median};
}

// Whether the ratio at every size is within the goal and the ratio at the
// largest size no worse than at the smallest; prints the ratios.
bool judgeSizes(const char *heap, const std::vector<double> &ratios)
{
    std::printf("%s heap, ratio by size (median):", heap);
    bool within = true;
    for (size_t i = 0; i < ratios.size(); ++i) {
        std::printf(" %lld MB %.2fx", static_cast<long long>(kSizesMb[i]), ratios[i]);
        within = within && ratios[i] <= kGoalRatio;
    }
    const bool flat = ratios.back() <= ratios.front() * kRatioGrowthTolerance;
    std::printf("\n  at most %.2fx at every size: %s; not growing with size (largest within %.2fx of smallest): "
                "%s\n",
                kGoalRatio, within ? "met" : "NOT met", kRatioGrowthTolerance, flat ? "met" : "NOT met");
    return within && flat;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(kMinimumRounds, std::atoi(argv[1])) : kDefaultRounds;
    // Freed memory stays with the process (no trimming, no separate
    // mappings for large blocks), so a warm round never pays for pages the
    // previous round handed back; cold rounds trim by hand.
    mallopt(M_MMAP_THRESHOLD, kKeepPagesThreshold);
    mallopt(M_TRIM_THRESHOLD, kKeepPagesThreshold);
    Generator generator;
    std::vector<double> warm;
    std::vector<double> cold;
    for (const qsizetype megabytes : kSizesMb) {
        const Ratios ratios = benchSize(generator, megabytes, rounds);
        warm.push_back(ratios.warm);
        cold.push_back(ratios.cold);
    }
    std::printf("\n");
    const bool warmMet = judgeSizes("warm", warm);
    const bool coldMet = judgeSizes("cold", cold);
    std::printf("overall: warm %s, cold %s\n", warmMet ? "met" : "NOT met", coldMet ? "met" : "NOT met");
    return resultSink == 0; // the work must have produced something
}
