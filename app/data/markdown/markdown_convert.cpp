/*
 * Converts Markdown text to a note's block document and back, and derives a title and a plain-text
 * form from Markdown. The three readers split the text on "\n" and put each line through a fixed
 * chain of tests where the first match wins, so the order of the tests decides how a line is read.
 * Apart from a flag for being inside a fence, no state passes from one line to the next. Table
 * cells are split by the block parser's splitTableRow, but its blocks are not used. The way
 * through a document loses detail: a heading, for instance, comes back as bold text.
 */
#include "app/data/markdown/markdown_convert.h"

#include "app/common/ecma_regex.h"
#include "app/common/tr.h"
#include "app/common/trim_text.h"
#include "app/data/markdown/markdown_blocks.h"
#include "app/data/notes/note.h"

#include <QStringList>
#include <algorithm>
#include <vector>

namespace {

// Line patterns; unlike the block parser's they run on the line with only
// its trailing white space removed, so they allow some indentation.
const EcmaRegex &_ruleRe()
{
    // The marks must be of one kind and adjacent: "***" and "-----" match, while "- - -" does not
    // and is left to the bullet test. The pattern is built on the first call and shared by later
    // ones, as with every pattern below.
    static const EcmaRegex re(QStringLiteral(R"(^\s{0,3}(-{3,}|\*{3,}|_{3,})\s*$)"));
    return re;
}

// Group 1 is the target, at least one character and without ")". A trailing brace block is
// accepted but not captured, so an image's width and alignment do not reach the document.
const EcmaRegex &_imageLineRe()
{
    static const EcmaRegex re(QStringLiteral(R"(^\s*!\[[^\]]*\]\(([^)]+)\)(?:\s*\{[^}]*\})?\s*$)"));
    return re;
}

// White space after the marks is required, so "#tag" stays ordinary text, as does a line with
// seven marks.
const EcmaRegex &_headingRe()
{
    static const EcmaRegex re(QStringLiteral(R"(^\s{0,3}(#{1,6})\s+(.*)$)"));
    return re;
}

const EcmaRegex &_quoteMarkerRe()
{
    static const EcmaRegex re(QStringLiteral(R"(^\s*>\s?)"));
    return re;
}

// Every line this matches also matches _bulletRe, so callers must try it first; otherwise "- [x]
// milk" would become a bullet reading "[x] milk".
const EcmaRegex &_todoRe()
{
    static const EcmaRegex re(QStringLiteral(R"(^\s*[-*+]\s+\[([ xX])\]\s?(.*)$)"));
    return re;
}

const EcmaRegex &_bulletRe()
{
    static const EcmaRegex re(QStringLiteral(R"(^\s*[-*+]\s+(.*)$)"));
    return re;
}

// The number is not captured because docToMarkdown counts items anew; _plainOrderedRe captures it
// for the plain text, which keeps it.
const EcmaRegex &_docOrderedRe()
{
    static const EcmaRegex re(QStringLiteral(R"(^\s*\d+[.)]\s+(.*)$)"));
    return re;
}

const EcmaRegex &_plainOrderedRe()
{
    static const EcmaRegex re(QStringLiteral(R"(^\s*(\d+)[.)]\s+(.*)$)"));
    return re;
}

const EcmaRegex &_titleMarksRe()
{
    static const EcmaRegex re(QStringLiteral(R"(^#{1,6}\s+)"));
    return re;
}

const EcmaRegex &_plainHeadingMarksRe()
{
    static const EcmaRegex re(QStringLiteral(R"(^\s{0,3}#{1,6}\s+)"));
    return re;
}

const EcmaRegex &_plainQuoteMarksRe()
{
    static const EcmaRegex re(QStringLiteral(R"(^\s{0,3}>\s?)"));
    return re;
}

// The opening dollar may not follow a backslash or another dollar, and the closing one may not
// precede a dollar. Thus "$x$" matches, while "\$5" opens nothing and "$$" pairs are left alone.
const EcmaRegex &_formulaRe()
{
    static const EcmaRegex re(QStringLiteral(R"((?<![\\$])\$([^$\n]+?)\$(?!\$))"));
    return re;
}

const EcmaRegex &_imageRe()
{
    static const EcmaRegex re(QStringLiteral(R"(!\[[^\]]*\]\([^)]*\))"));
    return re;
}

const EcmaRegex &_linkRe()
{
    static const EcmaRegex re(QStringLiteral(R"(\[([^\]]*)\]\([^)]*\))"));
    return re;
}

// Neither star may touch a word character or another star on its outer side, so "2*3*4" keeps its
// stars while "an *old* map" loses them.
const EcmaRegex &_italicRe()
{
    static const EcmaRegex re(QStringLiteral(R"((?<![\w*])\*([^*\n]+)\*(?![\w*]))"));
    return re;
}

const EcmaRegex &_codeRe()
{
    static const EcmaRegex re(QStringLiteral(R"(`([^`\n]+)`)"));
    return re;
}

// Only braces that open with one of these three keys match, so other text in braces survives.
const EcmaRegex &_attributeBlockRe()
{
    static const EcmaRegex re(QStringLiteral(R"(\{(?:width|height|align)=[^}\n]*\})"));
    return re;
}

const EcmaRegex &_queryRe()
{
    static const EcmaRegex re(QStringLiteral(R"([?#])"));
    return re;
}

const EcmaRegex &_separatorCellRe()
{
    static const EcmaRegex re(QStringLiteral(R"(^:?-+:?$)"));
    return re;
}

QString _firstGroup(const QRegularExpressionMatch &m)
{
    return m.captured(1);
}

// text with every match of re replaced by its first group. Texts without
// needle cannot match, which spares the pattern most lines.
QString _keepGroup(const QString &text, QStringView needle, const EcmaRegex &re)
{
    // The needle must be a literal part of every possible match of re; a needle that some matches
    // lack would silently leave those matches in place.
    return text.contains(needle) ? re.replaceAll(text, _firstGroup) : text;
}

QString _removeAll(const QString &text, QStringView needle, const EcmaRegex &re)
{
    return text.contains(needle) ? re.replaceAll(text, [](const QRegularExpressionMatch &) { return QString(); })
                                 : text;
}

// text without its first match of the anchored re.
QString _withoutPrefix(const QString &text, const EcmaRegex &re)
{
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? text.sliced(m.capturedEnd()) : text;
}

QString _unescapeDollars(QString text)
{
    return text.replace(QStringLiteral("\\$"), QStringLiteral("$"));
}

bool _isTableSeparator(const QString &trimmed)
{
    // The bar is required so that a plain line of dashes is never taken for a table separator.
    // splitTableRow gives at least one cell, so the test below never passes on an empty list.
    if (!trimmed.contains(u'|') || !trimmed.contains(u'-'))
        return false;
    const QStringList cells = splitTableRow(trimmed);
    return std::all_of(cells.begin(), cells.end(),
                       [](const QString &cell) { return _separatorCellRe().contains(cell); });
}

// Bars are needed at both ends, which is stricter than the block parser: "a | b" stays ordinary
// text here. The size test rules out "|" and "||".
bool _isTableRow(const QString &trimmed)
{
    return trimmed.size() >= 3 && trimmed.startsWith(u'|') && trimmed.endsWith(u'|');
}

QString _joinedCells(const QString &trimmed)
{
    return splitTableRow(trimmed).join(QStringLiteral("  "));
}

// The text between an opening and a closing "$$" of a one-line formula, or
// nothing when trimmed is not one.
std::optional<QString> _oneLineFormula(const QString &trimmed)
{
    // The size test keeps the two pairs from overlapping: "$$" alone passes both other tests, and
    // slicing it would ask for a negative length. "$$x$$" gives "x", and "$$ $$" gives an empty
    // formula rather than nothing.
    if (trimmed.size() > 4 && trimmed.startsWith(QStringLiteral("$$")) && trimmed.endsWith(QStringLiteral("$$")))
        return trimText(trimmed.sliced(2, trimmed.size() - 4));
    return std::nullopt;
}

bool _isFence(const QString &trimmed)
{
    return trimmed.startsWith(QStringLiteral("```"));
}

// A block's text with its bold ranges written as "**" pairs.
QString _mdInline(const DocBlock &block)
{
    const QString &text = block.text;
    if (text.isEmpty() || block.bold.isEmpty())
        return text;
    // One flag per character merges ranges that overlap or touch, whatever their order: 0-2 and
    // 1-3 over "abcd" give "**abc**d". Clamping keeps stale offsets inside the text, and a
    // reversed range marks nothing.
    std::vector<bool> bold(text.size(), false);
    for (const BoldRange &range : block.bold) {
        const qsizetype from = std::clamp<qsizetype>(range.start, 0, text.size());
        const qsizetype to = std::clamp<qsizetype>(range.end, 0, text.size());
        for (qsizetype i = from; i < to; ++i)
            bold[i] = true;
    }
    QString out;
    out.reserve(text.size() + 4 * block.bold.size());
    bool inBold = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (bold[i] != inBold) {
            out += QStringLiteral("**");
            inBold = !inBold;
        }
        out += text[i];
    }
    // A range that reaches the end of the text has no later character to trigger its closing
    // marks.
    if (inBold)
        out += QStringLiteral("**");
    return out;
}

