#include "app/data/markdown/inline_markdown.h"

#include "app/common/trim_text.h"

#include <QVarLengthArray>
#include <array>

// The inline dialect is one regular expression with six alternatives, tried
// at each position from left to right, the earliest match winning and, at
// one position, the first alternative that fits:
//
//   (?<![\\$])\$([^$\n]+?)\$(?!\$)   formula
//   \*\*([^*]+)\*\*                  bold (may span lines)
//   \*([^*\n]+)\*                    italic
//   `([^`\n]+)`                      code
//   \[([^\]]+)\]\(([^)]+)\)          link text and target
//   ~~([^~\n]+)~~                    strike-through
//
// Every body is a run of characters other than its closing marker, so each
// alternative matches at most one way: its body ends at the next closing
// marker (or fails at a line break first). The scanner below decides each
// alternative that way instead of running a regex engine: a position that
// holds no opening marker costs one table look-up, and the next occurrence
// of each closing character is remembered, so a text full of unclosed
// markers is still read in linear time.

namespace {

// The next occurrence of one character at or after a position. Lookups
// come with (almost always) rising positions, so the answer of the last
// lookup usually holds and each character of the text is scanned once.
class NextOf {
public:
    NextOf(const QChar *text, qsizetype size, char16_t wanted)
        : m_text(text)
        , m_size(size)
        , m_wanted(wanted)
    {
    }

    // The first index >= from holding the character, or the text's size.
    qsizetype from(qsizetype from)
    {
        if (from >= m_searchedFrom && from <= m_found)
            return m_found;
        qsizetype i = from;
        while (i < m_size && m_text[i].unicode() != m_wanted)
            ++i;
        m_searchedFrom = from;
        m_found = i;
        return i;
    }

private:
    const QChar *m_text;
    qsizetype m_size;
    char16_t m_wanted;
    qsizetype m_searchedFrom = 1; // with m_found 0: nothing remembered yet
    qsizetype m_found = 0;
};

// A plain run's text: "\$" turned into "$".
QString _unescape(QStringView text)
{
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'\\' && text[i + 1] == u'$') {
            out += text.sliced(from, i - from);
            from = ++i; // the dollar starts the next piece
        }
    }
    out += text.sliced(from);
    return out;
}

enum class Kind : quint8 { plain, math, bold, italic, code, link, strike };

// One run found by the scan, as offsets: its text is [from, to) (plain runs
// are unescaped when escaped is set), a link's target [targetFrom, targetTo).
struct Cut {
    Kind kind = Kind::plain;
    bool escaped = false;
    qsizetype from = 0;
    qsizetype to = 0;
    qsizetype targetFrom = 0;
    qsizetype targetTo = 0;
};

// What the scan stops at: an opening marker, or a backslash that may
// escape a dollar.
enum Stop : quint8 { stopNone, stopMarker, stopBackslash };

constexpr std::array<Stop, 128> _stops = [] {
    std::array<Stop, 128> stops{};
    for (const char c : {'$', '*', '`', '[', '~'})
        stops[static_cast<size_t>(c)] = stopMarker;
    stops['\\'] = stopBackslash;
    return stops;
}();

// Finds the runs in one pass, then makes them into a list of exactly their
// number, so each run's text is the one allocation per run.
class Scanner {
public:
    explicit Scanner(const QString &text)
        : m_text(text)
        , m_chars(text.constData())
        , m_size(text.size())
        , m_dollar(m_chars, m_size, u'$')
        , m_star(m_chars, m_size, u'*')
        , m_tick(m_chars, m_size, u'`')
        , m_bracket(m_chars, m_size, u']')
        , m_paren(m_chars, m_size, u')')
        , m_tilde(m_chars, m_size, u'~')
        , m_newline(m_chars, m_size, u'\n')
    {
    }

    QList<InlineRun> run()
    {
        qsizetype cursor = 0;
        for (qsizetype at = 0; at < m_size; ++at) {
            const char16_t c = m_chars[at].unicode();
            if (c >= 128 || _stops[c] == stopNone)
                continue;
            if (_stops[c] == stopBackslash) {
                if (this->at(at + 1) == u'$')
                    m_lastEscape = at;
                continue;
            }
            const qsizetype end = markupAt(at, cursor);
            if (end > at) {
                cursor = end;
                at = end - 1;
            }
        }
        cutPlain(cursor, m_size);
        return runs();
    }

private:
    // The character at i, or -1 past the end.
    int at(qsizetype i) const { return i < m_size ? m_chars[i].unicode() : -1; }

    // No line break in [from, to). Callers pass the position after the
    // opening marker, which only grows from call to call.
    bool unbroken(qsizetype from, qsizetype to) { return m_newline.from(from) >= to; }

