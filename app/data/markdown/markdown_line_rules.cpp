#include "app/data/markdown/markdown_line_rules.h"

// Each pattern below is anchored and made of pieces whose extent is fixed
// by the next character (a run of one class followed by a character outside
// it), so backtracking never finds a second way to match: one forward pass
// per pattern decides it.

namespace {

bool _isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool _isListMarker(QChar c)
{
    return c == u'-' || c == u'*' || c == u'+';
}

// [A-Za-z0-9_], the characters \b tells apart from the rest.
bool _isWordChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || _isDigit(c) || c == u'_';
}

bool _isVideoNameChar(QChar c)
{
    return _isWordChar(c) || c == u'.' || c == u'-';
}

qsizetype _skipSpaces(QStringView text, qsizetype from)
{
    while (from < text.size() && isPatternSpace(text[from]))
        ++from;
    return from;
}

// (.*)$ from a position: the rest, when no line terminator stops "." first.
std::optional<QStringView> _restOfLine(QStringView text, qsizetype from)
{
    const QStringView rest = text.sliced(from);
    for (const QChar c : rest) {
        if (isLineTerminator(c))
            return std::nullopt;
    }
    return rest;
}

// The number of leading "#", or 0 when it is more than six (a seventh "#"
// then stands where \s must).
qsizetype _headingHashes(QStringView line)
{
    qsizetype hashes = 0;
    while (hashes < line.size() && line[hashes] == u'#')
        ++hashes;
    return hashes <= 6 ? hashes : 0;
}

// The end of ^[-*+]\s+ , or 0 when the line does not start that way.
qsizetype _listMarkerEnd(QStringView line)
{
    if (line.size() < 2 || !_isListMarker(line[0]) || !isPatternSpace(line[1]))
        return 0;
    return _skipSpaces(line, 2);
}

// The end of ^\d+[.)] , or 0.
qsizetype _orderedMarkerEnd(QStringView line)
{
    qsizetype digits = 0;
    while (digits < line.size() && _isDigit(line[digits]))
        ++digits;
    if (digits == 0 || digits == line.size() || (line[digits] != u'.' && line[digits] != u')'))
        return 0;
    return digits + 1;
}

} // namespace

bool isRuleLine(QStringView line)
{
    if (line.size() < 3)
        return false;
    const QChar c = line[0];
    if (c != u'-' && c != u'*' && c != u'_')
        return false;
    for (const QChar other : line) {
        if (other != c)
            return false;
    }
    return true;
}

std::optional<MdHeadingLine> matchHeadingLine(QStringView line)
{
    const qsizetype hashes = _headingHashes(line);
    if (hashes == 0 || hashes == line.size() || !isPatternSpace(line[hashes]))
        return std::nullopt;
    const std::optional<QStringView> text = _restOfLine(line, _skipSpaces(line, hashes + 1));
    if (!text)
        return std::nullopt;
    return MdHeadingLine{static_cast<int>(hashes), *text};
}

std::optional<MdImageLine> matchImageLine(QStringView line)
{
    if (!line.startsWith(u"!["))
        return std::nullopt;
    const qsizetype altEnd = line.indexOf(u']', 2);
    if (altEnd < 0 || altEnd + 1 >= line.size() || line[altEnd + 1] != u'(')
        return std::nullopt;
    const qsizetype sourceStart = altEnd + 2;
    const qsizetype sourceEnd = line.indexOf(u')', sourceStart);
    if (sourceEnd <= sourceStart)
        return std::nullopt;
    const QStringView source = line.sliced(sourceStart, sourceEnd - sourceStart);
    const qsizetype afterSource = sourceEnd + 1;
    const qsizetype brace = _skipSpaces(line, afterSource);
    if (brace < line.size() && line[brace] == u'{') {
        const qsizetype close = line.indexOf(u'}', brace + 1);
        if (close == line.size() - 1)
            return MdImageLine{source, line.sliced(brace + 1, close - brace - 1)};
    }
    if (afterSource == line.size())
        return MdImageLine{source, std::nullopt};
    return std::nullopt;
}

qsizetype quoteMarkerLength(QStringView line)
{
    if (line.isEmpty() || line[0] != u'>')
        return 0;
    return line.size() > 1 && isPatternSpace(line[1]) ? 2 : 1;
}

bool isSeparatorCell(QStringView cell)
{
    qsizetype i = 0;
    if (i < cell.size() && cell[i] == u':')
        ++i;
    const qsizetype dashes = i;
    while (i < cell.size() && cell[i] == u'-')
        ++i;
    if (i == dashes)
        return false;
    if (i < cell.size() && cell[i] == u':')
        ++i;
    return i == cell.size();
}

std::optional<MdTodoLine> matchTodoLine(QStringView line)
{
    const qsizetype box = _listMarkerEnd(line);
    if (box == 0 || box + 2 >= line.size() || line[box] != u'[' || line[box + 2] != u']')
        return std::nullopt;
    const QChar mark = line[box + 1];
    if (mark != u' ' && mark != u'x' && mark != u'X')
        return std::nullopt;
    qsizetype text = box + 3;
    // \s? takes one white-space character when there is one; the rest must
    // then run to the end (leaving that character to "." cannot help, as
    // whatever stopped "." stays in the way).
    if (text < line.size() && isPatternSpace(line[text]))
        ++text;
    const std::optional<QStringView> rest = _restOfLine(line, text);
    if (!rest)
        return std::nullopt;
    return MdTodoLine{mark, *rest};
}

std::optional<QStringView> matchBulletLine(QStringView line)
{
    const qsizetype text = _listMarkerEnd(line);
    if (text == 0)
        return std::nullopt;
    return _restOfLine(line, text);
}

std::optional<MdOrderedLine> matchOrderedLine(QStringView line)
{
    const qsizetype marker = _orderedMarkerEnd(line);
    if (marker == 0 || marker == line.size() || !isPatternSpace(line[marker]))
        return std::nullopt;
    const std::optional<QStringView> text = _restOfLine(line, _skipSpaces(line, marker + 1));
    if (!text)
        return std::nullopt;
    return MdOrderedLine{line.first(marker - 1), *text};
}

bool startsHeadingMarker(QStringView line)
{
    const qsizetype hashes = _headingHashes(line);
    return hashes > 0 && hashes < line.size() && isPatternSpace(line[hashes]);
}

bool startsBulletMarker(QStringView line)
{
    return _listMarkerEnd(line) > 0;
}

bool startsOrderedMarker(QStringView line)
{
    const qsizetype marker = _orderedMarkerEnd(line);
    return marker > 0 && marker < line.size() && isPatternSpace(line[marker]);
}

qsizetype indexOfPatternSpace(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isPatternSpace(text[i]))
            return i;
    }
    return -1;
}

std::optional<QStringView> findVideoAttribute(QStringView text)
{
    static constexpr QStringView key = u"video=";
    for (qsizetype at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + 1)) {
        if (at > 0 && _isWordChar(text[at - 1]))
            continue;
        qsizetype end = at + key.size();
        while (end < text.size() && _isVideoNameChar(text[end]))
            ++end;
        if (end > at + key.size())
            return text.sliced(at + key.size(), end - at - key.size());
    }
    return std::nullopt;
}