// A block of kind whose "**" pairs in line become bold ranges; formulas lose
// their dollars first.
DocBlock _withBold(BlockKind kind, const QString &line)
{
    // Dollars must go before the offsets are taken, since ranges index the final text. Formulas
    // come before unescaping, or "\$5 and \$6" would turn into "$5 and $6" and then match as a
    // formula.
    const QString source = _unescapeDollars(_keepGroup(line, u"$", _formulaRe()));
    const QString marks = QStringLiteral("**");
    QString out;
    out.reserve(source.size());
    QList<BoldRange> ranges;
    qsizetype a = 0;
    while (true) {
        // For "a **b** c" the marks are found at 2 and 5: "a " is copied, "b" gives the range 2-3,
        // and the scan goes on at 7. Marks without a partner end the loop before a moves, so the
        // final append keeps them as written.
        const qsizetype b = source.indexOf(marks, a);
        if (b < 0)
            break;
        const qsizetype c = source.indexOf(marks, b + 2);
        if (c < 0)
            break;
        out += QStringView(source).sliced(a, b - a);
        const qsizetype boldStart = out.size();
        out += QStringView(source).sliced(b + 2, c - b - 2);
        // "****" encloses nothing: its marks are dropped and no empty range is stored.
        if (out.size() > boldStart)
            ranges.append(BoldRange{boldStart, out.size()});
        a = c + 2;
    }
    out += QStringView(source).sliced(a);
    return DocBlock{.kind = kind, .text = out, .bold = ranges};
}

