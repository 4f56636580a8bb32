/*
 * Turns Markdown text into a flat list of typed blocks and offers helpers that read or rewrite
 * image attributes and list headings. parseMarkdownBlocks cuts the source into trimmed offset
 * records and steps a line index through them; a block method either appends a block, after which
 * the index moves past its lines, or returns false so that a later test gets the line. The parser
 * borrows the source string, which has to stay alive and unchanged until run returns.
 * applyImageStyle writes the attribute form that parseImageStyle reads.
 */
#include "app/data/markdown_blocks.h"

#include "app/common/ecma_regex.h"
#include "app/common/trim_text.h"
#include "app/data/inline_markdown.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

// One pass over the lines, each line tested against the block rules in a
// fixed order. Lines are kept as offsets into the source; a pattern runs on
// a line's text in place (no copy), and only after a cheap test of the
// characters it must start with, so plain prose costs a few character
// comparisons per line. No rule looks back, and
// every rule that takes several lines moves the cursor past them, so the
// whole parse is linear in the text.

namespace {

// Patterns, each tested against a line's trimmed text T from its start.
const EcmaRegex &_ruleRe()
{
    // Each of these accessors holds its pattern in a function-local static: it is built on first
    // use, once even with several threads, and reused afterwards.
    static const EcmaRegex re(QStringLiteral(R"(^(-{3,}|\*{3,}|_{3,})$)"));
    return re;
}

const EcmaRegex &_headingRe()
{
    // A seventh "#" stands where \s must match, so "####### a" is no heading.
    static const EcmaRegex re(QStringLiteral(R"(^(#{1,6})\s+(.*)$)"));
    return re;
}

const EcmaRegex &_imageLineRe()
{
    // The $ after the optional brace group means that an image with text behind it on the line
    // does not match. Group 2 stays unset without braces, while "{}" sets it to an empty string.
    static const EcmaRegex re(QStringLiteral(R"(^!\[[^\]]*\]\(([^)]+)\)(?:\s*\{([^}]*)\})?$)"));
    return re;
}

const EcmaRegex &_quoteMarkerRe()
{
    static const EcmaRegex re(QStringLiteral(R"(^>\s?)"));
    return re;
}

const EcmaRegex &_separatorCellRe()
{
    static const EcmaRegex re(QStringLiteral(R"(^:?-+:?$)"));
    return re;
}

const EcmaRegex &_todoRe()
{
    // The box takes exactly one character, so "- [] a" and "- [y] a" fail here and listItem goes
    // on to read them as bullets.
    static const EcmaRegex re(QStringLiteral(R"(^[-*+]\s+\[([ xX])\]\s?(.*)$)"));
    return re;
}

const EcmaRegex &_bulletRe()
{
    static const EcmaRegex re(QStringLiteral(R"(^[-*+]\s+(.*)$)"));
    return re;
}

const EcmaRegex &_orderedRe()
{
    static const EcmaRegex re(QStringLiteral(R"(^(\d+)[.)]\s+(.*)$)"));
    return re;
}

const EcmaRegex &_headingStopRe()
{
    static const EcmaRegex re(QStringLiteral(R"(^#{1,6}\s)"));
    return re;
}

const EcmaRegex &_bulletStopRe()
{
    static const EcmaRegex re(QStringLiteral(R"(^[-*+]\s)"));
    return re;
}

const EcmaRegex &_orderedStopRe()
{
    static const EcmaRegex re(QStringLiteral(R"(^\d+[.)]\s)"));
    return re;
}

const EcmaRegex &_wordSplitRe()
{
    static const EcmaRegex re(QStringLiteral(R"(\s+)"));
    return re;
}

const EcmaRegex &_attributeSplitRe()
{
    static const EcmaRegex re(QStringLiteral(R"([\s,]+)"));
    return re;
}

const EcmaRegex &_videoRe()
{
    // \b keeps a longer key such as "myvideo=a" from matching. The class has no slash or blank, so
    // the name ends before the first one.
    static const EcmaRegex re(QStringLiteral(R"(\bvideo=([A-Za-z0-9._-]+))"));
    return re;
}

// A source line as offsets: [start, stop) is the line without its "\n";
// [first, last) is its trimmed text T (empty when first == last).
struct _Line {
    // Order kept by _splitLines: start <= first <= last <= stop. Slices between these offsets rely
    // on it to have no negative length.
    qsizetype start = 0;
    qsizetype stop = 0;
    qsizetype first = 0;
    qsizetype last = 0;

