#include "app/voice/speech_chunker.h"

#include "app/common/char_classes.h"
#include "app/common/trim_text.h"

#include <QSet>
#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// One synthesis request should stay well under the model's input limit; 130
// weight units is about two lines of English or 65 ideographs.
constexpr int kMaxWeight = 130;
// Sentences lighter than this ("Yes.", "图 1.") sound choppy on their own and
// are merged with a neighbour.
constexpr int kShortWeight = 18;
// How far ahead of the cursor a spoken word is looked for in the chunk text.
constexpr qsizetype kSearchWindow = 36;
// Every highlighted word stays visible for at least this long.
constexpr double kMinWordMs = 40;

struct Range {
    qsizetype start = 0;
    qsizetype end = 0;
};

bool _isBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

bool _isSpeakable(QChar c)
{
    return isAsciiLetter(c) || isAsciiDigit(c) || isCjkIdeograph(c);
}

bool _isClosingQuote(QChar c)
{
    switch (c.unicode()) {
    case u'"':
    case u'\'':
    case u'\u201D': // ”
    case u'\u2019': // ’
    case u'\u300D': // 」
    case u'\u300F': // 』
    case u')':
    case u'\uFF09': // ）
    case u']':
        return true;
    default:
        return false;
    }
}

bool _isClauseBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\uFF0C': // ，
    case u',':
    case u'\u3001': // 、
    case u'\uFF1A': // ：
    case u':':
    case u'\u2014': // —
    case u'\u2013': // –
        return true;
    default:
        return false;
    }
}

bool _endsSentenceAlways(QChar c)
{
    switch (c.unicode()) {
    case u'\u3002': // 。
    case u'\uFF01': // ！
    case u'\uFF1F': // ？
    case u'\uFF1B': // ；
    case u'!':
    case u'?':
    case u';':
        return true;
    default:
        return false;
    }
}

const QSet<QString> &_abbreviations()
{
    static const QSet<QString> words = {
        u"mr"_s,  u"mrs"_s, u"ms"_s,   u"dr"_s,  u"prof"_s, u"sr"_s,  u"jr"_s,  u"st"_s,  u"vs"_s,
        u"etc"_s, u"fig"_s, u"figs"_s, u"eq"_s,  u"eqs"_s,  u"sec"_s, u"tab"_s, u"al"_s,  u"no"_s,
        u"vol"_s, u"pp"_s,  u"ch"_s,   u"ref"_s, u"inc"_s,  u"ltd"_s, u"co"_s,  u"e.g"_s, u"i.e"_s,
    };
    return words;
}

int _unitWeight(QChar c)
{
    if (isCjkIdeograph(c))
        return 2;
    return _isBlank(c) ? 0 : 1;
}

int _weight(QStringView text)
{
    int weight = 0;
    for (QChar c : text)
        weight += _unitWeight(c);
    return weight;
}

bool _hasSpeakable(QStringView text)
{
    return std::any_of(text.begin(), text.end(), _isSpeakable);
}

// The range moved inwards past blank units at both ends.
Range _trimSlice(const QString &text, qsizetype start, qsizetype end)
{
    while (start < end && _isBlank(text.at(start)))
        ++start;
    while (end > start && _isBlank(text.at(end - 1)))
        --end;
    return {start, end};
}

// Lower case unit by unit, so that offsets stay those of the original text.
QString _lowerUnits(const QString &text)
{
    QString lower = text;
    for (QChar &c : lower)
        c = c.toLower();
    return lower;
}

// Cuts the text of a note into raw chunks; merging comes afterwards.
class RawChunker {
public:
    explicit RawChunker(const QString &text)
        : m_text(text)
    {
    }

    QList<SpeechChunk> paragraphs()
    {
        qsizetype from = 0;
        for (qsizetype i = 0; i <= m_text.size(); ++i) {
            if (i < m_text.size() && m_text.at(i) != u'\n')
                continue;
            const Range paragraph = _trimSlice(m_text, from, i);
            if (paragraph.start < paragraph.end)
                _splitParagraph(paragraph.start, paragraph.end);
            from = i + 1;
        }
        return m_chunks;
    }

private:
    void _append(qsizetype start, qsizetype end)
    {
        const Range range = _trimSlice(m_text, start, end);
        if (range.start < range.end) {
            m_chunks.append({m_text.mid(range.start, range.end - range.start), int(range.start), int(range.end)});
        }
    }

