/*
 * Turns text into parallel lists of symbol ids and stresses, with a span of ids for each spoken
 * group. load comes first, as it fills the tables and builds the unit pattern that tokenize
 * normalizes with. tokenize splits the normalized text into tokens and gathers words in a clause
 * until a punctuation mark, a Han run, the word limit or the end of the text flushes it. _units
 * then picks each word's reading, trying spelled letters, phrases, homographs and function words
 * before the plain lookup of _word, whose results stay in cache until the next load.
 */
#include "app/engine/lexicon_g2p.h"

#include "app/common/app_error.h"
#include "app/common/char_classes.h"
#include "app/engine/data_file.h"
#include "app/engine/morphology.h"
#include "app/engine/number_words.h"
#include "app/engine/text_normalizer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// A clause is cut after this many words even without punctuation. A speech
// chunk weighs at most 130, so its clauses stay far below; a text handed
// over whole without a mark (pasted numbers, a run of "etc.") would otherwise
// keep every word of it in one clause in memory at once.
constexpr qsizetype kMaxClauseWords = 1024;

// The pattern in _scan writes these two markers as the literals U+E000 and U+E001, so a change of
// the constants has to be made there as well, or spelled words fall apart into single characters.
constexpr QChar kSpellOpen = QChar(SpeechText::kSpellOpen);
constexpr QChar kSpellClose = QChar(SpeechText::kSpellClose);

// Han runs, spelled words, English words (apostrophes only between letters),
// digit runs, and any other single character that is not white space.
const EcmaRegex &_scan()
{
    // The single-character alternative has to stay last: it also matches a Han character or a
    // spelling marker, and earlier in the list it would break up those runs. "don't 25%" gives
    // "don't", "25" and "%".
    static const EcmaRegex pattern(
        u"[\u4E00-\u9FFF]+|\uE000[A-Za-z]+\uE001|[A-Za-z]+(?:'[A-Za-z]+)*|[0-9]+|[^\\sA-Za-z0-9]"_s);
    return pattern;
}

// Word is also the kind of what fits nowhere else: digit runs, stray symbols, and Han runs while
// the Mandarin tables are not ready.
enum class TokenKind { Hyphen, Han, Punctuation, Spelled, Word };

struct Token {
    QString text;
    // Offset in the normalized text, by which a hyphen looks at the characters on either side of
    // it.
    qsizetype start = 0;
    TokenKind kind = TokenKind::Word;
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
    // The first character is enough, because _scan puts digits and other characters in separate
    // tokens.
    return !token.isEmpty() && isAsciiDigit(token.at(0));
}

QString _wordKey(const QString &token)
{
    // One spelling reaches the tables whatever case or apostrophe the text used.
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
    // A symbol that is not in the table gives 0, so code that has to notice a missing symbol asks
    // with its own default, as pushPhone does with -1.
    return symbolIds().value(symbol);
}

} // namespace

// The three parallel output lists and the span list of one tokenize call.
struct LexiconG2P::Emitter {
    TokenizedText out;
    // The id pushed last, or -1 before the first. It decides where "<sp>" is needed and which
    // repeated marks are dropped.
    int lastId = -1;

    void push(int id, int stress)
    {
        out.ids.append(id);
        out.stress.append(stress);
        lastId = id;
    }

    void pushSymbol(const QString &symbol) { push(_id(symbol), 0); }

    bool lastIsPhone() const { return lastId >= kFirstPhoneId; }

    // One phone: its id when it is a phone of the model, else "<unk>".
    void pushPhone(const Phone &phone)
    {
        // A symbol below kFirstPhoneId is in the table but is not a phone, so it becomes "<unk>"
        // just like a missing one.
        const int id = symbolIds().value(phone.symbol, -1);
        if (id >= kFirstPhoneId)
            push(id, phone.stress);
        else
            pushSymbol(u"<unk>"_s);
    }

    // One spoken group, set off from the phones before it by "<sp>".
    void emitGroup(const QString &text, const PhoneList &phones)
    {
        if (phones.isEmpty())
            return;
        // "<unk>" stands for a phone here but fails lastIsPhone, so it is tested by itself;
        // otherwise the next group would run straight on from it.
        if (lastIsPhone() || lastId == _id(u"<unk>"_s))
            pushSymbol(u"<sp>"_s);
        // Taken after the "<sp>", so that the pause belongs to no group. With 4 ids out and a
        // phone last, a group of three phones puts "<sp>" at index 4 and spans 5 up to but not
        // including 8.
        const int start = int(out.ids.size());
        for (const Phone &phone : phones)
            pushPhone(phone);
        out.words.append({text, start, int(out.ids.size())});
    }
};

