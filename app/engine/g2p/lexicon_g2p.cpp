#include "app/engine/g2p/lexicon_g2p.h"

#include "app/common/app_error.h"
#include "app/common/char_classes.h"
#include "app/engine/g2p/data_file.h"
#include "app/engine/g2p/morphology.h"
#include "app/engine/text/number_words.h"
#include "app/engine/text/text_normalizer.h"
#include "app/engine/text/token_scanner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <deque>

using namespace Qt::StringLiterals;

namespace {

// A clause is cut after this many words even without punctuation. A speech
// chunk weighs at most 130, so its clauses stay far below; a text handed
// over whole without a mark (pasted numbers, a run of "etc.") would otherwise
// keep every word of it in one clause in memory at once.
constexpr qsizetype kMaxClauseWords = 1024;

constexpr QChar kSpellOpen = QChar(SpeechText::kSpellOpen);
constexpr QChar kSpellClose = QChar(SpeechText::kSpellClose);

enum class TokenKind { Hyphen, Han, Punctuation, Spelled, Word };

struct Token {
    QString text;
    qsizetype start = 0;
    TokenKind kind = TokenKind::Word;
    // The index of its first entry in the text's word list, and how many
    // entries it has there.
    int firstWord = 0;
    int wordCount = 0;
    // Word tokens: the lookup keys (a number's words, or the word's key).
    QStringList keys;
};

// The twelve marks the model reads as pauses and intonation.
bool _isPunctuation(const QString &token)
{
    if (token.size() != 1)
        return false;
    switch (token.at(0).unicode()) {
    case u',':
    case u'.':
    case u'?':
    case u'!':
    case u';':
    case u':':
    case u'"':
    case u'\'':
    case u'(':
    case u')':
    case u'\u2014': // —
    case u'\u2026': // …
        return true;
    default:
        return false;
    }
}

bool _isDigitRun(const QString &token)
{
    return !token.isEmpty() && isAsciiDigit(token.at(0));
}

QString _wordKey(const QString &token)
{
    QString key = token.toLower();
    key.replace(u'\u2019', u'\'');
    return key;
}

// The letters of a complete spelled-word token, without its markers.
QString _spelledLetters(const QString &token)
{
    return token.mid(1, token.size() - 2);
}

int _id(const QString &symbol)
{
    return symbolIds().value(symbol);
}

// The tokens of normalised text in order, and the text's word list that the
// homograph chooser reads as context (a number adds its words, a hyphen
// nothing, every other token itself). Tokens are scanned only as far ahead
// as the chooser looks, and words the reader has passed are dropped, so a
// long text is never held as a list of tokens or words. Word indices count
// from the start of the text; words().at(i - base()) is word i.
class TokenStream {
public:
    TokenStream(const QString &text, bool hanReady)
        : m_text(text)
        , m_hanReady(hanReady)
    {
    }

    // The next token, with the Homographs::kWindow words after it already in
    // the word list (or every word up to the end of the text).
    std::optional<Token> next()
    {
        while (!m_done && (m_ahead.empty() || int(m_base + m_words.size()) < m_ahead.front().firstWord +
                                                                               m_ahead.front().wordCount +
                                                                               Homographs::kWindow))
            _scanOne();
        if (m_ahead.empty())
            return std::nullopt;
        Token token = std::move(m_ahead.front());
        m_ahead.pop_front();
        return token;
    }

    // Words before index first are not needed any more.
    void release(int first)
    {
        const int drop = first - m_base;
        // Dropped in batches: each drop moves the words that stay.
        if (drop < 256 || drop < m_words.size() / 2)
            return;
        m_words.remove(0, drop);
        m_base = first;
    }