    void _splitParagraph(qsizetype s, qsizetype e)
    {
        qsizetype cut = s;
        for (qsizetype i = s; i < e; ++i) {
            if (!_isSentenceEnd(i, s, e))
                continue;
            qsizetype next = i + 1;
            while (next < e && _isClosingQuote(m_text.at(next)))
                ++next;
            _addSentence(cut, next);
            cut = next;
            i = next - 1;
        }
        _addSentence(cut, e);
    }

    void _addSentence(qsizetype start, qsizetype end)
    {
        const Range sentence = _trimSlice(m_text, start, end);
        if (sentence.start >= sentence.end)
            return;
        if (_weight(QStringView(m_text).mid(sentence.start, sentence.end - sentence.start)) > kMaxWeight)
            _splitLongSentence(sentence.start, sentence.end);
        else
            _append(sentence.start, sentence.end);
    }

    bool _isSentenceEnd(qsizetype i, qsizetype s, qsizetype e) const
    {
        const QChar c = m_text.at(i);
        if (_endsSentenceAlways(c))
            return true;
        if (c != u'.')
            return false;
        const bool hasNext = i + 1 < e;
        if (hasNext && m_text.at(i + 1) == u'.')
            return false; // inside an ellipsis
        if (i > s && hasNext && isAsciiDigit(m_text.at(i - 1)) && isAsciiDigit(m_text.at(i + 1)))
            return false; // decimal point
        if (hasNext && !_isBlank(m_text.at(i + 1)) && !_isClosingQuote(m_text.at(i + 1)))
            return false;
        qsizetype k = i - 1;
        while (k >= s && (isAsciiLetter(m_text.at(k)) || m_text.at(k) == u'.'))
            --k;
        const QString word = m_text.mid(k + 1, i - k - 1).toLower();
        if (_abbreviations().contains(word))
            return false;
        const QChar before = i > s ? m_text.at(i - 1) : QChar();
        if (word.size() == 1 && before >= u'A' && before <= u'Z')
            return false; // an initial
        return true;
    }

    void _splitLongSentence(qsizetype s, qsizetype e)
    {
        QList<Range> clauses;
        qsizetype from = s;
        for (qsizetype i = s; i <= e; ++i) {
            if (i < e && !_isClauseBreak(m_text.at(i)))
                continue;
            const qsizetype end = i < e ? i + 1 : e;
            const Range clause = _trimSlice(m_text, from, end);
            if (clause.start < clause.end)
                clauses.append(clause);
            from = end;
        }

        bool open = false;
        Range group;
        int groupWeight = 0;
        const auto flushCur = [&] {
            if (open)
                _append(group.start, group.end);
            open = false;
        };
        for (const Range &clause : clauses) {
            const int w = _weight(QStringView(m_text).mid(clause.start, clause.end - clause.start));
            if (w > kMaxWeight) {
                flushCur();
                _hardSplit(clause.start, clause.end);
                continue;
            }
            if (!open) {
                open = true;
                group.start = clause.start;
                groupWeight = w;
            } else if (groupWeight + w > kMaxWeight) {
                flushCur();
                open = true;
                group.start = clause.start;
                groupWeight = w;
            } else {
                groupWeight += w;
            }
            group.end = clause.end;
        }
        flushCur();
    }

    void _hardSplit(qsizetype s, qsizetype e)
    {
        qsizetype j = s;
        while (true) {
            while (j < e && _isBlank(m_text.at(j)))
                ++j;
            if (j >= e)
                return;
            int weight = 0;
            qsizetype lastBlank = -1;
            qsizetype i = j;
            for (; i < e; ++i) {
                const int w = _unitWeight(m_text.at(i));
                if (i > j && weight + w > kMaxWeight)
                    break;
                weight += w;
                if (_isBlank(m_text.at(i)))
                    lastBlank = i;
            }
            const qsizetype pieceEnd = i < e && lastBlank > j ? lastBlank : i;
            _append(j, pieceEnd);
            j = pieceEnd;
        }
    }