std::chrono::microseconds LexiconG2P::load(const QString &path)
{
    QElapsedTimer timer;
    timer.start();

    QString folder = path;
    QString file = path + u"/lexicon.tsv"_s;
    // The path may name the folder or the lexicon file itself; the other tables are read from the
    // folder in both cases.
    if (path.endsWith(u"lexicon.tsv"_s)) {
        file = path;
        folder = QFileInfo(path).path();
    }

    const std::optional<QString> text = readDataFile(file);
    // The file is opened again just to get the system's reason for the message. The throw comes
    // before any table has changed.
    if (!text) {
        QFile missing(file);
        missing.open(QIODevice::ReadOnly);
        throw AppError(file + u": "_s + missing.errorString());
    }
    for (const QString &line : splitLines(*text)) {
        const qsizetype tab = line.indexOf(u'\t');
        // Skips lines without a tab (-1) and lines with an empty word (0). A word listed twice
        // keeps its later reading, since insert replaces.
        if (tab <= 0)
            continue;
        Result<PhoneList> phones = parsePhones(line.mid(tab + 1));
        if (!phones.ok() || phones->isEmpty())
            continue;
        lexicon.insert(line.left(tab), std::move(phones).value());
    }

    tables.loadFrom(folder);
    homographs.load(folder);
    oov.load(folder);
    zh.load(folder);
    // Built from the tables, so it has to follow loadFrom.
    unitPattern = SpeechText::_buildUnitPattern(tables);
    // The cached readings came from the tables as they were before this load.
    cache.clear();
    return std::chrono::microseconds(timer.nsecsElapsed() / 1000);
}