    const QStringList &words() const { return m_words; }
    int base() const { return m_base; }

private:
    void _scanOne()
    {
        const std::optional<TokenScanner::Range> range = TokenScanner::next(m_text, m_position);
        if (!range) {
            m_done = true;
            return;
        }
        m_position = range->end;
        Token token;
        token.text = m_text.sliced(range->start, range->end - range->start);
        token.start = range->start;
        const QChar first = token.text.at(0);
        if (token.text == u"-"_s)
            token.kind = TokenKind::Hyphen;
        else if (m_hanReady && isCjkIdeograph(first))
            token.kind = TokenKind::Han;
        else if (_isPunctuation(token.text))
            token.kind = TokenKind::Punctuation;
        else if (first == kSpellOpen && token.text.size() > 2 && token.text.back() == kSpellClose)
            token.kind = TokenKind::Spelled;

        token.firstWord = int(m_base + m_words.size());
        switch (token.kind) {
        case TokenKind::Hyphen:
            break;
        case TokenKind::Spelled:
            m_words.append(_spelledLetters(token.text).toLower());
            break;
        case TokenKind::Han:
        case TokenKind::Punctuation:
            m_words.append(token.text);
            break;
        case TokenKind::Word:
            if (_isDigitRun(token.text)) {
                token.keys = SpeechText::_numberWords(token.text);
                m_words.append(token.keys);
            } else {
                token.keys = QStringList{_wordKey(token.text)};
                m_words.append(QString(token.text).replace(u'\u2019', u'\''));
            }
            break;
        }
        token.wordCount = int(m_base + m_words.size()) - token.firstWord;
        m_ahead.push_back(std::move(token));
    }

    const QString &m_text;
    const bool m_hanReady;
    qsizetype m_position = 0;
    bool m_done = false;
    std::deque<Token> m_ahead;
    QStringList m_words;
    int m_base = 0;
};

} // namespace

// The three parallel output lists and the span list of one tokenize call.
struct LexiconG2P::Emitter {
    TokenizedText out;
    int lastId = -1;

    void push(int id, int stress)
    {
        out.ids.append(qint16(id));
        out.stress.append(qint8(stress));
        lastId = id;
    }

    void pushSymbol(const QString &symbol) { push(_id(symbol), 0); }

    bool lastIsPhone() const { return lastId >= kFirstPhoneId; }

    // One phone: its id when it is a phone of the model, else "<unk>".
    void pushPhone(const Phone &phone)
    {
        const int id = symbolIds().value(phone.symbol, -1);
        if (id >= kFirstPhoneId)
            push(id, phone.stress);
        else
            pushSymbol(u"<unk>"_s);
    }

    // One spoken group, set off from the phones before it by "<sp>".
    void emitGroup(QString text, const PhoneList &phones)
    {
        if (phones.isEmpty())
            return;
        if (lastIsPhone() || lastId == _id(u"<unk>"_s))
            pushSymbol(u"<sp>"_s);
        const int start = int(out.ids.size());
        for (const Phone &phone : phones)
            pushPhone(phone);
        out.words.append({std::move(text), start, int(out.ids.size())});
    }
};

std::chrono::microseconds LexiconG2P::load(const QString &path)
{
    QElapsedTimer timer;
    timer.start();

    QString folder = path;
    QString file = path + u"/lexicon.tsv"_s;
    if (path.endsWith(u"lexicon.tsv"_s)) {
        file = path;
        folder = QFileInfo(path).path();
    }

    const std::optional<QString> text = readDataFile(file);
    if (!text) {
        QFile missing(file);
        missing.open(QIODevice::ReadOnly);
        throw AppError(file + u": "_s + missing.errorString());
    }
    // Lines are read in place, without a list of them: the lexicon has over
    // a hundred thousand.
    lexicon.reserve(lexicon.size() + text->count(u'\n') + 1);
    forEachLine(*text, [this](QStringView line) {
        const qsizetype tab = line.indexOf(u'\t');
        if (tab <= 0)
            return;
        Result<PhoneList> phones = parsePhones(line.sliced(tab + 1));
        if (!phones.ok() || phones->isEmpty())
            return;
        lexicon.insert(line.first(tab).toString(), std::move(phones).value());
    });

    tables.loadFrom(folder);
    homographs.load(folder);
    oov.load(folder);
    zh.load(folder);
    unitPattern = SpeechText::_buildUnitPattern(tables);
    cache.clear();
    return std::chrono::microseconds(timer.nsecsElapsed() / 1000);
}

