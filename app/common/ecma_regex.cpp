#include "app/common/ecma_regex.h"

#include <optional>
#include <utility>
#include <vector>

// The rewrite walks the ECMAScript pattern once, token by token, and writes a
// PCRE2 pattern with the same meaning. Literal characters that come from an
// escape or sit inside a class are written as \x{...} so that nothing PCRE2
// gives a meaning to ("[:", "\Q", a stray "-") can slip through. Everything
// that already means the same in both dialects (groups, look-around,
// alternation, quantifiers, \d \w \b, back-references by name) is copied.

namespace {

struct CodeRange {
    char32_t first;
    char32_t last;
};

// ECMAScript WhiteSpace and LineTerminator, in ascending order.
const std::vector<CodeRange> &_whiteSpace()
{
    static const std::vector<CodeRange> ranges = {
        {0x0009, 0x000D}, {0x0020, 0x0020}, {0x00A0, 0x00A0}, {0x1680, 0x1680}, {0x2000, 0x200A},
        {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}, {0xFEFF, 0xFEFF},
    };
    return ranges;
}

// Everything outside _whiteSpace(), so that \S can sit inside a class.
const std::vector<CodeRange> &_nonWhiteSpace()
{
    static const std::vector<CodeRange> ranges = [] {
        std::vector<CodeRange> result;
        char32_t next = 0;
        for (const CodeRange &range : _whiteSpace()) {
            if (range.first > next)
                result.push_back({next, range.first - 1});
            next = range.last + 1;
        }
        result.push_back({next, 0x10FFFF});
        return result;
    }();
    return ranges;
}

// A function rather than a global: patterns may be compiled during static
// initialisation of other files.
QString _lineTerminators()
{
    return QStringLiteral("\\n\\r\\x{2028}\\x{2029}");
}

QString _hex(char32_t cp)
{
    return QStringLiteral("\\x{") + QString::number(uint(cp), 16) + QLatin1Char('}');
}

QString _ranges(const std::vector<CodeRange> &ranges)
{
    QString out;
    for (const CodeRange &range : ranges) {
        out += _hex(range.first);
        if (range.last != range.first)
            out += QLatin1Char('-') + _hex(range.last);
    }
    return out;
}

bool _isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool _isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool _isOctal(QChar c)
{
    return c >= u'0' && c <= u'7';
}

int _hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// One element of a character class: a single code point or one of the class
// escapes \d \D \w \W \s \S.
struct ClassAtom {
    char32_t code = 0;
    QChar set; // 'd', 'D', 'w', 'W', 's', 'S'; null for a single code point

    bool isSet() const { return !set.isNull(); }
};

class Translator {
public:
    Translator(const QString &pattern, bool multiline)
        : m_in(pattern)
        , m_multiline(multiline)
    {
    }

    // The PCRE2 pattern, or nothing with m_error set.
    std::optional<QString> run()
    {
        _countGroups();
        while (m_pos < m_in.size() && m_error.isEmpty())
            _term();
        if (!m_error.isEmpty())
            return std::nullopt;
        return m_out;
    }

    const QString &error() const { return m_error; }

private:
    QChar _peek(qsizetype ahead = 0) const
    {
        const qsizetype at = m_pos + ahead;
        return at < m_in.size() ? m_in.at(at) : QChar();
    }

    bool _atEnd() const { return m_pos >= m_in.size(); }

    void _fail(const QString &message)
    {
        if (m_error.isEmpty())
            m_error = message;
    }

    // Capturing groups decide whether \N is a back-reference or an octal
    // escape, so they are counted before the rewrite starts.
    void _countGroups()
    {
        bool inClass = false;
        for (qsizetype i = 0; i < m_in.size(); ++i) {
            const QChar c = m_in.at(i);
            if (c == u'\\') {
                ++i;
            } else if (inClass) {
                if (c == u']')
                    inClass = false;
            } else if (c == u'[') {
                inClass = true;
            } else if (c == u'(') {
                if (i + 1 < m_in.size() && m_in.at(i + 1) == u'?') {
                    if (i + 3 < m_in.size() && m_in.at(i + 2) == u'<' && m_in.at(i + 3) != u'=' &&
                        m_in.at(i + 3) != u'!') {
                        ++m_groupCount;
                        m_hasNamedGroups = true;
                    }
                } else {
                    ++m_groupCount;
                }
            }
        }
    }