// line without inline markup: images dropped, links, italics, code spans and
// formulas reduced to their text, bold and strike marks and image attribute
// blocks removed.
QString _inline(const QString &line)
{
    // Images go before links because the link pattern also matches the part of an image after its
    // "!", which would leave "!" and the alt text behind.
    QString text = _removeAll(line, u"![", _imageRe());
    text = _keepGroup(text, u"](", _linkRe());
    // Double stars must go before the italic pattern, which refuses a star next to a star:
    // "***a***" becomes "*a*" here and "a" below.
    text.remove(QStringLiteral("**"));
    text.remove(QStringLiteral("__"));
    text = _keepGroup(text, u"*", _italicRe());
    text = _keepGroup(text, u"`", _codeRe());
    text = _keepGroup(text, u"$", _formulaRe());
    text = _unescapeDollars(text);
    text.remove(QStringLiteral("~~"));
    return _removeAll(text, u"{", _attributeBlockRe());
}

// An image target to the bare file name it stores.
QString _mediaName(const QString &target)
{
    QString name = trimText(target);
    if (name.startsWith(u'<') && name.endsWith(u'>') && name.size() >= 2)
        name = name.sliced(1, name.size() - 2);
    // The query is cut before the last slash is sought, so a slash inside it cannot be taken for a
    // path separator: "img/a.png?u=x/y" gives "a.png". A name that begins with "?" or "#" is not
    // cut, as nothing would remain.
    const QRegularExpressionMatch query = _queryRe().match(name);
    if (query.hasMatch() && query.capturedStart() > 0)
        name.truncate(query.capturedStart());
    return name.sliced(name.lastIndexOf(u'/') + 1);
}