TokenizedText LexiconG2P::tokenize(const QString &text)
{
    const SpeechText::KnownWord known = [this](const QString &key) { return lexicon.contains(key); };
    const QString normal = SpeechText::_preNormalize(text, tables, unitPattern, known);

    // Tokens, and the word list of the whole text that the homograph chooser
    // reads as context, with each word token's first entry in it.
    const bool hanReady = zh.ready();
    QList<Token> tokens;
    QStringList words;
    QList<int> firstWord;
    _scan().forEachMatch(normal, [&](QRegularExpressionMatch &&match) {
        Token token{match.captured(), match.capturedStart(), TokenKind::Word};
        const QChar first = token.text.at(0);
        // The first test that fits decides. A lone opening marker or an unclosed one fails the
        // size and closing tests and stays a Word.
        if (token.text == u"-"_s)
            token.kind = TokenKind::Hyphen;
        else if (hanReady && isCjkIdeograph(first))
            token.kind = TokenKind::Han;
        else if (_isPunctuation(token.text))
            token.kind = TokenKind::Punctuation;
        else if (first == kSpellOpen && token.text.size() > 2 && token.text.back() == kSpellClose)
            token.kind = TokenKind::Spelled;

        // Recorded before the token adds its words, so it is the index of the first of them. A
        // hyphen adds none, yet needs an entry to keep firstWord in step with tokens.
        firstWord.append(int(words.size()));
        switch (token.kind) {
        case TokenKind::Hyphen:
            break;
        case TokenKind::Spelled:
            words.append(_spelledLetters(token.text).toLower());
            break;
        case TokenKind::Han:
        case TokenKind::Punctuation:
            words.append(token.text);
            break;
        case TokenKind::Word:
            // One digit run may add several words. The Word case of the second pass expands it by
            // the same call, so its k-th key lies at firstWord + k.
            if (_isDigitRun(token.text))
                words.append(SpeechText::_numberWords(token.text));
            else
                words.append(QString(token.text).replace(u'\u2019', u'\''));
            break;
        }
        tokens.append(std::move(token));
    });

    Emitter emitter;
    QList<WordToken> pending;
    QList<int> positions;
    // Sends the waiting clause through reading, stress, joining and output, in that order. It has
    // to run before anything else is emitted, or a mark would come out ahead of the words it
    // follows.
    const auto flush = [&] {
        if (pending.isEmpty())
            return;
        QList<Unit> units = _units(pending, words, positions);
        stressClause(units);
        joinClause(units);
        for (const SpokenGroup &group : spokenGroups(units))
            emitter.emitGroup(group.text, group.phones);
        pending.clear();
        positions.clear();
    };

    emitter.push(_bos(), 0);
    bool previousWasWord = false;
    bool joined = false;
    for (qsizetype t = 0; t < tokens.size(); ++t) {
        const Token &token = tokens.at(t);
        switch (token.kind) {
        case TokenKind::Hyphen: {
            const qsizetype at = token.start;
            // A hyphen joins when it touches a word before it and a letter, digit or spelled word
            // after it: "well-known" joins, "well - known" does not. Nothing is emitted and the
            // clause goes on in both cases.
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
            for (const ZhSyllable &syllable : zh.phonemize(token.text)) {
                if (syllable.phones.isEmpty())
                    continue;
                // Syllables of one word follow each other directly, and "<sp>" goes between words.
                // The first spoken syllable is left out because the pause before the run is
                // already set.
                if (syllable.wordStart && !firstSyllable)
                    emitter.pushSymbol(u"<sp>"_s);
                firstSyllable = false;
                const int start = int(emitter.out.ids.size());
                for (const Phone &phone : syllable.phones)
                    emitter.pushPhone(phone);
                // Each Mandarin syllable gets its own span, whereas an English span covers a whole
                // spoken group.
                emitter.out.words.append(
                    {syllable.text.isEmpty() ? syllable.word : syllable.text, start, int(emitter.out.ids.size())});
            }
            previousWasWord = false;
            joined = false;
            break;
        }
        case TokenKind::Punctuation: {
            flush();
            const int id = _id(token.text);
            // A mark equal to the id pushed last is dropped, so "!!!" gives a single "!".
            if (emitter.lastId != id)
                emitter.push(id, 0);
            previousWasWord = false;
            joined = false;
            break;
        }
        case TokenKind::Spelled:
            pending.append({_spelledLetters(token.text).toLower(), joined, true});
            positions.append(firstWord.at(t));
            previousWasWord = true;
            joined = false;
            // Tested after the whole token is in, so a digit run may take the clause a little past
            // the limit. Phrases, stress and joining do not reach across this cut.
            if (pending.size() >= kMaxClauseWords)
                flush();
            break;
        case TokenKind::Word: {
            const QStringList keys =
                _isDigitRun(token.text) ? SpeechText::_numberWords(token.text) : QStringList{_wordKey(token.text)};
            for (qsizetype k = 0; k < keys.size(); ++k) {
                // Only the first word of a number can be joined to what stands before the hyphen;
                // the rest follow as separate words.
                pending.append({keys.at(k), k == 0 && joined, false});
                positions.append(firstWord.at(t) + int(k));
            }
            previousWasWord = true;
            joined = false;
            if (pending.size() >= kMaxClauseWords)
                flush();
            break;
        }
        }
    }
    flush();
    emitter.push(_eos(), 0);
    // out is a member of a local, which a plain return would copy.
    return std::move(emitter.out);
}

std::optional<PhoneList> LexiconG2P::_known(const QString &word) const
{
    // The exceptions come first, so an entry there overrides the lexicon's reading of the same
    // word.
    if (const auto it = tables.exceptions.constFind(word); it != tables.exceptions.cend())
        return *it;
    if (const auto it = lexicon.constFind(word); it != lexicon.cend())
        return *it;
    return std::nullopt;
}