    void _term()
    {
        const QChar c = _peek();
        switch (c.unicode()) {
        case u'\\':
            _escape();
            return;
        case u'[':
            _characterClass();
            return;
        case u'.':
            ++m_pos;
            m_out += QStringLiteral("[^") + _lineTerminators() + QLatin1Char(']');
            return;
        case u'^':
            ++m_pos;
            m_out += m_multiline ? QStringLiteral("(?:^|(?<=[") + _lineTerminators() + QStringLiteral("]))")
                                 : QStringLiteral("^");
            return;
        case u'$':
            ++m_pos;
            m_out += m_multiline ? QStringLiteral("(?=[") + _lineTerminators() + QStringLiteral("]|\\z)")
                                 : QStringLiteral("\\z");
            return;
        case u'(':
            _groupOpening();
            return;
        case u'*':
        case u'+':
        case u'?':
            ++m_pos;
            m_out += c;
            _quantifierSuffix();
            return;
        case u'{': {
            const qsizetype length = _braceQuantifierLength();
            m_out += m_in.mid(m_pos, length > 0 ? length : 1);
            m_pos += length > 0 ? length : 1;
            if (length > 0)
                _quantifierSuffix();
            return;
        }
        default:
            // ")", "|", "]", "}" and plain characters mean the same in PCRE2.
            ++m_pos;
            m_out += c;
            return;
        }
    }

    // "?" makes a quantifier lazy in both dialects; a following "+" would make
    // it possessive in PCRE2 but is "nothing to repeat" in ECMAScript.
    void _quantifierSuffix()
    {
        if (_peek() == u'?') {
            ++m_pos;
            m_out += u'?';
        }
        if (_peek() == u'+')
            _fail(QStringLiteral("nothing to repeat"));
    }

    // Length of "{n}", "{n,}" or "{n,m}" at m_pos; 0 when the brace is literal.
    qsizetype _braceQuantifierLength() const
    {
        qsizetype i = m_pos + 1;
        const auto digits = [&] {
            const qsizetype start = i;
            while (i < m_in.size() && _isDigit(m_in.at(i)))
                ++i;
            return i > start;
        };
        if (!digits())
            return 0;
        if (i < m_in.size() && m_in.at(i) == u',') {
            ++i;
            digits();
        }
        if (i < m_in.size() && m_in.at(i) == u'}')
            return i + 1 - m_pos;
        return 0;
    }

    void _groupOpening()
    {
        if (_peek(1) != u'?') {
            ++m_pos;
            m_out += u'(';
            return;
        }
        const QChar kind = _peek(2);
        if (kind == u':' || kind == u'=' || kind == u'!') {
            m_out += m_in.mid(m_pos, 3);
            m_pos += 3;
            return;
        }
        if (kind == u'<' && (_peek(3) == u'=' || _peek(3) == u'!')) {
            m_out += m_in.mid(m_pos, 4);
            m_pos += 4;
            return;
        }
        if (kind == u'<') {
            const qsizetype close = m_in.indexOf(u'>', m_pos + 3);
            if (close < 0 || close == m_pos + 3) {
                _fail(QStringLiteral("invalid capture group name"));
                return;
            }
            m_out += m_in.mid(m_pos, close + 1 - m_pos);
            m_pos = close + 1;
            return;
        }
        _fail(QStringLiteral("invalid group"));
    }

    // A back-reference in ECMAScript matches empty while its group is unset;
    // PCRE2 would fail instead, hence the conditional.
    void _backReference(const QString &group, const QString &reference)
    {
        m_out += QStringLiteral("(?(") + group + QLatin1Char(')') + reference + QStringLiteral("|)");
    }