QString _cut(const QString &title)
{
    return Note::cut(title, 60);
}

void _dropTrailingBlank(QStringList &lines)
{
    while (!lines.isEmpty() && trimText(lines.last()).isEmpty())
        lines.removeLast();
}

} // namespace

// Writes one line per block, except that images and audio without a name write none. Ordered items
// are numbered from 1, and the count restarts after a text, to-do or bullet block but runs on
// across images and audio.
QString docToMarkdown(const NoteDoc &doc)
{
    QStringList lines;
    int counter = 0;
    for (const DocBlock &block : doc.blocks()) {
        switch (block.kind) {
        case BlockKind::Text:
            lines.append(_mdInline(block));
            counter = 0;
            break;
        case BlockKind::Todo:
            lines.append((block.checked ? QStringLiteral("- [x] ") : QStringLiteral("- [ ] ")) + _mdInline(block));
            counter = 0;
            break;
        case BlockKind::Bullet:
            lines.append(QStringLiteral("- ") + _mdInline(block));
            counter = 0;
            break;
        case BlockKind::Ordered:
            ++counter;
            lines.append(QString::number(counter) + QStringLiteral(". ") + _mdInline(block));
            break;
        case BlockKind::Image:
            if (!block.image.isEmpty())
                lines.append(QStringLiteral("![](") + block.image + u')');
            break;
        // Audio is written as a quote line, which markdownToDoc reads back as a text block.
        case BlockKind::Audio:
            if (!block.audio.isEmpty())
                lines.append(trPair(QStringLiteral("> 录音："), QStringLiteral("> Audio: ")) + block.audio);
            break;
        }
    }
    _dropTrailingBlank(lines);
    return lines.join(u'\n');
}

NoteDoc markdownToDoc(const QString &markdown)
{
    QList<DocBlock> blocks;
    bool inFence = false;
    for (const QString &line : markdown.split(u'\n')) {
        const QString trimmed = trimText(line);
        if (_isFence(trimmed)) {
            inFence = !inFence;
            continue;
        }
        // Only the end is trimmed, so a text line keeps its indentation in the document; the tests
        // that ignore indentation use trimmed instead.
        const QString kept = trimEnd(line);
        if (inFence) {
            blocks.append(_withBold(BlockKind::Text, kept));
            continue;
        }
        if (_ruleRe().contains(kept)) {
            blocks.append(DocBlock{.text = QStringLiteral("——")});
            continue;
        }
        if (const QRegularExpressionMatch m = _imageLineRe().match(kept); m.hasMatch()) {
            blocks.append(DocBlock{.kind = BlockKind::Image, .image = _mediaName(m.captured(1))});
            continue;
        }
        // This must precede the row test, because "|---|---|" also has a bar at each end and would
        // be added as a row of dashes.
        if (_isTableSeparator(trimmed))
            continue;
        if (_isTableRow(trimmed)) {
            blocks.append(_withBold(BlockKind::Text, _joinedCells(trimmed)));
            continue;
        }
        // Only the delimiter lines of a formula spread over several lines are dropped; the lines
        // between them pass through this chain like any others.
        if (trimmed == u"$$")
            continue;
        if (const std::optional<QString> formula = _oneLineFormula(trimmed)) {
            if (!formula->isEmpty())
                blocks.append(_withBold(BlockKind::Text, *formula));
            continue;
        }
        if (const QRegularExpressionMatch m = _headingRe().match(kept); m.hasMatch()) {
            // Inline marks are stripped because the whole heading becomes one bold range: "## A
            // **b**" gives "A b" with the range 0-3. The level is not kept.
            const QString text = trimText(_inline(m.captured(2)));
            if (!text.isEmpty())
                blocks.append(DocBlock{.text = text, .bold = {BoldRange{0, text.size()}}});
            continue;
        }
        if (trimmed.startsWith(u'>')) {
            blocks.append(_withBold(BlockKind::Text, _withoutPrefix(kept, _quoteMarkerRe())));
            continue;
        }
        if (const QRegularExpressionMatch m = _todoRe().match(kept); m.hasMatch()) {
            DocBlock block = _withBold(BlockKind::Todo, m.captured(2));
            block.checked = m.captured(1) != u" ";
            blocks.append(block);
            continue;
        }
        if (const QRegularExpressionMatch m = _bulletRe().match(kept); m.hasMatch()) {
            blocks.append(_withBold(BlockKind::Bullet, m.captured(1)));
            continue;
        }
        if (const QRegularExpressionMatch m = _docOrderedRe().match(kept); m.hasMatch()) {
            blocks.append(_withBold(BlockKind::Ordered, m.captured(1)));
            continue;
        }
        // Blank lines also end up here as empty text blocks, which preserves the spacing between
        // paragraphs.
        blocks.append(_withBold(BlockKind::Text, kept));
    }
    // Trailing blank lines are dropped, but a lone empty block stays, as for an empty text, whose
    // split yields one empty line. The kind tests keep media blocks whatever isEmpty() reports for
    // them.
    while (blocks.size() > 1 && blocks.last().isEmpty() && blocks.last().kind != BlockKind::Image &&
           blocks.last().kind != BlockKind::Audio)
        blocks.removeLast();
    return NoteDoc(blocks);
}