TokenizedText LexiconG2P::tokenize(const QString &text)
{
    const SpeechText::KnownWord known = [this](const QString &key) { return lexicon.contains(key); };
    const QString normal = SpeechText::_preNormalize(text, tables, unitPattern, known);

    TokenStream stream(normal, zh.ready());
    Emitter emitter;
    // Room for about one id per character and one word per four, and three
    // ids and a word per ideograph: a long text's lists are then filled in
    // place instead of copied as they grow.
    const qsizetype ideographs = std::count_if(normal.cbegin(), normal.cend(), isCjkIdeograph);
    emitter.out.ids.reserve(normal.size() + 2 * ideographs + 2);
    emitter.out.stress.reserve(normal.size() + 2 * ideographs + 2);
    emitter.out.words.reserve(normal.size() / 4 + ideographs + 1);
    QList<WordToken> pending;
    QList<int> positions;
    const auto flush = [&] {
        if (pending.isEmpty())
            return;
        for (int &position : positions)
            position -= stream.base();
        QList<Unit> units = _units(pending, stream.words(), positions);
        stressClause(units);
        joinClause(units);
        takeSpokenGroups(units, [&emitter](SpokenGroup &&group) {
            emitter.emitGroup(std::move(group.text), group.phones);
        });
        pending.clear();
        positions.clear();
    };

    emitter.push(_bos(), 0);
    bool previousWasWord = false;
    bool joined = false;
    while (std::optional<Token> next = stream.next()) {
        const Token &token = *next;
        switch (token.kind) {
        case TokenKind::Hyphen: {
            const qsizetype at = token.start;
            joined = previousWasWord && at > 0 && !isPatternSpace(normal.at(at - 1)) && at + 1 < normal.size() &&
                     (isAsciiLetter(normal.at(at + 1)) || isAsciiDigit(normal.at(at + 1)) ||
                      normal.at(at + 1) == kSpellOpen);
            break;
        }
        case TokenKind::Han: {
            flush();
            if (emitter.lastIsPhone())
                emitter.pushSymbol(u"<sp>"_s);
            bool firstSyllable = true;
            zh.forEachSyllable(token.text, [&](ZhSyllable &&syllable) {
                if (syllable.phones.isEmpty())
                    return;
                if (syllable.wordStart && !firstSyllable)
                    emitter.pushSymbol(u"<sp>"_s);
                firstSyllable = false;
                const int start = int(emitter.out.ids.size());
                for (const Phone &phone : syllable.phones)
                    emitter.pushPhone(phone);
                emitter.out.words.append({syllable.text.isEmpty() ? std::move(syllable.word) : std::move(syllable.text),
                                          start, int(emitter.out.ids.size())});
            });
            previousWasWord = false;
            joined = false;
            break;
        }
        case TokenKind::Punctuation: {
            flush();
            const int id = _id(token.text);
            if (emitter.lastId != id)
                emitter.push(id, 0);
            previousWasWord = false;
            joined = false;
            break;
        }
        case TokenKind::Spelled:
            pending.append({_spelledLetters(token.text).toLower(), joined, true});
            positions.append(token.firstWord);
            previousWasWord = true;
            joined = false;
            if (pending.size() >= kMaxClauseWords)
                flush();
            break;
        case TokenKind::Word: {
            for (qsizetype k = 0; k < token.keys.size(); ++k) {
                pending.append({token.keys.at(k), k == 0 && joined, false});
                positions.append(token.firstWord + int(k));
            }
            previousWasWord = true;
            joined = false;
            if (pending.size() >= kMaxClauseWords)
                flush();
            break;
        }
        }
        stream.release((positions.isEmpty() ? token.firstWord + token.wordCount : positions.first()) -
                       Homographs::kWindow);
    }
    flush();
    emitter.push(_eos(), 0);
    return std::move(emitter.out);
}