std::optional<PhoneList> LexiconG2P::_ordinary(const QString &word) const
{
    // Finds the reading of a word that the lexicon also lists with a common ending: "walk" passes
    // when "walks" is there. Words of one or two letters are refused outright. The result can
    // still be empty after a match, when the bare word itself is in neither table.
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
    qsizetype i = 0;
    while (i < tokens.size()) {
        const WordToken &token = tokens.at(i);
        const QString &w = token.text;

        // A spelled token none of whose characters has a letter entry falls through and is read
        // like any other word.
        if (token.spelled) {
            if (std::optional<PhoneList> letters = _spell(w)) {
                units.append({w, std::move(*letters), u"p"_s, std::nullopt, token.joined, u"letters"_s});
                ++i;
                continue;
            }
        }

        // Phrases are tried before single words, so a word's reading inside a known phrase wins
        // over its homograph or function reading.
        if (const int n = _phraseSize(tokens, i); n > 0) {
            QStringList parts;
            for (qsizetype j = i; j < i + n; ++j)
                parts.append(tokens.at(j).text);
            const QString key = parts.join(u' ');
            const PhraseEntry entry = tables.phrases.value(key);
            // A single phone list is the reading of the whole phrase and makes one unit. Otherwise
            // each word takes the list at its own place and the alternative reading is not passed
            // on. Just the first unit can be joined, as _phraseSize accepts no join inside a
            // phrase.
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

        // An "s" form counts when its base is in pluralBases. An exception for the exact word
        // switches the choice by context off.
        const bool homograph =
            homographs.words.contains(w) || (w.endsWith(u's') && homographs.pluralBases.contains(w.chopped(1)));
        if (homograph && !tables.exceptions.contains(w)) {
            // The chooser gets the word list of the whole text and this word's index in it, so its
            // context can reach beyond the clause. An empty reading leaves the word to the steps
            // below.
            const HomographReading reading = homographs.pronounce(w, words, positions.at(i), token.joined);
            if (!reading.phones.isEmpty()) {
                units.append({w, reading.plural ? plural(reading.phones) : reading.phones, u"c"_s, std::nullopt,
                              token.joined, u"homograph"_s});
                ++i;
                continue;
            }
        }

        if (const auto function = tables.functionWords.constFind(w); function != tables.functionWords.cend()) {
            units.append({w, function->phones, function->kind, function->strong, token.joined, u"function"_s});
            ++i;
            continue;
        }

        // What remains has a reading that does not depend on its neighbours, which is why _word
        // can cache it by the word alone.
        const CachedWord found = _word(w);
        units.append({w, found.phones, u"c"_s, std::nullopt, token.joined, found.source});
        ++i;
    }
    return units;
}

int LexiconG2P::_phraseSize(const QList<WordToken> &tokens, qsizetype i) const
{
    // The longest phrase wins. With 3 tokens left and maxPhraseWords at 4, lengths 3 and 2 are
    // tried; with one token left the loop does not run and the result is 0.
    const qsizetype longest = std::min<qsizetype>(tokens.size() - i, tables.maxPhraseWords);
    for (qsizetype n = longest; n >= 2; --n) {
        bool crossesJoin = false;
        for (qsizetype j = i + 1; j < i + n; ++j)
            crossesJoin = crossesJoin || tokens.at(j).joined;
        // A hyphen join inside the span rules out this length, but a shorter one may still fit: if
        // the third word is joined to the second, the first two are still tried. A join on the
        // first word itself does not matter.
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

    // Sources run from listed to guessed: dictionary, known stem with an ending, prediction,
    // letter names. The name stored with the phones tells which one answered.
    const auto found = [&]() -> CachedWord {
        if (std::optional<PhoneList> phones = _known(word))
            return {std::move(*phones), u"dictionary"_s};
        const PhoneLookup known = [this](const QString &w) { return _known(w); };
        const PhoneLookup ordinary = [this](const QString &w) { return _ordinary(w); };
        // Stem and ending can each bring a stress, so the derived reading is settled before it is
        // kept.
        if (std::optional<PhoneList> phones = derive(word, known, ordinary))
            return {_settleStress(*phones), u"ending"_s};
        // The stem is predicted without its "'s", and plural then adds the ending sound. The size
        // test asks for a stem of at least two characters.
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
    // A word without any reading is stored as well, so its failed search is not repeated.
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
        // A character outside the basic plane takes two code units and is looked up as one; the
        // extra step of i passes over its second half. Characters without an entry are left out of
        // the reading.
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
    // The possessive ending takes the same sound as a plural, added after the last letter's name.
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
    // For vowels stressed 1, 2, 1 this finds the third. The first then drops to 2, giving 2, 2, 1,
    // and the step after that silences the middle one: 2, 0, 1. Without a primary stress nothing
    // changes.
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
        // Neighbours are counted among the vowels alone, so consonants between two of them do not
        // keep them apart.
        const bool besidePrimary =
            (k > 0 && stresses.at(k - 1) == 1) || (k + 1 < vowels.size() && stresses.at(k + 1) == 1);
        if (besidePrimary)
            settled[vowels.at(k)] = {settled.at(vowels.at(k)).symbol, 0};
    }
    return settled;
}