    void _escape()
    {
        ++m_pos; // the backslash
        if (_atEnd()) {
            _fail(QStringLiteral("\\ at end of pattern"));
            return;
        }
        const QChar e = _peek();
        switch (e.unicode()) {
        case u'd':
        case u'D':
        case u'w':
        case u'W':
        case u'b':
        case u'B':
        case u'f':
        case u'n':
        case u'r':
        case u't':
            ++m_pos;
            m_out += u'\\';
            m_out += e;
            return;
        case u's':
            ++m_pos;
            m_out += QLatin1Char('[') + _ranges(_whiteSpace()) + QLatin1Char(']');
            return;
        case u'S':
            ++m_pos;
            m_out += QStringLiteral("[^") + _ranges(_whiteSpace()) + QLatin1Char(']');
            return;
        case u'k':
            if (m_hasNamedGroups) {
                const qsizetype close = m_in.indexOf(u'>', m_pos);
                if (_peek(1) != u'<' || close < 0 || close == m_pos + 2) {
                    _fail(QStringLiteral("invalid named reference"));
                    return;
                }
                const QString name = m_in.mid(m_pos + 2, close - m_pos - 2);
                m_pos = close + 1;
                _backReference(QLatin1Char('<') + name + QLatin1Char('>'),
                               QStringLiteral("\\k<") + name + QLatin1Char('>'));
                return;
            }
            break;
        default:
            break;
        }
        if (_isDigit(e) && e != u'0') {
            qsizetype end = m_pos;
            while (end < m_in.size() && _isDigit(m_in.at(end)))
                ++end;
            bool ok = false;
            const int number = m_in.mid(m_pos, end - m_pos).toInt(&ok);
            if (ok && number <= m_groupCount) {
                m_pos = end;
                const QString n = QString::number(number);
                _backReference(n, QStringLiteral("\\g{") + n + QLatin1Char('}'));
                return;
            }
        }
        if (const auto code = _characterEscape(false))
            m_out += _hex(*code);
    }

    // The escapes that stand for one character, with m_pos just after the
    // backslash. Also used inside classes, where \b is backspace and \c takes
    // a digit or "_" too. Returns nothing after an error, or when the escape
    // turned out to be a literal backslash (already written).
    std::optional<char32_t> _characterEscape(bool inClass)
    {
        const QChar e = _peek();
        ++m_pos;
        switch (e.unicode()) {
        case u'f':
            return 0x0C;
        case u'n':
            return 0x0A;
        case u'r':
            return 0x0D;
        case u't':
            return 0x09;
        case u'v':
            return 0x0B;
        case u'c': {
            const QChar letter = _peek();
            if (_isAsciiLetter(letter) || (inClass && (_isDigit(letter) || letter == u'_'))) {
                ++m_pos;
                return letter.unicode() % 32;
            }
            // Not a control escape: a literal backslash, then "c" as itself.
            --m_pos;
            return u'\\';
        }
        case u'x':
            if (_hexValue(_peek()) >= 0 && _hexValue(_peek(1)) >= 0) {
                const char32_t code = _hexValue(_peek()) * 16 + _hexValue(_peek(1));
                m_pos += 2;
                return code;
            }
            return u'x';
        case u'u': {
            const auto unit = [&](qsizetype at) -> int {
                int value = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = _hexValue(at + i < m_in.size() ? m_in.at(at + i) : QChar());
                    if (digit < 0)
                        return -1;
                    value = value * 16 + digit;
                }
                return value;
            };
            const int first = unit(m_pos);
            if (first < 0)
                return u'u';
            m_pos += 4;
            if (!QChar::isSurrogate(char32_t(first)))
                return char32_t(first);
            // PCRE2 works on code points: a written pair becomes one.
            if (QChar::isHighSurrogate(char32_t(first)) && _peek() == u'\\' && _peek(1) == u'u') {
                const int second = unit(m_pos + 2);
                if (second >= 0 && QChar::isLowSurrogate(char32_t(second))) {
                    m_pos += 6;
                    return QChar::surrogateToUcs4(char16_t(first), char16_t(second));
                }
            }
            _fail(QStringLiteral("a lone surrogate escape is not supported"));
            return std::nullopt;
        }
        default:
            break;
        }
        if (e == u'0' && !_isDigit(_peek()))
            return 0;
        if (e == u'8' || e == u'9')
            return e.unicode();
        if (_isOctal(e)) {
            // Legacy octal escape: up to three digits, at most 0377.
            char32_t code = e.unicode() - u'0';
            for (int i = 0; i < 2 && _isOctal(_peek()); ++i) {
                const char32_t next = code * 8 + (_peek().unicode() - u'0');
                if (next > 0377)
                    break;
                code = next;
                ++m_pos;
            }
            return code;
        }
        if (e.isHighSurrogate() && _peek().isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(e, _peek());
            ++m_pos;
            return code;
        }
        // Identity escape: the character itself.
        return e.unicode();
    }