    const QString &m_text;
    QList<SpeechChunk> m_chunks;
};

// Where key occurs from p on, looked for in a short window so that a word
// further on is never taken for the one being spoken.
std::optional<Range> _findWordInWindow(const QString &text, const QString &lower, const QString &key, qsizetype p)
{
    if (p >= text.size() || key.isEmpty())
        return std::nullopt;
    const qsizetype limit = std::min(p + kSearchWindow, text.size());
    if (isCjkIdeograph(key.at(0))) {
        // The occurrence must start inside the window; it may end after it.
        const qsizetype reach = std::min(limit + key.size() - 1, lower.size());
        const qsizetype at = QStringView(lower).sliced(p, reach - p).indexOf(key);
        if (at < 0)
            return std::nullopt;
        return Range{p + at, p + at + key.size()};
    }
    QString window = lower.mid(p, limit - p);
    window.replace(u'\u2019', u'\'');
    QString needle = key;
    needle.replace(u'\u2019', u'\'');
    const qsizetype found = window.indexOf(needle);
    if (found < 0)
        return std::nullopt;
    const qsizetype a = p + found;
    const qsizetype b = a + needle.size();
    if (a > 0 && isAsciiLetter(text.at(a - 1)))
        return std::nullopt;
    if (b < text.size() && isAsciiLetter(text.at(b)))
        return std::nullopt;
    return Range{a, b};
}

// End of the written token at j: one ideograph, or a run of letters, digits,
// apostrophes, hyphens, percent signs and separators between digits.
qsizetype _consumeOriginalToken(const QString &text, qsizetype j)
{
    if (j >= text.size())
        return j;
    if (isCjkIdeograph(text.at(j)))
        return j + 1;
    qsizetype i = j;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (_isBlank(c) || isCjkIdeograph(c))
            break;
        if (_isSpeakable(c) || c == u'\'' || c == u'\u2019' || c == u'-' || c == u'%') {
            ++i;
            continue;
        }
        const bool separator = (c == u',' || c == u'.') && i > j && i + 1 < text.size() &&
                               isAsciiDigit(text.at(i - 1)) && isAsciiDigit(text.at(i + 1));
        if (!separator)
            break;
        ++i;
    }
    return i > j ? i : j + 1;
}

// The first speakable position at or after each position of a text (the
// text's length where none follows), worked out in one pass from the end: the
// placing loop asks again from the same cursor while written tokens do not
// match, and a long stretch without letters must not be walked each time.
class SpeakableIndex {
public:
    explicit SpeakableIndex(const QString &text)
        : m_next(text.size() + 1)
    {
        m_next[text.size()] = text.size();
        for (qsizetype i = text.size() - 1; i >= 0; --i)
            m_next[i] = _isSpeakable(text.at(i)) ? i : m_next[i + 1];
    }

    qsizetype from(qsizetype position) const { return m_next.at(position); }

private:
    QList<qsizetype> m_next;
};

QString _wordKey(const WordSpan &word)
{
    return _lowerUnits(trimText(word.text));
}

struct Times {
    double startMs = 0;
    double endMs = 0;
};

QList<Times> _wordTimes(const QList<int> &durations, const QList<WordSpan> &words, double durationSec, double frameSec)
{
    const double totalMs = durationSec > 0 ? durationSec * 1000 : 0;
    QList<Times> times;
    times.reserve(words.size());

    const qsizetype n = durations.size();
    if (n > 0 && frameSec > 0) {
        QList<double> cum(n + 1, 0.0);
        qint64 frames = 0;
        for (qsizetype k = 0; k < n; ++k) {
            frames += std::max(durations.at(k), 0);
            cum[k + 1] = double(frames) * frameSec * 1000;
        }
        const double frameTotal = cum.at(n);
        if (frameTotal > 0) {
            const double scale = totalMs > 0 ? totalMs / frameTotal : 1;
            for (const WordSpan &word : words) {
                const qsizetype a = std::clamp<qsizetype>(word.start, 0, n);
                const qsizetype b = std::clamp<qsizetype>(word.end, a, n);
                const double startMs = cum.at(a) * scale;
                const double endMs = cum.at(b) * scale;
                times.append({startMs, endMs > startMs ? endMs : startMs + kMinWordMs});
            }
            return times;
        }
    }

    QList<int> weights;
    double sum = 0;
    for (const WordSpan &word : words) {
        weights.append(std::clamp(_weight(word.text), 1, 100));
        sum += weights.last();
    }
    double at = 0;
    for (int weight : weights) {
        const double share = totalMs * weight / sum;
        times.append({at, at + share});
        at += share;
    }
    return times;
}

} // namespace

