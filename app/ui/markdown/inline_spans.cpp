/*
 * Flattens parsed inline runs into one string plus lists of ranges that refer to positions in it:
 * formats, strikes, links and formulas. fromRuns walks the runs in order and takes each start from
 * the text built so far, while strikeRanges counts the same offsets by itself. The two must agree
 * on how long a run is, above all that a formula takes one position. The font helpers round to
 * whole pixels and never go below 1.
 */
#include "app/ui/markdown/inline_spans.h"

#include "app/ui/theme/pal.h"
#include "app/ui/markdown/web_url.h"

#include <QApplication>
#include <QFontDatabase>
#include <algorithm>

namespace {

QFont::Weight qtWeight(int weight)
{
    if (weight >= 700)
        return QFont::Bold;
    if (weight >= 600)
        return QFont::DemiBold;
    if (weight >= 500)
        return QFont::Medium;
    return QFont::Normal;
}

// A formula counts as its single placeholder, however long its TeX is. After "ab" and a formula, a
// struck "cd" has the range 3 to 5.
int displayedLength(const InlineRun &run)
{
    return run.math ? 1 : int(run.text.size());
}

} // namespace

QFont lookFont(double size, int weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(qtWeight(weight));
    return font;
}

QFont monoFont(double size)
{
    // The system font is looked up once; each call sizes its own copy.
    static const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    QFont font = fixed;
    font.setPixelSize(std::max(1, int(std::lround(size))));
    return font;
}

double strikeWidth(double fontSize)
{
    return std::clamp(fontSize * 0.075, 1.0, 1.5);
}

QList<std::pair<int, int>> InlineSpans::strikeRanges(const QList<InlineRun> &runs)
{
    QList<std::pair<int, int>> ranges;
    int offset = 0;
    for (const InlineRun &run : runs) {
        if (run.strike && !run.math && !run.text.isEmpty())
            ranges.append({offset, offset + int(run.text.size())});
        offset += displayedLength(run);
    }
    return ranges;
}

InlineSpans InlineSpans::fromRuns(const QList<InlineRun> &runs, const TextLook &look)
{
    InlineSpans spans;
    spans.strikes = strikeRanges(runs);
    for (const InlineRun &run : runs) {
        const int start = int(spans.text.size());
        if (run.math) {
            spans.formulas.append({start, run.text});
            spans.text.append(formulaPlaceholder);
            continue;
        }
        spans.text.append(run.text);
        // The text is already appended, so plain runs still shift the starts that follow; they
        // simply show in the block's base style.
        if (run.isPlain() || run.text.isEmpty())
            continue;
        QTextCharFormat format;
        if (run.code) {
            format.setFontFamilies(monoFont(look.size).families());
            format.setProperty(QTextFormat::FontPixelSize, std::max(1, int(std::lround(look.size - 1))));
            format.setBackground(Pal::isLight() ? QColor(0, 0, 0, 15) : QColor(255, 255, 255, 20));
        }
        if (run.bold) {
            format.setFontWeight(QFont::Bold);
            format.setForeground(Pal::textStrong());
        }
        if (run.italic)
            format.setFontItalic(true);
        if (run.strike)
            format.setForeground(Pal::meta());
        // The order of these steps decides the colour, as each one replaces the last: a run that
        // is bold, struck and linked ends in the link colour.
        if (run.link) {
            format.setForeground(Pal::link());
            spans.links.append({start, int(spans.text.size()), parseWebUrl(*run.link)});
        }
        spans.formats.append({start, int(run.text.size()), format});
    }
    return spans;
}

std::optional<QUrl> InlineSpans::urlAt(int position) const
{
    for (const Link &link : links) {
        // The end is exclusive, so the position just after a link no longer belongs to it. A link
        // without an address yields none, and isLinkAt is then false as well.
        if (link.start <= position && position < link.end)
            return link.url;
    }
    return std::nullopt;
}

bool InlineSpans::isLinkAt(int position) const
{
    return urlAt(position).has_value();
}