    // One class member at m_pos. Returns nothing after an error.
    std::optional<ClassAtom> _classAtom()
    {
        const QChar c = _peek();
        if (c != u'\\') {
            ++m_pos;
            if (c.isHighSurrogate() && _peek().isLowSurrogate()) {
                const QChar low = _peek();
                ++m_pos;
                return ClassAtom{QChar::surrogateToUcs4(c, low), {}};
            }
            return ClassAtom{c.unicode(), {}};
        }
        ++m_pos;
        if (_atEnd()) {
            _fail(QStringLiteral("\\ at end of pattern"));
            return std::nullopt;
        }
        const QChar e = _peek();
        if (QStringView(u"dDwWsS").contains(e)) {
            ++m_pos;
            return ClassAtom{0, e};
        }
        if (e == u'b') {
            ++m_pos;
            return ClassAtom{0x08, {}};
        }
        if (e == u'-') {
            ++m_pos;
            return ClassAtom{u'-', {}};
        }
        const auto code = _characterEscape(true);
        if (!code)
            return std::nullopt;
        return ClassAtom{*code, {}};
    }

    QString _classAtomText(const ClassAtom &atom) const
    {
        if (!atom.isSet())
            return _hex(atom.code);
        if (atom.set == u's')
            return _ranges(_whiteSpace());
        if (atom.set == u'S')
            return _ranges(_nonWhiteSpace());
        return QStringLiteral("\\") + atom.set;
    }

    void _characterClass()
    {
        ++m_pos; // [
        const bool negated = _peek() == u'^';
        if (negated)
            ++m_pos;
        QString body;
        bool closed = false;
        while (!_atEnd()) {
            if (_peek() == u']') {
                ++m_pos;
                closed = true;
                break;
            }
            const auto first = _classAtom();
            if (!first)
                return;
            if (_peek() == u'-' && m_pos + 1 < m_in.size() && _peek(1) != u']') {
                ++m_pos; // -
                const auto last = _classAtom();
                if (!last)
                    return;
                if (first->isSet() || last->isSet()) {
                    // A class escape cannot bound a range: both ends and the
                    // hyphen are plain members.
                    body += _classAtomText(*first) + _hex(u'-') + _classAtomText(*last);
                } else if (first->code > last->code) {
                    _fail(QStringLiteral("range out of order in character class"));
                    return;
                } else {
                    body += _hex(first->code) + QLatin1Char('-') + _hex(last->code);
                }
                continue;
            }
            body += _classAtomText(*first);
        }
        if (!closed) {
            _fail(QStringLiteral("missing terminating ] for character class"));
            return;
        }
        if (body.isEmpty())
            m_out += negated ? QStringLiteral("[\\x{0}-\\x{10ffff}]") : QStringLiteral("(?!)");
        else
            m_out += (negated ? QStringLiteral("[^") : QStringLiteral("[")) + body + QLatin1Char(']');
    }

    const QString &m_in;
    const bool m_multiline;
    qsizetype m_pos = 0;
    int m_groupCount = 0;
    bool m_hasNamedGroups = false;
    QString m_out;
    QString m_error;
};

} // namespace

EcmaRegex::EcmaRegex(const QString &pattern, Options options)
    : m_pattern(pattern)
    , m_options(options)
{
    Translator translator(m_pattern, options.testFlag(Option::Multiline));
    const std::optional<QString> translated = translator.run();
    if (!translated) {
        m_error = QStringLiteral("Invalid regular expression /%1/: %2").arg(m_pattern, translator.error());
        return;
    }
    QRegularExpression::PatternOptions pcreOptions = QRegularExpression::NoPatternOption;
    if (options.testFlag(Option::CaseInsensitive))
        pcreOptions |= QRegularExpression::CaseInsensitiveOption;
    m_regex.setPattern(*translated);
    m_regex.setPatternOptions(pcreOptions);
    // Compiles now, so that later matches only run.
    if (!m_regex.isValid())
        m_error = QStringLiteral("Invalid regular expression /%1/: %2").arg(m_pattern, m_regex.errorString());
}

int EcmaRegex::captureCount() const
{
    return isValid() ? m_regex.captureCount() : -1;
}