    bool isBlank() const { return first == last; }
    qsizetype trimmedSize() const { return last - first; }
};

// Cuts at "\n" alone, so there is one line more than there are newlines: "" gives one blank line,
// and "a\n" gives "a" and a blank line.
std::vector<_Line> _splitLines(QStringView source)
{
    std::vector<_Line> lines;
    lines.reserve(source.size() / 32 + 1);
    qsizetype start = 0;
    while (true) {
        qsizetype stop = source.indexOf(u'\n', start);
        if (stop < 0)
            stop = source.size();
        qsizetype first = start;
        while (first < stop && isTrimSpace(source[first]))
            ++first;
        // On a blank line first has already run up to stop, so last stays there too and isBlank
        // holds.
        qsizetype last = stop;
        while (last > first && isTrimSpace(source[last - 1]))
            --last;
        lines.push_back(_Line{start, stop, first, last});
        // A newline found by indexOf lies below size, so equality means that the last line has
        // been stored.
        if (stop == source.size())
            break;
        start = stop + 1;
    }
    return lines;
}

bool _startsWith(QStringView source, const _Line &line, QStringView prefix)
{
    return source.sliced(line.first, line.trimmedSize()).startsWith(prefix);
}

// The line's first non-blank character, or NUL for a blank line.
QChar _lead(QStringView source, const _Line &line)
{
    return line.isBlank() ? QChar() : source[line.first];
}

// The trimmed line as a pattern subject, without copying it. It borrows the
// source's characters, so it and its matches must not outlive the parse, and
// captured text is taken out with capturedView(…).toString().
QString _subject(QStringView source, const _Line &line)
{
    return QString::fromRawData(source.data() + line.first, line.trimmedSize());
}

// White space as the patterns' \s sees it: the trim set without U+0085.
bool _isPatternSpace(QChar c)
{
    return c != QChar(0x0085) && isTrimSpace(c);
}

bool _isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool _isListLead(QChar c)
{
    return c == u'-' || c == u'*' || c == u'+';
}

// Three equal rule characters open every rule; anything else cannot be one.
bool _isRule(QStringView source, const _Line &line)
{
    if (line.trimmedSize() < 3)
        return false;
    const QChar c = source[line.first];
    if ((c != u'-' && c != u'*' && c != u'_') || source[line.first + 1] != c || source[line.first + 2] != c)
        return false;
    return _ruleRe().contains(_subject(source, line));
}

// The decimal value of digits, or nothing when it does not fit 64 bits.
std::optional<qint64> _decimal(QStringView digits)
{
    qint64 value = 0;
    for (const QChar c : digits) {
        const int digit = c.unicode() - u'0';
        // Asks before multiplying whether value * 10 + digit would pass the maximum, as signed
        // overflow is undefined. At 922337203685477580 a next digit 7 still fits and gives
        // 9223372036854775807, while 8 lowers the limit to 922337203685477579 and is refused.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Gives a row exactly columns cells: extra ones on the right are cut, missing ones become empty
// strings.
QStringList _fitCells(QStringList cells, qsizetype columns)
{
    if (cells.size() > columns)
        cells.resize(columns);
    while (cells.size() < columns)
        cells.append(QString());
    return cells;
}

// The cell has passed _separatorCellRe, so a colon at an end is a marker: ":-:" is center, "-:"
// right, and both ":-" and "-" left.
MdAlign _alignOf(const QString &cell)
{
    const bool opens = cell.startsWith(u':');
    const bool closes = cell.endsWith(u':');
    if (opens && closes)
        return MdAlign::center;
    if (closes)
        return MdAlign::right;
    return MdAlign::left;
}

QStringView _trimView(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && isTrimSpace(text[start]))
        ++start;
    qsizetype end = text.size();
    while (end > start && isTrimSpace(text[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

// The cells of a table line: one outer bar dropped at each end, split on
// the other bars, each cell trimmed. A backslash before a bar makes the bar
// part of the cell (and is dropped); a NUL character also reads as a bar, as
// NUL is what the escaped bars stand in for while splitting.
QStringList _splitTableRow(QStringView row)
{
    QStringView inner = _trimView(row);
    if (inner.startsWith(u'|'))
        inner = inner.sliced(1);
    if (inner.endsWith(u'|'))
        inner.chop(1);
    QStringList cells;
    QString escaped; // the cell so far, once it has held an escaped bar
    qsizetype from = 0;
    // Closes the cell that ends before to. Without an escaped bar it is copied straight from the
    // row; otherwise the tail joins what escaped has gathered, and escaped is emptied for the next
    // cell.
    const auto finishCell = [&](qsizetype to) {
        QString cell;
        if (escaped.isEmpty()) {
            cell = _trimView(inner.sliced(from, to - from)).toString();
        } else {
            escaped += inner.sliced(from, to - from);
            cell = _trimView(escaped).toString();
            escaped.clear();
        }
        if (cell.contains(QChar(0)))
            cell.replace(QChar(0), u'|');
        cells.append(std::move(cell));
    };
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (c == u'\\' && i + 1 < inner.size() && inner[i + 1] == u'|') {
            // Saves the text before the backslash, then the bar alone. In "a \| b | c" escaped
            // becomes "a |", the bare bar later adds " b ", and the cells are "a | b" and "c".
            escaped += inner.sliced(from, i - from);
            escaped += u'|';
            // ++i moves to the escaped bar and the loop's own ++i steps past it, so it is not
            // taken as a cell border.
            from = ++i + 1;
        } else if (c == u'|') {
            finishCell(i);
            from = i + 1;
        }
    }
    // The last cell has no bar after it. An empty row gets here too, so the result has at least
    // one cell.
    finishCell(inner.size());
    return cells;
}

// The separator cells of line, or nothing when it does not separate a table.
std::optional<QStringList> _separatorCells(QStringView source, const _Line &line)
{
    const QStringView trimmed = source.sliced(line.first, line.trimmedSize());
    // Cells of dashes and colons leave room for nothing but bars and blanks.
    bool dash = false;
    for (const QChar c : trimmed) {
        if (c == u'-')
            dash = true;
        else if (c != u'|' && c != u':' && !isTrimSpace(c))
            return std::nullopt;
    }
    // Turns away a blank line, or one of bars and colons alone, before any cell string is made.
    if (!dash)
        return std::nullopt;
    QStringList cells = _splitTableRow(trimmed);
    for (const QString &cell : cells) {
        if (!_separatorCellRe().contains(cell))
            return std::nullopt;
    }
    return cells;
}

// The separator cells under line i when line i starts a table.
std::optional<QStringList> _tableStart(QStringView source, const std::vector<_Line> &lines, size_t i)
{
    const _Line &line = lines[i];
    // The last line has nothing below it to act as separator, and a header row needs a bar. The
    // separator itself does not, so "a|b" over "---" is a table of one column.
    if (i + 1 >= lines.size() || !source.sliced(line.first, line.trimmedSize()).contains(u'|'))
        return std::nullopt;
    return _separatorCells(source, lines[i + 1]);
}

class _Parser {
public:
    explicit _Parser(const QString &source)
        : m_source(source)
        , m_lines(_splitLines(source))
    {
    }

    QList<MdBlock> run()
    {
        // Prose averages a few lines per block; growing past this is cheap
        // because blocks are moved by memcpy.
        m_blocks.reserve(static_cast<qsizetype>(m_lines.size() / 4) + 1);
        size_t i = 0;
        // step returns an index above i each time, which ends the loop. After an unclosed code or
        // math block it is one past the line count, hence < and not !=.
        while (i < m_lines.size())
            i = step(i);
        // Hands the member's contents to the caller, so a parser serves for one run.
        return std::move(m_blocks);
    }

private:
    // Makes the block that starts at line i (or skips it) and returns the
    // line to go on at.
    size_t step(size_t i)
    {
        const _Line &line = m_lines[i];
        const QChar lead = _lead(m_source, line);
        if (lead == u'`' && _startsWith(m_source, line, u"```"))
            return code(i);
        if (line.isBlank())
            return i + 1;
        if (lead == u'$' && _startsWith(m_source, line, u"$$"))
            return math(i);
        if (_isRule(m_source, line)) {
            m_blocks.append(MdBlock{.type = MdType::hr, .srcStart = line.first, .contentStart = 0});
            return i + 1;
        }
        if (lead == u'#' && heading(line))
            return i + 1;
        if (lead == u'!' && image(line))
            return i + 1;
        if (lead == u'>')
            return quote(i);
        // Tested ahead of the list rules, so "- a | b" above "--- | ---" opens a table and not a
        // bullet. Headings, images and quotes have been taken by now, whatever bars they hold.
        if (const std::optional<QStringList> separators = _tableStart(m_source, m_lines, i))
            return table(i, *separators);
        if (_isListLead(lead) && listItem(line))
            return i + 1;
        if (_isDigit(lead) && orderedItem(line))
            return i + 1;
        // Also takes lines that looked like a marker but failed the full test, such as "#tag" or
        // "-5".
        return paragraph(i);
    }

    qsizetype lineSize(size_t i) const { return m_lines[i].stop - m_lines[i].start; }

    size_t code(size_t i)
    {
        const _Line &fence = m_lines[i];
        const QString info = trimText(m_source.sliced(fence.first + 3, fence.last - fence.first - 3).toString());
        QString lang;
        if (!info.isEmpty()) {
            const QRegularExpressionMatch space = _wordSplitRe().match(info);
            // Only the first word counts and its case is dropped: "Cpp main" after the fence gives
            // "cpp".
            lang = (space.hasMatch() ? info.left(space.capturedStart()) : info).toLower();
        }
        size_t close = i + 1;
        // Any line whose trimmed text begins with three backticks closes the block, whatever
        // follows them. Without one, close reaches the line count and the block runs to the end of
        // the source.
        while (close < m_lines.size() && !_startsWith(m_source, m_lines[close], u"```"))
            ++close;
        // The body is the raw lines between the fences: one slice of the source.
        QString body;
        // With no lines between the fences, m_lines[i + 1] could lie past the end or the length
        // would be negative, so body stays empty. The newline before the closing fence is not part
        // of the slice.
        if (close > i + 1)
            body = m_source.sliced(m_lines[i + 1].start, m_lines[close - 1].stop - m_lines[i + 1].start).toString();
        // A fence on the last line has no line after it, so the offset falls back to the fence's
        // own start.
        const qsizetype contentStart = i + 1 < m_lines.size() ? m_lines[i + 1].start : fence.start;
        m_blocks.append(MdBlock{.type = MdType::code,
                                .text = body,
                                .lang = lang,
                                .srcStart = fence.start,
                                .contentStart = contentStart});
        return close + 1;
    }

    size_t math(size_t i)
    {
        const _Line &open = m_lines[i];
        const QStringView trimmed = m_source.sliced(open.first, open.trimmedSize());
        MdBlock block{.type = MdType::math, .srcStart = open.first, .contentStart = open.first + 2};
        // Five characters are the least that leave something between two separate pairs: "$$x$$"
        // gives "x" here, while in "$$$" the pairs would overlap.
        if (trimmed.size() > 4 && trimmed.endsWith(u"$$")) {
            block.text = trimText(trimmed.sliced(2, trimmed.size() - 4).toString());
            m_blocks.append(block);
            return i + 1;
        }
        QStringList collected;
        const QString opening = trimText(trimmed.sliced(2).toString());
        if (!opening.isEmpty())
            collected.append(opening);
        size_t j = i + 1;
        for (; j < m_lines.size(); ++j) {
            const _Line &line = m_lines[j];
            const QStringView lineTrimmed = m_source.sliced(line.first, line.trimmedSize());
            // The end of the line decides, so "b$$" closes the block and still adds "b". Without
            // such a line the block runs to the end of the source.
            if (lineTrimmed.endsWith(u"$$")) {
                const QString closing = trimText(lineTrimmed.chopped(2).toString());
                if (!closing.isEmpty())
                    collected.append(closing);
                break;
            }
            // Inner lines go in raw, which keeps their indentation; only the joined whole is
            // trimmed at its two ends.
            collected.append(m_source.sliced(line.start, lineSize(j)).toString());
        }
        block.text = trimText(collected.join(u'\n'));
        m_blocks.append(block);
        return j + 1;
    }

    bool heading(const _Line &line)
    {
        const QRegularExpressionMatch m = _headingRe().match(_subject(m_source, line));
        if (!m.hasMatch())
            return false;
        // The trimmed text is the tail of the line, so its size counted back from last gives
        // contentStart: "## Title" at offset 0 has last 8 and size 5, hence 3.
        const QString text = trimText(m.capturedView(2).toString());
        const auto level = static_cast<int>(m.capturedLength(1));
        // Relies on h1 to h6 having consecutive enum values: level 3 gives h1 + 2.
        m_blocks.append(MdBlock{.type = static_cast<MdType>(static_cast<int>(MdType::h1) + level - 1),
                                .text = text,
                                .srcStart = line.first,
                                .contentStart = line.last - text.size()});
        return true;
    }

    bool image(const _Line &line)
    {
        const QRegularExpressionMatch m = _imageLineRe().match(_subject(m_source, line));
        if (!m.hasMatch())
            return false;
        const QString source = trimText(m.capturedView(1).toString());
        // Without a slash lastIndexOf gives -1, so the slice starts at 0 and keeps the whole
        // source; "img/a.png" becomes "a.png". The alt text is not stored.
        const QString name = source.sliced(source.lastIndexOf(u'/') + 1);
        std::optional<QString> attributes;
        if (m.hasCaptured(2))
            attributes = m.capturedView(2).toString();
        const auto [align, width] = parseImageStyle(attributes);
        // An explicit video attribute wins; otherwise a name with one of the three extensions
        // below is its own video.
        std::optional<QString> video = parseImageVideo(attributes);
        if (!video) {
            const QString lower = name.toLower();
            if (lower.endsWith(u".mp4") || lower.endsWith(u".webm") || lower.endsWith(u".mov"))
                video = name;
        }
        m_blocks.append(MdBlock{.type = MdType::image,
                                .text = name,
                                .widthFactor = width,
                                .align = align,
                                .video = video,
                                .srcStart = line.first,
                                .contentStart = 0});
        return true;
    }

    size_t quote(size_t i)
    {
        QString text;
        qsizetype firstContribution = 0;
        size_t j = i;
        // A blank line ends the quote, as _lead gives NUL for it, and so does a line without its
        // own ">".
        for (; j < m_lines.size() && _lead(m_source, m_lines[j]) == u'>'; ++j) {
            const _Line &line = m_lines[j];
            // Runs to stop and not to last, so blanks at the line's end stay in the quote.
            const QString rest = QString::fromRawData(m_source.data() + line.first, line.stop - line.first);
            // Drops ">" and at most one white-space character, so "> > a" adds "> a".
            const QStringView contribution = QStringView(rest).sliced(_quoteMarkerRe().match(rest).capturedLength());
            // Kept to find where the text starts: "> hi" at offset 0 has stop 4 and 2 characters
            // left, so contentStart is 2.
            if (j == i)
                firstContribution = contribution.size();
            else
                text += u'\n';
            text += contribution;
        }
        const _Line &open = m_lines[i];
        m_blocks.append(MdBlock{.type = MdType::quote,
                                .text = text,
                                .srcStart = open.start,
                                .contentStart = open.stop - firstContribution});
        return j;
    }

    size_t table(size_t i, const QStringList &separators)
    {
        const qsizetype columns = separators.size();
        QList<MdAlign> aligns;
        aligns.reserve(columns);
        for (const QString &cell : separators)
            aligns.append(_alignOf(cell));
        // The header row comes first and is fitted to the separator's column count like the rows
        // below, so each row has as many cells as aligns has entries.
        QList<QStringList> rows{_fitCells(_splitTableRow(_subject(m_source, m_lines[i])), columns)};
        // Line i + 1 is the separator, already read into separators.
        size_t j = i + 2;
        for (; j < m_lines.size(); ++j) {
            const _Line &line = m_lines[j];
            // The bar is the sole test of a row: "# a | b" directly under the table is still part
            // of it.
            if (line.isBlank() || !m_source.sliced(line.first, line.trimmedSize()).contains(u'|'))
                break;
            rows.append(_fitCells(_splitTableRow(_subject(m_source, line)), columns));
        }
        m_blocks.append(MdBlock{.type = MdType::table,
                                .rows = std::move(rows),
                                .aligns = std::move(aligns),
                                .srcStart = m_lines[i].first,
                                .contentStart = m_lines[i].first});
        return j;
    }

    // A to-do or bullet item; false when the line is neither.
    bool listItem(const _Line &line)
    {
        // Both need white space after the marker, and a to-do item's box
        // follows that white space at once.
        qsizetype afterSpace = line.first + 1;
        while (afterSpace < line.last && _isPatternSpace(m_source[afterSpace]))
            ++afterSpace;
        // Text right behind the marker, as in "-5" or "*bold*", means no item; leaving here saves
        // running either pattern.
        if (afterSpace == line.first + 1)
            return false;
        const QString subject = _subject(m_source, line);
        if (afterSpace < line.last && m_source[afterSpace] == u'[') {
            if (const QRegularExpressionMatch m = _todoRe().match(subject); m.hasMatch()) {
                const QStringView box = m.capturedView(1);
                // The pattern takes one white-space character after the box; further ones stay at
                // the front of the text.
                appendItem(MdBlock{.type = MdType::todo,
                                   .text = m.capturedView(2).toString(),
                                   .checked = box == u"x" || box == u"X"},
                           line);
                return true;
            }
        }
        if (const QRegularExpressionMatch m = _bulletRe().match(subject); m.hasMatch()) {
            appendItem(MdBlock{.type = MdType::bullet, .text = m.capturedView(1).toString()}, line);
            return true;
        }
        return false;
    }

    // An ordered item; false when the line is none or its number does not
    // fit 64 bits (that line then reads as paragraph text, unchanged).
    bool orderedItem(const _Line &line)
    {
        const QRegularExpressionMatch m = _orderedRe().match(_subject(m_source, line));
        if (!m.hasMatch())
            return false;
        const std::optional<qint64> number = _decimal(m.capturedView(1));
        if (!number)
            return false;
        // Keeps the written number and not a running count: "7) a" gives 7 whatever came before.
        appendItem(MdBlock{.type = MdType::ordered, .text = m.capturedView(2).toString(), .number = *number}, line);
        return true;
    }

    void appendItem(MdBlock block, const _Line &line)
    {
        block.srcStart = line.first;
        // Holds because each item's text group runs to the end of the trimmed line: "- [x] milk"
        // at offset 0 has last 10 and 4 characters of text, so 6.
        block.contentStart = line.last - block.text.size();
        m_blocks.append(std::move(block));
    }

    // Tells whether line j starts a block of its own and so must not join the paragraph above.
    // Images have no test here, so an image line directly below text joins the paragraph.
    bool stopsParagraph(size_t j) const
    {
        const _Line &line = m_lines[j];
        if (line.isBlank())
            return true;
        const QChar lead = m_source[line.first];
        if (lead == u'`' && _startsWith(m_source, line, u"```"))
            return true;
        if (lead == u'>')
            return true;
        if (lead == u'$' && _startsWith(m_source, line, u"$$"))
            return true;
        if (lead == u'#' && _headingStopRe().contains(_subject(m_source, line)))
            return true;
        if (_isListLead(lead) && _bulletStopRe().contains(_subject(m_source, line)))
            return true;
        // The size of the number is not tested: a marker too large for orderedItem still ends the
        // paragraph above and then opens another.
        if (_isDigit(lead) && _orderedStopRe().contains(_subject(m_source, line)))
            return true;
        return _isRule(m_source, line) || _tableStart(m_source, m_lines, j).has_value();
    }

    size_t paragraph(size_t i)
    {
        // The first line goes in without asking stopsParagraph, which would say stop for an
        // ordered marker whose number is too large. Taking it regardless is what makes the parse
        // advance.
        QString text = m_source.sliced(m_lines[i].start, m_lines[i].last - m_lines[i].start).toString();
        size_t j = i + 1;
        for (; j < m_lines.size() && !stopsParagraph(j); ++j) {
            const _Line &line = m_lines[j];
            text += u'\n';
            // From start to last: each line keeps its indentation and loses its trailing blanks.
            text += m_source.sliced(line.start, line.last - line.start);
        }
        m_blocks.append(MdBlock{.type = MdType::paragraph,
                                .text = std::move(text),
                                .srcStart = m_lines[i].first,
                                .contentStart = m_lines[i].first});
        return j;
    }

    QStringView m_source;
    std::vector<_Line> m_lines;
    QList<MdBlock> m_blocks;
};

// Puts a backslash before each pattern character, so that the dot in "a.png" matches a dot alone
// and not the "x" of "axpng".
QString _escapeForPattern(const QString &text)
{
    static const QString metacharacters = QStringLiteral("\\^$.*+?()[]{}|/");
    QString escaped;
    escaped.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (metacharacters.contains(c))
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

} // namespace

QString mdTypeName(MdType type)
{
    // Indexed by the enum value, so the names have to keep MdType's order and a new type needs its
    // entry at the same place.
    static const char *const names[] = {"h1", "h2", "h3", "h4", "h5", "h6", "paragraph", "quote",
                                        "code", "hr", "image", "bullet", "ordered", "todo", "table", "math"};
    return QString::fromLatin1(names[static_cast<int>(type)]);
}

QString mdAlignName(MdAlign align)
{
    switch (align) {
    case MdAlign::left:
        return QStringLiteral("left");
    case MdAlign::right:
        return QStringLiteral("right");
    case MdAlign::center:
        // Leaves for the return below, so the function has a result even for a value outside the
        // enum.
        break;
    }
    return QStringLiteral("center");
}

QDebug operator<<(QDebug debug, MdType type)
{
    // Restores the stream's settings on return, so noquote and nospace do not carry over to what
    // the caller prints next.
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << "MdType." << mdTypeName(type);
    return debug;
}

QDebug operator<<(QDebug debug, MdAlign align)
{
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << "MdAlign." << mdAlignName(align);
    return debug;
}

QList<MdBlock> parseMarkdownBlocks(const QString &markdown)
{
    return _Parser(markdown).run();
}

QStringList splitTableRow(const QString &row)
{
    return _splitTableRow(row);
}

// Reads width and align from parts separated by blanks or commas. Without attributes the result is
// center and no width; unknown keys are passed over.
std::pair<MdAlign, std::optional<double>> parseImageStyle(const std::optional<QString> &attributes)
{
    MdAlign align = MdAlign::center;
    std::optional<double> width;
    if (!attributes)
        return {align, width};
    const QString &text = *attributes;
    qsizetype from = 0;
    // Walks the parts between separator runs, as a split would give them.
    while (from <= text.size()) {
        const QRegularExpressionMatch separator = _attributeSplitRe().match(text, from);
        const qsizetype to = separator.hasMatch() ? separator.capturedStart() : text.size();
        const QString part = text.sliced(from, to - from);
        // Moves on before any continue below, or a part without "=" would be read again forever.
        // After the last part, size + 1 ends the loop; a separator at the very end gives one more
        // pass with an empty part.
        from = separator.hasMatch() ? separator.capturedEnd() : text.size() + 1;
        const qsizetype equals = part.indexOf(u'=');
        // No "=" gives -1 and a leading one gives 0; neither part has a key.
        if (equals < 1)
            continue;
        const QString key = trimText(part.left(equals)).toLower();
        const QString value = trimText(part.sliced(equals + 1)).toLower();
        if (key == u"width") {
            if (!value.endsWith(u'%'))
                continue;
            bool ok = false;
            const double number = QString(value).remove(u'%').toDouble(&ok);
            if (!ok)
                continue;
            width = std::isnan(number) ? 1.0 : std::clamp(number / 100.0, 0.2, 1.0);
        } else if (key == u"align") {
            // A value other than left or right means center, even after an earlier valid align.
            align = value == u"left" ? MdAlign::left : value == u"right" ? MdAlign::right : MdAlign::center;
        }
    }
    return {align, width};
}

std::optional<QString> parseImageVideo(const std::optional<QString> &attributes)
{
    if (!attributes || !attributes->contains(QStringLiteral("video=")))
        return std::nullopt;
    const QRegularExpressionMatch m = _videoRe().match(*attributes);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

// Rewrites the attributes of the first image whose source is written exactly as given; without a
// match the text comes back unchanged. "![a](b.png)" with left and 0.5 becomes
// "![a](b.png){width=50% align=left}".
QString applyImageStyle(const QString &markdown, const QString &source, MdAlign align, double widthFactor)
{
    // Built on each call because source is part of it. Having no anchors, it also finds an image
    // inside a line of text.
    const EcmaRegex re(QStringLiteral(R"(!\[([^\]]*)\]\()") + _escapeForPattern(source)
                       + QStringLiteral(R"(\)(?:\s*\{([^}]*)\})?)"));
    const QRegularExpressionMatch m = re.match(markdown);
    if (!m.hasMatch())
        return markdown;
    // The old attribute block is replaced as a whole, so the video name is read out first; other
    // keys are not carried over.
    const std::optional<QString> video = parseImageVideo(m.hasCaptured(2) ? std::optional(m.captured(2)) : std::nullopt);
    // The last % is literal, as no digit follows it. The factor is rounded to a whole percent but
    // not limited here; parseImageStyle applies the limits on reading.
    QStringList attributes{QStringLiteral("width=%1%").arg(std::llround(widthFactor * 100.0)),
                           QStringLiteral("align=") + mdAlignName(align)};
    if (video)
        attributes.append(QStringLiteral("video=") + *video);
    const QString replacement = QStringLiteral("![") + m.captured(1) + QStringLiteral("](") + source + u')' + u'{'
                                + attributes.join(u' ') + u'}';
    QString result = markdown;
    result.replace(m.capturedStart(), m.capturedLength(), replacement);
    return result;
}

QList<MdHeading> markdownHeadings(const QString &markdown)
{
    QList<MdHeading> headings;
    // Going through the block parser keeps "#" lines inside code fences out of the list.
    for (const MdBlock &block : parseMarkdownBlocks(markdown)) {
        if (block.type != MdType::h1 && block.type != MdType::h2 && block.type != MdType::h3)
            continue;
        QString text;
        // Joins the text of the inline runs in order; a heading that is blank after trimming gets
        // no entry.
        for (const InlineRun &run : parseInline(block.text))
            text += run.text;
        text = trimText(text);
        if (text.isEmpty())
            continue;
        headings.append(MdHeading{.level = static_cast<int>(block.type) - static_cast<int>(MdType::h1) + 1,
                                  .text = text,
                                  .offset = block.srcStart});
    }
    return headings;
}