std::optional<PhoneList> LexiconG2P::_known(const QString &word) const
{
    if (const auto it = tables.exceptions.constFind(word); it != tables.exceptions.cend())
        return *it;
    if (const auto it = lexicon.constFind(word); it != lexicon.cend())
        return *it;
    return std::nullopt;
}

std::optional<PhoneList> LexiconG2P::_ordinary(const QString &word) const
{
    if (word.size() <= 2)
        return std::nullopt;
    for (const QString &ending : {u"s"_s, u"es"_s, u"ed"_s, u"ing"_s}) {
        if (lexicon.contains(word + ending))
            return _known(word);
    }
    return std::nullopt;
}

int LexiconG2P::_bos()
{
    return _id(u"<bos>"_s);
}

int LexiconG2P::_eos()
{
    return _id(u"<eos>"_s);
}

QList<Unit> LexiconG2P::_units(const QList<WordToken> &tokens, const QStringList &words, const QList<int> &positions)
{
    QList<Unit> units;
    units.reserve(tokens.size());
    qsizetype i = 0;
    while (i < tokens.size()) {
        const WordToken &token = tokens.at(i);
        const QString &w = token.text;

        if (token.spelled) {
            if (std::optional<PhoneList> letters = _spell(w)) {
                units.append({w, std::move(*letters), u"p"_s, std::nullopt, token.joined, u"letters"_s});
                ++i;
                continue;
            }
        }

        if (const int n = _phraseSize(tokens, i); n > 0) {
            QStringList parts;
            for (qsizetype j = i; j < i + n; ++j)
                parts.append(tokens.at(j).text);
            const QString key = parts.join(u' ');
            const PhraseEntry entry = tables.phrases.value(key);
            if (entry.phones.size() == 1) {
                units.append({key, entry.phones.first(), entry.kind, entry.alt, token.joined, u"phrase"_s});
            } else {
                for (qsizetype j = 0; j < n; ++j) {
                    units.append({tokens.at(i + j).text, entry.phones.value(j), entry.kind, std::nullopt,
                                  j == 0 && token.joined, u"phrase"_s});
                }
            }
            i += n;
            continue;
        }

        const bool homograph =
            homographs.words.contains(w) || (w.endsWith(u's') && homographs.pluralBases.contains(w.chopped(1)));
        if (homograph && !tables.exceptions.contains(w)) {
            const HomographReading reading = homographs.pronounce(w, words, positions.at(i), token.joined);
            if (!reading.phones.isEmpty()) {
                units.append({w, reading.plural ? plural(reading.phones) : reading.phones, u"c"_s, std::nullopt,
                              token.joined, u"homograph"_s});
                ++i;
                continue;
            }
        }

        // The texts the tables and the word cache hold stand for the word:
        // a long text's words then share a few strings instead of each
        // keeping a copy of its own to the end of the read.
        if (const auto function = tables.functionWords.constFind(w); function != tables.functionWords.cend()) {
            units.append(
                {function.key(), function->phones, function->kind, function->strong, token.joined, u"function"_s});
            ++i;
            continue;
        }

        const CachedWord found = _word(w);
        const auto cached = cache.constFind(w);
        units.append({cached != cache.cend() ? cached.key() : w, found.phones, u"c"_s, std::nullopt, token.joined,
                      found.source});
        ++i;
    }
    return units;
}

int LexiconG2P::_phraseSize(const QList<WordToken> &tokens, qsizetype i) const
{
    const qsizetype longest = std::min<qsizetype>(tokens.size() - i, tables.maxPhraseWords);
    // A key joins the words with spaces: a word without one must start a key.
    const QString &first = tokens.at(i).text;
    if (longest < 2 || (!first.contains(u' ') && !tables.phraseStarts.contains(first)))
        return 0;
    for (qsizetype n = longest; n >= 2; --n) {
        bool crossesJoin = false;
        for (qsizetype j = i + 1; j < i + n; ++j)
            crossesJoin = crossesJoin || tokens.at(j).joined;
        if (crossesJoin)
            continue;
        QString key = tokens.at(i).text;
        for (qsizetype j = i + 1; j < i + n; ++j)
            key += u' ' + tokens.at(j).text;
        if (tables.phrases.contains(key))
            return int(n);
    }
    return 0;
}