namespace {

bool hasLoneSurrogate(const QString &text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

// PCRE2 refuses a subject that is not valid UTF-16, so a single lone
// surrogate (pasted text, a cut in the middle of a pair) would make every
// pattern fail on the whole text. Such text is matched as a copy with each
// lone surrogate turned into U+FFFD: the same length, so every offset holds.
QString validSubject(const QString &text)
{
    QString copy = text;
    const qsizetype size = copy.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = copy.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < size && copy.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        copy[i] = QChar::ReplacementCharacter;
    }
    return copy;
}

// Subjects shorter than this are checked on every call: the scan costs no
// more than the match, and they do not take the place of the long text
// being worked through.
constexpr qsizetype kAlwaysChecked = 512;

// The subject PCRE2 may safely read for text: text itself, or its copy with
// lone surrogates replaced. Callers match one long text many times at growing
// offsets (a pass over a note, a tokenizer), with short texts in between, so
// the verdict on the last long text checked on this thread is kept with a
// shared copy of it: while the copy is held, any write to the caller's text
// detaches it to new storage, so the same storage and length mean the same,
// already checked, characters. Text that does not own its storage (literals,
// raw data; capacity 0) is checked every time.
const QString &checkedSubject(const QString &text)
{
    struct Checked {
        QString text;
        QString valid; // null when text itself is valid
    };
    thread_local Checked last;
    const bool owned = text.capacity() > 0;
    if (owned && text.constData() == last.text.constData() && text.size() == last.text.size())
        return last.valid.isNull() ? text : last.valid;
    if (!owned || text.size() < kAlwaysChecked) {
        if (!hasLoneSurrogate(text))
            return text;
        thread_local QString copy;
        copy = validSubject(text);
        return copy;
    }
    last.text = text;
    last.valid = hasLoneSurrogate(text) ? validSubject(text) : QString();
    return last.valid.isNull() ? text : last.valid;
}

} // namespace

QRegularExpressionMatch EcmaRegex::run(const QString &subject, qsizetype offset,
                                       QRegularExpression::MatchOptions options) const
{
    if (!isValid())
        return {};
    // The subject is checked here instead of by PCRE2, except for a start
    // inside a surrogate pair, which PCRE2 must see to refuse safely.
    const bool insidePair = offset > 0 && offset < subject.size() && subject.at(offset).isLowSurrogate() &&
                            subject.at(offset - 1).isHighSurrogate();
    if (!insidePair)
        options |= QRegularExpression::DontCheckSubjectStringMatchOption;
    return m_regex.match(checkedSubject(subject), offset, QRegularExpression::NormalMatch, options);
}

QRegularExpressionMatch EcmaRegex::match(const QString &subject, qsizetype offset) const
{
    return run(subject, offset, QRegularExpression::NoMatchOption);
}

QRegularExpressionMatch EcmaRegex::matchAt(const QString &subject, qsizetype offset) const
{
    return run(subject, offset, QRegularExpression::AnchorAtOffsetMatchOption);
}

bool EcmaRegex::contains(const QString &subject) const
{
    return match(subject).hasMatch();
}

void EcmaRegex::forEachMatch(const QString &subject, const std::function<void(QRegularExpressionMatch &&)> &visit) const
{
    if (!isValid())
        return;
    // Checked once here: checking the whole subject again for every match
    // would make long texts quadratic.
    const QString checked = checkedSubject(subject);
    qsizetype offset = 0;
    while (offset <= checked.size()) {
        QRegularExpressionMatch found = m_regex.match(checked, offset, QRegularExpression::NormalMatch,
                                                      QRegularExpression::DontCheckSubjectStringMatchOption);
        if (!found.hasMatch())
            break;
        offset = found.capturedEnd();
        if (found.capturedLength() == 0) {
            // Step over a whole surrogate pair: PCRE2 refuses to start inside one.
            offset += (offset < subject.size() && subject.at(offset).isHighSurrogate()) ? 2 : 1;
        }
        visit(std::move(found));
    }
}

QList<QRegularExpressionMatch> EcmaRegex::globalMatch(const QString &subject) const
{
    QList<QRegularExpressionMatch> matches;
    forEachMatch(subject, [&](QRegularExpressionMatch &&found) { matches.append(std::move(found)); });
    return matches;
}

QString EcmaRegex::replaceAll(const QString &subject, const Replacer &replacer) const
{
    // Built while matching, without keeping the matches: most passes over a
    // text find many matches and replace each by a short text.
    QString result;
    qsizetype copiedUpTo = 0;
    bool found = false;
    forEachMatch(subject, [&](QRegularExpressionMatch &&match) {
        if (!found) {
            found = true;
            result.reserve(subject.size());
        }
        result += QStringView(subject).sliced(copiedUpTo, match.capturedStart() - copiedUpTo);
        result += replacer(match);
        copiedUpTo = match.capturedEnd();
    });
    if (!found)
        return subject;
    result += QStringView(subject).sliced(copiedUpTo);
    return result;
}