    // When a markup alternative matches at i: cuts the plain text since
    // cursor and the markup's run, and returns the match's end; else i.
    qsizetype markupAt(qsizetype i, qsizetype cursor)
    {
        switch (m_chars[i].unicode()) {
        case u'$': {
            // Not after a backslash or dollar; a body without "$" or line
            // breaks; a closing "$" that no "$" follows. The run is the
            // body without its surrounding white space.
            const int before = i > 0 ? at(i - 1) : -1;
            const int first = at(i + 1);
            if (before == u'\\' || before == u'$' || first < 0 || first == u'$' || first == u'\n')
                return i;
            const qsizetype close = m_dollar.from(i + 2);
            if (close >= m_size || at(close + 1) == u'$' || !unbroken(i + 1, close))
                return i;
            qsizetype from = i + 1;
            while (from < close && isTrimSpace(m_chars[from]))
                ++from;
            qsizetype to = close;
            while (to > from && isTrimSpace(m_chars[to - 1]))
                --to;
            return cut(cursor, i, Cut{.kind = Kind::math, .from = from, .to = to}, close + 1);
        }
        case u'*': {
            if (at(i + 1) == u'*') {
                // Bold: the body runs to the next "*", which must be doubled.
                const qsizetype close = m_star.from(i + 2);
                if (close == i + 2 || close >= m_size || at(close + 1) != u'*')
                    return i;
                return cut(cursor, i, Cut{.kind = Kind::bold, .from = i + 2, .to = close}, close + 2);
            }
            // Italic: a second "*" would have made the body empty.
            const qsizetype close = m_star.from(i + 1);
            if (close >= m_size || !unbroken(i + 1, close))
                return i;
            return cut(cursor, i, Cut{.kind = Kind::italic, .from = i + 1, .to = close}, close + 1);
        }
        case u'`': {
            const qsizetype close = m_tick.from(i + 1);
            if (close == i + 1 || close >= m_size || !unbroken(i + 1, close))
                return i;
            return cut(cursor, i, Cut{.kind = Kind::code, .from = i + 1, .to = close}, close + 1);
        }
        case u'[': {
            const qsizetype textEnd = m_bracket.from(i + 1);
            if (textEnd == i + 1 || at(textEnd + 1) != u'(')
                return i;
            const qsizetype targetEnd = m_paren.from(textEnd + 2);
            if (targetEnd == textEnd + 2 || targetEnd >= m_size)
                return i;
            return cut(
                cursor, i,
                Cut{.kind = Kind::link, .from = i + 1, .to = textEnd, .targetFrom = textEnd + 2, .targetTo = targetEnd},
                targetEnd + 1);
        }
        default: { // '~'
            if (at(i + 1) != u'~')
                return i;
            const qsizetype close = m_tilde.from(i + 2);
            if (close == i + 2 || close >= m_size || at(close + 1) != u'~' || !unbroken(i + 1, close))
                return i;
            return cut(cursor, i, Cut{.kind = Kind::strike, .from = i + 2, .to = close}, close + 2);
        }
        }
    }

    qsizetype cut(qsizetype cursor, qsizetype matchStart, const Cut &markup, qsizetype matchEnd)
    {
        cutPlain(cursor, matchStart);
        m_cuts.append(markup);
        return matchEnd;
    }

    // The escapes seen so far all lie before to, as the scan has not passed
    // it; one at or after from lies inside the run, since an escaped dollar
    // opens no markup.
    void cutPlain(qsizetype from, qsizetype to)
    {
        if (from < to)
            m_cuts.append(Cut{.kind = Kind::plain, .escaped = m_lastEscape >= from, .from = from, .to = to});
    }

    QList<InlineRun> runs() const
    {
        const QStringView text(m_text);
        QList<InlineRun> runs;
        runs.reserve(m_cuts.size());
        for (const Cut &cut : m_cuts) {
            InlineRun &run = runs.emplaceBack();
            const QStringView slice = text.sliced(cut.from, cut.to - cut.from);
            if (cut.escaped)
                run.text = _unescape(slice);
            else if (slice.size() == m_size) // text without markup: share it
                run.text = m_text;
            else
                run.text = slice.toString();
            run.start = cut.from;
            switch (cut.kind) {
            case Kind::plain:
                break;
            case Kind::math:
                run.math = true;
                break;
            case Kind::bold:
                run.bold = true;
                break;
            case Kind::italic:
                run.italic = true;
                break;
            case Kind::code:
                run.code = true;
                break;
            case Kind::link:
                run.link = text.sliced(cut.targetFrom, cut.targetTo - cut.targetFrom).toString();
                break;
            case Kind::strike:
                run.strike = true;
                break;
            }
        }
        return runs;
    }

    const QString &m_text;
    const QChar *m_chars;
    qsizetype m_size;
    NextOf m_dollar;
    NextOf m_star;
    NextOf m_tick;
    NextOf m_bracket;
    NextOf m_paren;
    NextOf m_tilde;
    NextOf m_newline;
    qsizetype m_lastEscape = -1; // the latest "\$" the scan passed
    QVarLengthArray<Cut, 16> m_cuts;
};

} // namespace

QList<InlineRun> parseInline(const QString &text)
{
    return Scanner(text).run();
}