QList<SpeechChunk> splitSpeechChunks(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QList<SpeechChunk> raw = RawChunker(text).paragraphs();

    // Merging works on ranges; texts are cut once at the end. Weights add up
    // over adjacent ranges, so a merged chunk's weight is its parts' plus the
    // text between them, without counting the whole merged text again.
    QList<Range> merged;
    int lastWeight = 0;
    for (const SpeechChunk &chunk : raw) {
        if (!_hasSpeakable(chunk.text))
            continue;
        const int weight = _weight(chunk.text);
        if (merged.isEmpty()) {
            merged.append({chunk.start, chunk.end});
            lastWeight = weight;
            continue;
        }
        const Range &previous = merged.last();
        const QStringView between = QStringView(text).sliced(previous.end, chunk.start - previous.end);
        const int mergedWeight = lastWeight + _weight(between) + weight;
        // The text between (chunks without anything to speak) counts too: a
        // merged chunk stays within the limit like any other.
        if (between.contains(u'\n') || (lastWeight >= kShortWeight && weight >= kShortWeight) ||
            lastWeight + weight > kMaxWeight || mergedWeight > kMaxWeight) {
            merged.append({chunk.start, chunk.end});
            lastWeight = weight;
            continue;
        }
        merged.last().end = chunk.end;
        lastWeight = mergedWeight;
    }

    QList<SpeechChunk> result;
    result.reserve(merged.size());
    for (const Range &range : std::as_const(merged))
        result.append({text.mid(range.start, range.end - range.start), int(range.start), int(range.end)});
    return result;
}

QList<SpeechWordTiming> buildWordTimings(const QString &text, const QList<int> &durations, const QList<WordSpan> &words,
                                         double durationSec, double frameSec)
{
    if (text.isEmpty() || words.isEmpty())
        return {};
    const QList<Times> times = _wordTimes(durations, words, durationSec, frameSec);
    const QString lower = _lowerUnits(text);
    const SpeakableIndex speakable(text);
    // The end of the written token at the last j: words that stay on one
    // token (a long number read as many words) do not measure it again.
    qsizetype tokenAt = -1;
    qsizetype tokenEnd = 0;

    QList<SpeechWordTiming> timings;
    qsizetype cursor = 0;
    for (qsizetype k = 0; k < words.size(); ++k) {
        const QString key = _wordKey(words.at(k));
        if (key.isEmpty())
            continue;
        const Times &time = times.at(k);
        const qsizetype j = speakable.from(cursor);
        if (const std::optional<Range> found = _findWordInWindow(text, lower, key, j)) {
            timings.append({text.mid(found->start, found->end - found->start), int(found->start), int(found->end),
                            time.startMs, time.endMs});
            cursor = found->end;
            continue;
        }
        if (j >= text.size())
            continue;
        if (tokenAt != j) {
            tokenAt = j;
            tokenEnd = _consumeOriginalToken(text, j);
        }
        const qsizetype e = tokenEnd;
        if (!timings.isEmpty() && timings.last().start == j && timings.last().end == e) {
            // Another spoken word of the same written token (a number read
            // as several words): the token lasts until the latest of them.
            timings.last().endMs = std::max(timings.last().endMs, time.endMs);
            continue;
        }
        timings.append({text.mid(j, e - j), int(j), int(e), time.startMs, time.endMs});
        const bool last = k + 1 == words.size();
        if (last) {
            cursor = e;
        } else {
            const QString nextKey = _wordKey(words.at(k + 1));
            if (!nextKey.isEmpty() && _findWordInWindow(text, lower, nextKey, speakable.from(e)))
                cursor = e;
        }
    }
    return timings;
}