LexiconG2P::CachedWord LexiconG2P::_word(const QString &word)
{
    if (const auto it = cache.constFind(word); it != cache.cend())
        return *it;

    const auto found = [&]() -> CachedWord {
        if (std::optional<PhoneList> phones = _known(word))
            return {std::move(*phones), u"dictionary"_s};
        const PhoneLookup known = [this](const QString &w) { return _known(w); };
        const PhoneLookup ordinary = [this](const QString &w) { return _ordinary(w); };
        if (std::optional<PhoneList> phones = derive(word, known, ordinary))
            return {_settleStress(*phones), u"ending"_s};
        if (word.endsWith(u"'s"_s) && word.size() > 3) {
            if (std::optional<PhoneList> stem = oov.predict(word.chopped(2)); stem && !stem->isEmpty())
                return {plural(*stem), u"oov"_s};
        }
        if (std::optional<PhoneList> phones = oov.predict(word); phones && !phones->isEmpty())
            return {std::move(*phones), u"oov"_s};
        if (std::optional<PhoneList> letters = _spell(word))
            return {std::move(*letters), u"letters"_s};
        return {{}, u"empty"_s};
    }();
    cache.insert(word, found);
    return found;
}

std::optional<PhoneList> LexiconG2P::_spell(const QString &word) const
{
    QString letters = word.toLower();
    const bool possessive = letters.endsWith(u"'s"_s);
    if (possessive)
        letters.chop(2);

    QList<PhoneList> parts;
    for (qsizetype i = 0; i < letters.size(); ++i) {
        const bool pair =
            letters.at(i).isHighSurrogate() && i + 1 < letters.size() && letters.at(i + 1).isLowSurrogate();
        const auto entry = tables.letters.constFind(letters.mid(i, pair ? 2 : 1));
        if (pair)
            ++i;
        if (entry != tables.letters.cend())
            parts.append(*entry);
    }
    if (parts.isEmpty())
        return std::nullopt;

    // Only the last letter keeps its primary stress: "N A S A" reads with
    // the weight on its final "A".
    PhoneList phones;
    for (qsizetype p = 0; p < parts.size(); ++p) {
        const bool last = p + 1 == parts.size();
        for (const Phone &phone : parts.at(p))
            phones.append({phone.symbol, !last && phone.stress != 0 ? 2 : phone.stress});
    }
    if (possessive && !phones.isEmpty())
        return plural(phones);
    return phones;
}

PhoneList LexiconG2P::_settleStress(const PhoneList &phones)
{
    PhoneList settled = phones;
    QList<qsizetype> vowels;
    for (qsizetype i = 0; i < settled.size(); ++i) {
        if (vowelSet().contains(settled.at(i).symbol))
            vowels.append(i);
    }

    // One primary stress per word: the last one, where the ending put it.
    qsizetype lastPrimary = -1;
    for (qsizetype v : vowels) {
        if (settled.at(v).stress == 1)
            lastPrimary = v;
    }
    for (qsizetype v : vowels) {
        if (settled.at(v).stress == 1 && v != lastPrimary)
            settled[v] = {settled.at(v).symbol, 2};
    }

    // A secondary stress right beside the primary one is not heard.
    QList<int> stresses;
    for (qsizetype v : vowels)
        stresses.append(settled.at(v).stress);
    for (qsizetype k = 0; k < vowels.size(); ++k) {
        if (stresses.at(k) != 2)
            continue;
        const bool besidePrimary =
            (k > 0 && stresses.at(k - 1) == 1) || (k + 1 < vowels.size() && stresses.at(k + 1) == 1);
        if (besidePrimary)
            settled[vowels.at(k)] = {settled.at(vowels.at(k)).symbol, 0};
    }
    return settled;
}
