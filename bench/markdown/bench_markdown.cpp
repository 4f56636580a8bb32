// Parses a generated 1 MB Markdown document into blocks and inline runs with
// our parser and, in the same process, with md4c (empty callbacks that still
// visit every block and span), and prints the two times side by side.
//
// Our parser starts from the QString the application holds; md4c starts from
// the UTF-8 bytes it needs. Neither side is charged for the conversion.

#include "app/data/inline_markdown.h"
#include "app/data/markdown_blocks.h"

#include <md4c.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kTargetBytes = 1024 * 1024;
constexpr int kRounds = 15;

// One section of every kind of block the dialect knows, varied by index.
QString section(int i)
{
    const QString n = QString::number(i);
    QString s;
    s += u"## Section "_s + n + u": **notes** on `topic "_s + n + u"`\n\n"_s;
    s += u"A paragraph with *italic*, **bold**, `code`, a [link](note:"_s + n
         + u"), ~~struck~~ text and $x^{"_s + n + u"}$ inline math, then more plain words to give the line "
           u"a realistic length for prose.\nIts second line carries 中文内容与标点，and an escaped \\$5 price.\n\n"_s;
    s += u"- bullet with **bold "_s + n + u"**\n- bullet with a [link](https://example.com/"_s + n
         + u")\n- [ ] open task\n- [x] done task\n1. first step\n2. second step\n\n"_s;
    s += u"> quoted text with *emphasis*\n> and a second quoted line\n\n"_s;
    s += u"| Name | Value | Note |\n|:--|--:|:-:|\n| a"_s + n + u" | "_s + n + u" | **x** |\n| b | 2 | `y` |\n\n"_s;
    s += u"```cpp\nint main() { return "_s + n + u"; }\n// a comment line\n```\n\n"_s;
    s += u"$$\nE = mc^2 + "_s + n + u"\n$$\n\n"_s;
    s += u"![](images/pic"_s + n + u".png){width=50% align=left}\n\n---\n\n"_s;
    return s;
}

QString document()
{
    QString text;
    for (int i = 0; text.toUtf8().size() < kTargetBytes; ++i) {
        for (int j = 0; j < 64; ++j)
            text += section(i * 64 + j);
    }
    return text;
}

// Blocks and runs, counted so the work cannot be optimised away.
qsizetype parseOurs(const QString &text)
{
    qsizetype count = 0;
    for (const MdBlock &block : parseMarkdownBlocks(text)) {
        ++count;
        if (block.rows) {
            for (const QStringList &row : *block.rows) {
                for (const QString &cell : row)
                    count += parseInline(cell).size();
            }
        } else if (block.type != MdType::code && block.type != MdType::math && block.type != MdType::image) {
            count += parseInline(block.text).size();
        }
    }
    return count;
}

int countCallback(void *userdata)
{
    ++*static_cast<qsizetype *>(userdata);
    return 0;
}

qsizetype parseMd4c(const QByteArray &utf8)
{
    MD_PARSER parser{};
    parser.abi_version = 0;
    parser.flags = MD_DIALECT_GITHUB | MD_FLAG_LATEXMATHSPANS;
    parser.enter_block = [](MD_BLOCKTYPE, void *, void *userdata) { return countCallback(userdata); };
    parser.leave_block = [](MD_BLOCKTYPE, void *, void *) { return 0; };
    parser.enter_span = [](MD_SPANTYPE, void *, void *userdata) { return countCallback(userdata); };
    parser.leave_span = [](MD_SPANTYPE, void *, void *) { return 0; };
    parser.text = [](MD_TEXTTYPE, const MD_CHAR *, MD_SIZE, void *) { return 0; };
    qsizetype count = 0;
    md_parse(utf8.constData(), static_cast<MD_SIZE>(utf8.size()), &parser, &count);
    return count;
}

struct Timing {
    double best = 0;
    double median = 0;
    qsizetype items = 0;
};

template<typename Work>
Timing measure(Work work)
{
    std::vector<double> ms;
    qsizetype items = work(); // warm-up: first-use pattern compilation, caches
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        items = work();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return Timing{ms.front(), ms[ms.size() / 2], items};
}

} // namespace

int main()
{
    const QString text = document();
    const QByteArray utf8 = text.toUtf8();
    std::printf("document: %lld bytes UTF-8, %lld UTF-16 units, %lld lines\n", static_cast<long long>(utf8.size()),
                static_cast<long long>(text.size()), static_cast<long long>(text.count(u'\n') + 1));

    const Timing ours = measure([&] { return parseOurs(text); });
    const Timing blocksOnly = measure([&] { return parseMarkdownBlocks(text).size(); });
    const Timing md4c = measure([&] { return parseMd4c(utf8); });

    std::printf("%-28s %10s %10s %12s\n", "", "best ms", "median ms", "items");
    std::printf("%-28s %10.2f %10.2f %12lld\n", "ours (blocks + inline runs)", ours.best, ours.median,
                static_cast<long long>(ours.items));
    std::printf("%-28s %10.2f %10.2f %12lld\n", "  of which blocks alone", blocksOnly.best, blocksOnly.median,
                static_cast<long long>(blocksOnly.items));
    std::printf("%-28s %10.2f %10.2f %12lld\n", "md4c (blocks + spans)", md4c.best, md4c.median,
                static_cast<long long>(md4c.items));
    const double ratio = ours.median / md4c.median;
    std::printf("ratio (median): %.2fx   goal: at most 1.5x md4c -> %s\n", ratio, ratio <= 1.5 ? "met" : "missed");
    return 0;
}