// Takes the first line that is not blank, a fence or a rule, without its heading marks, and
// shortens it. No fence state is kept, so the first line of code can become the title; quote and
// list marks stay in it.
QString markdownTitle(const QString &markdown)
{
    for (const QString &line : markdown.split(u'\n')) {
        const QString trimmed = trimText(line);
        if (trimmed.isEmpty() || _isFence(trimmed) || _ruleRe().contains(trimmed))
            continue;
        return _cut(_withoutPrefix(trimmed, _titleMarksRe()));
    }
    return QString();
}

QString markdownPlainText(const QString &markdown)
{
    QStringList out;
    bool inFence = false;
    for (const QString &line : markdown.split(u'\n')) {
        const QString trimmed = trimText(line);
        if (_isFence(trimmed)) {
            inFence = !inFence;
            continue;
        }
        const QString kept = trimEnd(line);
        if (inFence) {
            // Code lines skip _inline, so stars, backticks and dollars in them survive, and so do
            // blank lines between them.
            out.append(kept);
            continue;
        }
        if (_ruleRe().contains(kept) || trimmed == u"$$")
            continue;
        if (const std::optional<QString> formula = _oneLineFormula(trimmed)) {
            out.append(_inline(*formula));
            continue;
        }
        if (_isTableSeparator(trimmed))
            continue;
        if (_isTableRow(trimmed)) {
            out.append(_inline(_joinedCells(trimmed)));
            continue;
        }
        // Removing the quote mark before the list tests lets a quoted item be recognised: "> - [x]
        // a" becomes "- [x] a" and then "☑ a".
        const QString stripped = _withoutPrefix(_withoutPrefix(kept, _plainHeadingMarksRe()), _plainQuoteMarksRe());
        if (const QRegularExpressionMatch m = _todoRe().match(stripped); m.hasMatch()) {
            out.append((m.captured(1) == u" " ? QStringLiteral("☐ ") : QStringLiteral("☑ ")) + _inline(m.captured(2)));
            continue;
        }
        if (const QRegularExpressionMatch m = _bulletRe().match(stripped); m.hasMatch()) {
            out.append(QStringLiteral("• ") + _inline(m.captured(1)));
            continue;
        }
        if (const QRegularExpressionMatch m = _plainOrderedRe().match(stripped); m.hasMatch()) {
            // The number stays as written but the delimiter is made uniform: "7) x" gives "7. x".
            out.append(m.captured(1) + QStringLiteral(". ") + _inline(m.captured(2)));
            continue;
        }
        const QString text = _inline(stripped);
        // Besides blank lines, this drops lines that held nothing but an image, since _inline
        // removes both the image and its attribute block.
        if (!trimText(text).isEmpty())
            out.append(text);
    }
    _dropTrailingBlank(out);
    return out.join(u'\n');
}
