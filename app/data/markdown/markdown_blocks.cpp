#include "app/data/markdown/markdown_blocks.h"

#include "app/common/ecma_regex.h"
#include "app/common/trim_text.h"
#include "app/data/markdown/inline_markdown.h"
#include "app/data/markdown/markdown_line_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

// One pass over the lines, each line tested against the block rules in a
// fixed order. Lines are kept as offsets into the source and every line
// pattern is a hand-written scanner over a view of the line (see
// markdown_line_rules.h), tried only after a cheap test of the character it
// must start with, so plain prose costs a few character comparisons per
// line and nothing is copied until a block's text is made. No rule looks
// back, and every rule that takes several lines moves the cursor past them,
// so the whole parse is linear in the text.

namespace {

// isTrimSpace with the common case of a printable ASCII character decided
// in place: every line's ends are tested with it.
inline bool _isTrimSpace(QChar c)
{
    const char16_t u = c.unicode();
    return (u <= 0x20 || u >= 0x85) && isTrimSpace(c);
}

// A source line as offsets: [start, stop) is the line without its "\n";
// [first, last) is its trimmed text T (empty when first == last).
struct Line {
    qsizetype start = 0;
    qsizetype stop = 0;
    qsizetype first = 0;
    qsizetype last = 0;

    bool isBlank() const { return first == last; }
    qsizetype trimmedSize() const { return last - first; }
};

bool _isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool _isListLead(QChar c)
{
    return c == u'-' || c == u'*' || c == u'+';
}

// The decimal value of digits, or nothing when it does not fit 64 bits.
std::optional<qint64> _decimal(QStringView digits)
{
    qint64 value = 0;
    for (const QChar c : digits) {
        const int digit = c.unicode() - u'0';
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

QStringList _fitCells(QStringList cells, qsizetype columns)
{
    if (cells.size() > columns)
        cells.resize(columns);
    while (cells.size() < columns)
        cells.append(QString());
    return cells;
}

MdAlign _alignOf(QStringView cell)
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
    while (start < text.size() && _isTrimSpace(text[start]))
        ++start;
    qsizetype end = text.size();
    while (end > start && _isTrimSpace(text[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

// A table line trimmed, without one outer bar at each end.
QStringView _rowInner(QStringView row)
{
    QStringView inner = _trimView(row);
    if (inner.startsWith(u'|'))
        inner = inner.sliced(1);
    if (inner.endsWith(u'|'))
        inner.chop(1);
    return inner;
}

// The cells of a table line: one outer bar dropped at each end, split on
// the other bars, each cell trimmed. A backslash before a bar makes the bar
// part of the cell (and is dropped); a NUL character also reads as a bar, as
// NUL is what the escaped bars stand in for while splitting.
QStringList _splitTableRow(QStringView row)
{
    const QStringView inner = _rowInner(row);
    const bool hasNul = inner.contains(QChar(0));
    QStringList cells;
    cells.reserve(inner.count(u'|') + 1);
    QString escaped; // the cell so far, once it has held an escaped bar
    qsizetype from = 0;
    const auto finishCell = [&](qsizetype to) {
        QString cell;
        if (escaped.isEmpty()) {
            cell = _trimView(inner.sliced(from, to - from)).toString();
        } else {
            escaped += inner.sliced(from, to - from);
            cell = _trimView(escaped).toString();
            escaped.clear();
        }
        if (hasNul)
            cell.replace(QChar(0), u'|');
        cells.append(std::move(cell));
    };
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (c == u'\\' && i + 1 < inner.size() && inner[i + 1] == u'|') {
            escaped += inner.sliced(from, i - from);
            escaped += u'|';
            from = ++i + 1;
        } else if (c == u'|') {
            finishCell(i);
            from = i + 1;
        }
    }
    finishCell(inner.size());
    return cells;
}

// Calls visit with each trimmed separator cell of a line that holds nothing
// but dashes, colons, bars and white space; such a line has no escaped bars,
// so its cells are simply the pieces between bars.
template <typename Visit>
void _forEachSeparatorCell(QStringView trimmed, Visit visit)
{
    const QStringView inner = _rowInner(trimmed);
    qsizetype from = 0;
    for (qsizetype bar = inner.indexOf(u'|'); bar >= 0; bar = inner.indexOf(u'|', from)) {
        visit(_trimView(inner.sliced(from, bar - from)));
        from = bar + 1;
    }
    visit(_trimView(inner.sliced(from)));
}

// The number of columns that the trimmed line sets up as a table's
// separator line, or 0 when it is none.
qsizetype _separatorColumns(QStringView trimmed)
{
    // Cells of dashes and colons leave room for nothing but bars and blanks.
    bool dash = false;
    for (const QChar c : trimmed) {
        if (c == u'-')
            dash = true;
        else if (c != u'|' && c != u':' && !isTrimSpace(c))
            return 0;
    }
    if (!dash)
        return 0;
    qsizetype columns = 0;
    bool separates = true;
    _forEachSeparatorCell(trimmed, [&](QStringView cell) {
        separates = separates && isSeparatorCell(cell);
        ++columns;
    });
    return separates ? columns : 0;
}

// text.toLower() == word, for a lower-case ASCII word. ASCII text is
// compared in place; anything else goes through toLower() itself.
bool _lowersTo(QStringView text, QStringView word)
{
    if (text.size() != word.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80)
            return text.toString().toLower() == word;
        if ((c >= u'A' && c <= u'Z' ? c + 32 : c) != word[i].unicode())
            return false;
    }
    return true;
}

// A width value (it ends with "%") read as a number, the way
// QString::toDouble reads it once every "%" is removed. Plain decimals such
// as "50" or "62.5" are read in place: both readings round correctly, so
// they agree on those.
std::optional<double> _widthNumber(QStringView value)
{
    const qsizetype digits = value.size() - 1; // the one "%" at the end
    qsizetype point = -1;
    bool plain = digits > 0 && digits <= 32;
    for (qsizetype i = 0; plain && i < digits; ++i) {
        const QChar c = value[i];
        if (c == u'.' && point < 0 && i > 0 && i + 1 < digits)
            point = i;
        else if (!_isDigit(c))
            plain = false;
    }
    if (plain) {
        char ascii[32];
        for (qsizetype i = 0; i < digits; ++i)
            ascii[i] = static_cast<char>(value[i].unicode());
        double number = 0;
        std::from_chars(ascii, ascii + digits, number);
        return number;
    }
    bool ok = false;
    const double number = value.toString().toLower().remove(u'%').toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

// What the image attributes give: the alignment and the width fraction.
std::pair<MdAlign, std::optional<double>> _imageStyle(QStringView text)
{
    MdAlign align = MdAlign::center;
    std::optional<double> width;
    forEachAttributePart(text, [&](QStringView part) {
        const qsizetype equals = part.indexOf(u'=');
        if (equals < 1)
            return;
        const QStringView key = _trimView(part.first(equals));
        const QStringView value = _trimView(part.sliced(equals + 1));
        if (_lowersTo(key, u"width")) {
            if (!value.endsWith(u'%'))
                return;
            if (const std::optional<double> number = _widthNumber(value))
                width = std::isnan(*number) ? 1.0 : std::clamp(*number / 100.0, 0.2, 1.0);
        } else if (_lowersTo(key, u"align")) {
            align = _lowersTo(value, u"left")    ? MdAlign::left
                    : _lowersTo(value, u"right") ? MdAlign::right
                                                 : MdAlign::center;
        }
    });
    return {align, width};
}

// name.toLower() ends with suffix, a lower-case ASCII text.
bool _endsWithLowered(const QString &name, QStringView suffix)
{
    for (const QChar c : name) {
        if (c.unicode() >= 0x80)
            return name.toLower().endsWith(suffix);
    }
    return name.size() >= suffix.size() && _lowersTo(QStringView(name).last(suffix.size()), suffix);
}

std::optional<QString> _imageVideo(QStringView text)
{
    const std::optional<QStringView> video = findVideoAttribute(text);
    if (!video)
        return std::nullopt;
    return video->toString();
}

bool _isOutlineLevel(MdType type)
{
    return type == MdType::h1 || type == MdType::h2 || type == MdType::h3;
}

class Parser {
public:
    // With outlineOnly, only the blocks of headings of levels 1-3 are kept:
    // each other block is dropped as soon as it is read, so a long text
    // costs no memory beyond its headings.
    explicit Parser(const QString &source, bool outlineOnly = false)
        : m_source(source)
        , m_outlineOnly(outlineOnly)
    {
    }

    QList<MdBlock> run()
    {
        for (Line line = lineAt(0); exists(line);) {
            line = step(line);
            if (m_outlineOnly && !m_blocks.isEmpty() && !_isOutlineLevel(m_blocks.last().type))
                m_blocks.removeLast();
        }
        return std::move(m_blocks);
    }

private:
    // The line that starts at start: lines are found as the parse reaches
    // them rather than listed up front, so the parse keeps no memory per
    // line. A rule that looks one line ahead reads that line twice.
    Line lineAt(qsizetype start) const
    {
        const QChar *chars = m_source.data();
        const qsizetype size = m_source.size();
        qsizetype stop = start;
        // Lines are short: a plain loop beats a library search per line.
        while (stop < size && chars[stop] != u'\n')
            ++stop;
        qsizetype first = start;
        while (first < stop && _isTrimSpace(chars[first]))
            ++first;
        qsizetype last = stop;
        while (last > first && _isTrimSpace(chars[last - 1]))
            --last;
        return Line{start, stop, first, last};
    }

    // The line after line; past the last line it does not exist (nor does
    // any line after it). A text always has a first line, and a final "\n"
    // is followed by an empty one.
    Line next(const Line &line) const { return lineAt(std::min(line.stop + 1, m_source.size() + 1)); }
    bool exists(const Line &line) const { return line.start <= m_source.size(); }

    QStringView trimmed(const Line &line) const { return m_source.sliced(line.first, line.trimmedSize()); }
    QStringView whole(const Line &line) const { return m_source.sliced(line.start, line.stop - line.start); }

    // The separator columns under line when line starts a table, else 0.
    qsizetype tableColumns(const Line &line) const
    {
        if (line.stop >= m_source.size() || !trimmed(line).contains(u'|'))
            return 0;
        return _separatorColumns(trimmed(next(line)));
    }

    // A new block at the end of the list, built in place.
    MdBlock &append(MdType type, qsizetype srcStart, qsizetype contentStart)
    {
        MdBlock &block = m_blocks.emplaceBack();
        block.type = type;
        block.srcStart = srcStart;
        block.contentStart = contentStart;
        return block;
    }

    // Makes the block that starts at line (or skips it) and returns the
    // line to go on at.
    Line step(const Line &line)
    {
        const QStringView t = trimmed(line);
        const QChar lead = t.isEmpty() ? QChar() : t[0];
        if (lead == u'`' && t.startsWith(u"```"))
            return code(line);
        if (t.isEmpty())
            return next(line);
        if (lead == u'$' && t.startsWith(u"$$"))
            return math(line);
        if (isRuleLine(t)) {
            append(MdType::hr, line.first, 0);
            return next(line);
        }
        if (lead == u'#' && heading(line, t))
            return next(line);
        if (lead == u'!' && image(line, t))
            return next(line);
        if (lead == u'>')
            return quote(line);
        if (const qsizetype columns = tableColumns(line))
            return table(line, columns);
        if (_isListLead(lead) && listItem(line, t))
            return next(line);
        if (_isDigit(lead) && orderedItem(line, t))
            return next(line);
        return paragraph(line);
    }

    Line code(const Line &fence)
    {
        const QStringView info = _trimView(trimmed(fence).sliced(3));
        const qsizetype space = indexOfPatternSpace(info);
        const QString lang = (space < 0 ? info : info.first(space)).toString().toLower();
        const Line body = next(fence);
        Line close = body;
        qsizetype bodyStop = -1; // where the last body line ends; -1 while there is none
        for (; exists(close) && !trimmed(close).startsWith(u"```"); close = next(close))
            bodyStop = close.stop;
        MdBlock &block = append(MdType::code, fence.start, exists(body) ? body.start : fence.start);
        // The body is the raw lines between the fences: one slice of the source.
        if (bodyStop >= 0)
            block.text = m_source.sliced(body.start, bodyStop - body.start).toString();
        block.lang = lang;
        return next(close);
    }

    Line math(const Line &open)
    {
        const QStringView t = trimmed(open);
        MdBlock &block = append(MdType::math, open.first, open.first + 2);
        if (t.size() > 4 && t.endsWith(u"$$")) {
            block.text = _trimView(t.sliced(2, t.size() - 4)).toString();
            return next(open);
        }
        QString text;
        bool collected = false;
        const auto collect = [&](QStringView piece) {
            if (collected)
                text += u'\n';
            text += piece;
            collected = true;
        };
        const QStringView opening = _trimView(t.sliced(2));
        if (!opening.isEmpty())
            collect(opening);
        Line line = next(open);
        for (; exists(line); line = next(line)) {
            const QStringView lineTrimmed = trimmed(line);
            if (lineTrimmed.endsWith(u"$$")) {
                const QStringView closing = _trimView(lineTrimmed.chopped(2));
                if (!closing.isEmpty())
                    collect(closing);
                break;
            }
            collect(whole(line));
        }
        block.text = trimText(text);
        return next(line);
    }

    bool heading(const Line &line, QStringView t)
    {
        const std::optional<MdHeadingLine> m = matchHeadingLine(t);
        if (!m)
            return false;
        const QStringView text = _trimView(m->text);
        MdBlock &block = append(static_cast<MdType>(static_cast<int>(MdType::h1) + m->level - 1), line.first,
                                line.last - text.size());
        block.text = text.toString();
        return true;
    }

    bool image(const Line &line, QStringView t)
    {
        const std::optional<MdImageLine> m = matchImageLine(t);
        if (!m)
            return false;
        const QStringView source = _trimView(m->source);
        const QString name = source.sliced(source.lastIndexOf(u'/') + 1).toString();
        const auto [align, width] = m->attributes ? _imageStyle(*m->attributes)
                                                  : std::pair<MdAlign, std::optional<double>>(MdAlign::center, {});
        std::optional<QString> video = m->attributes ? _imageVideo(*m->attributes) : std::nullopt;
        if (!video) {
            if (_endsWithLowered(name, u".mp4") || _endsWithLowered(name, u".webm") || _endsWithLowered(name, u".mov"))
                video = name;
        }
        MdBlock &block = append(MdType::image, line.first, 0);
        block.text = name;
        block.widthFactor = width;
        block.align = align;
        block.video = std::move(video);
        return true;
    }

    // A quote line's text: the line from its first non-blank character on,
    // without the marker.
    QStringView quoteContribution(const Line &line) const
    {
        const QStringView rest = m_source.sliced(line.first, line.stop - line.first);
        return rest.sliced(quoteMarkerLength(rest));
    }

    Line quote(const Line &open)
    {
        const QStringView first = quoteContribution(open);
        qsizetype size = first.size();
        Line end = next(open);
        for (; exists(end) && trimmed(end).startsWith(u'>'); end = next(end))
            size += 1 + quoteContribution(end).size();
        MdBlock &block = append(MdType::quote, open.start, open.stop - first.size());
        block.text.reserve(size);
        block.text += first;
        for (Line line = next(open); line.start != end.start; line = next(line)) {
            block.text += u'\n';
            block.text += quoteContribution(line);
        }
        return end;
    }

    Line table(const Line &open, qsizetype columns)
    {
        const Line separator = next(open);
        QList<MdAlign> aligns;
        aligns.reserve(columns);
        _forEachSeparatorCell(trimmed(separator), [&](QStringView cell) { aligns.append(_alignOf(cell)); });
        QList<QStringList> rows;
        rows.append(_fitCells(_splitTableRow(trimmed(open)), columns));
        Line end = next(separator);
        for (; exists(end) && !end.isBlank() && trimmed(end).contains(u'|'); end = next(end))
            rows.append(_fitCells(_splitTableRow(trimmed(end)), columns));
        MdBlock &block = append(MdType::table, open.first, open.first);
        block.rows = std::move(rows);
        block.aligns = std::move(aligns);
        return end;
    }

    // A to-do or bullet item; false when the line is neither.
    bool listItem(const Line &line, QStringView t)
    {
        if (const std::optional<MdTodoLine> m = matchTodoLine(t)) {
            appendItem(MdType::todo, m->text, line).checked = m->box == u'x' || m->box == u'X';
            return true;
        }
        if (const std::optional<QStringView> text = matchBulletLine(t)) {
            appendItem(MdType::bullet, *text, line);
            return true;
        }
        return false;
    }

    // An ordered item; false when the line is none or its number does not
    // fit 64 bits (that line then reads as paragraph text, unchanged).
    bool orderedItem(const Line &line, QStringView t)
    {
        const std::optional<MdOrderedLine> m = matchOrderedLine(t);
        if (!m)
            return false;
        const std::optional<qint64> number = _decimal(m->digits);
        if (!number)
            return false;
        appendItem(MdType::ordered, m->text, line).number = *number;
        return true;
    }

    MdBlock &appendItem(MdType type, QStringView text, const Line &line)
    {
        MdBlock &block = append(type, line.first, line.last - text.size());
        block.text = text.toString();
        return block;
    }

    bool stopsParagraph(const Line &line) const
    {
        const QStringView t = trimmed(line);
        if (t.isEmpty())
            return true;
        switch (t[0].unicode()) {
        case u'`':
            if (t.startsWith(u"```"))
                return true;
            break;
        case u'>':
            return true;
        case u'$':
            if (t.startsWith(u"$$"))
                return true;
            break;
        case u'#':
            if (startsHeadingMarker(t))
                return true;
            break;
        case u'-':
        case u'*':
        case u'+':
            if (startsBulletMarker(t) || isRuleLine(t))
                return true;
            break;
        case u'_':
            if (isRuleLine(t))
                return true;
            break;
        default:
            if (_isDigit(t[0]) && startsOrderedMarker(t))
                return true;
        }
        return tableColumns(line) > 0;
    }

    Line paragraph(const Line &open)
    {
        // Lines without trailing white space join to the source text itself.
        qsizetype size = open.last - open.start;
        bool contiguous = true;
        Line last = open;
        Line end = next(open);
        for (; exists(end) && !stopsParagraph(end); end = next(end)) {
            contiguous = contiguous && last.last == last.stop;
            size += 1 + end.last - end.start;
            last = end;
        }
        MdBlock &block = append(MdType::paragraph, open.first, open.first);
        if (contiguous) {
            block.text = m_source.sliced(open.start, last.last - open.start).toString();
            return end;
        }
        block.text.reserve(size);
        block.text += m_source.sliced(open.start, open.last - open.start);
        for (Line line = next(open); line.start != end.start; line = next(line)) {
            block.text += u'\n';
            block.text += m_source.sliced(line.start, line.last - line.start);
        }
        return end;
    }

    QStringView m_source;
    bool m_outlineOnly = false;
    QList<MdBlock> m_blocks;
};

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
    static const char *const names[] = {"h1",   "h2", "h3",    "h4",     "h5",      "h6",   "paragraph", "quote",
                                        "code", "hr", "image", "bullet", "ordered", "todo", "table",     "math"};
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
        break;
    }
    return QStringLiteral("center");
}

QDebug operator<<(QDebug debug, MdType type)
{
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
    return Parser(markdown).run();
}

QStringList splitTableRow(const QString &row)
{
    return _splitTableRow(row);
}

std::pair<MdAlign, std::optional<double>> parseImageStyle(const std::optional<QString> &attributes)
{
    if (!attributes)
        return {MdAlign::center, std::nullopt};
    return _imageStyle(*attributes);
}

std::optional<QString> parseImageVideo(const std::optional<QString> &attributes)
{
    if (!attributes)
        return std::nullopt;
    return _imageVideo(*attributes);
}

QString applyImageStyle(const QString &markdown, const QString &source, MdAlign align, double widthFactor)
{
    const EcmaRegex re(QStringLiteral(R"(!\[([^\]]*)\]\()") + _escapeForPattern(source) +
                       QStringLiteral(R"(\)(?:\s*\{([^}]*)\})?)"));
    const QRegularExpressionMatch m = re.match(markdown);
    if (!m.hasMatch())
        return markdown;
    const std::optional<QString> video =
        parseImageVideo(m.hasCaptured(2) ? std::optional(m.captured(2)) : std::nullopt);
    QStringList attributes{QStringLiteral("width=%1%").arg(std::llround(widthFactor * 100.0)),
                           QStringLiteral("align=") + mdAlignName(align)};
    if (video)
        attributes.append(QStringLiteral("video=") + *video);
    const QString replacement = QStringLiteral("![") + m.captured(1) + QStringLiteral("](") + source + u')' + u'{' +
                                attributes.join(u' ') + u'}';
    QString result = markdown;
    result.replace(m.capturedStart(), m.capturedLength(), replacement);
    return result;
}

QList<MdHeading> markdownHeadings(const QString &markdown)
{
    QList<MdHeading> headings;
    for (const MdBlock &block : Parser(markdown, true).run()) {
        QString text;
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
