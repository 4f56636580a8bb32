/*
 * Turns Chinese text into syllables with phones and tones. The text is cut greedily into words,
 * each word gets its pinyin from the phrase table or else character by character, and each pinyin
 * is mapped to a symbol string that is split into initial and final. load() fills the tables and
 * the prefix set that the cutting relies on, so it has to run before the lookups. Tone changes
 * come last and lag one syllable behind the reading, since they depend on the tone that follows.
 */
#include "app/engine/g2p/zh_g2p.h"

#include "app/common/log_categories.h"
#include "app/common/trim_text.h"
#include "app/engine/g2p/data_file.h"

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Tried in this order: longer and aspirated forms before their plain prefixes.
const QStringList &_initials()
{
    static const QStringList initials = {
        u"\u0288\u0361\u0282\u02B0"_s,
        u"\u0288\u0361\u0282"_s,
        u"t\u0361\u0255\u02B0"_s,
        u"t\u0361\u0255"_s,
        u"t\u0361s\u02B0"_s,
        u"t\u0361s"_s,
        u"p\u02B0"_s,
        u"t\u02B0"_s,
        u"k\u02B0"_s,
        u"p"_s,
        u"m"_s,
        u"f"_s,
        u"t"_s,
        u"n"_s,
        u"l"_s,
        u"k"_s,
        u"x"_s,
        u"\u0255"_s,
        u"\u0282"_s,
        u"s"_s,
        u"\u0290"_s,
        u"w"_s,
        u"j"_s,
        u"\u0265"_s,
    };
    return initials;
}

// The vowel set, longest first, for cutting a syllable that has no initial.
const QStringList &_finalsByLength()
{
    // The first entry that matches is the longest one. Two different symbols of equal length
    // cannot match at the same place, so only the order by length affects the result.
    static const QStringList finals = [] {
        QStringList list;
        for (const QString &symbol : symbolTable()) {
            if (vowelSet().contains(symbol))
                list.append(symbol);
        }
        std::stable_sort(list.begin(), list.end(),
                         [](const QString &a, const QString &b) { return a.size() > b.size(); });
        return list;
    }();
    return finals;
}

// The characters of text: surrogate pairs stay together, a lone surrogate is
// a character of its own.
QStringList _characters(const QString &text)
{
    QStringList characters;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        characters.append(text.mid(i, pair ? 2 : 1));
        if (pair)
            ++i;
    }
    return characters;
}

// Only ASCII 0 to 5 count; any other trailing character stays part of the syllable and of its
// lookup key.
bool _isToneDigit(QChar c)
{
    return c >= u'0' && c <= u'5';
}

QString _withoutTone(const QString &syllable)
{
    return !syllable.isEmpty() && _isToneDigit(syllable.back()) ? syllable.chopped(1) : syllable;
}

// key TAB value per line, both untrimmed; a line without a key is ignored.
void _readTable(const QString &path, QHash<QString, QString> &table)
{
    const std::optional<QString> text = readDataFile(path);
    if (!text)
        return;
    for (const QString &line : splitLines(*text)) {
        const qsizetype tab = line.indexOf(u'\t');
        // Covers both a line without a tab (-1) and one that starts with a tab (0).
        if (tab <= 0)
            continue;
        // A repeated key takes the value of its last line. Further tabs stay in the value.
        table.insert(line.left(tab), line.mid(tab + 1));
    }
}

// _syllable() puts the tone on a single phone, so the first non-zero stress is the syllable's
// tone. 0 means no tone digit or the digit 0.
int _tone(const ZhSyllable &syllable)
{
    for (const Phone &phone : syllable.phones) {
        if (phone.stress != 0)
            return phone.stress;
    }
    return 0;
}

} // namespace

// Adds to what is already loaded: nothing is cleared, and a key read again replaces its old value.
// Phrases go through a temporary table so that only accepted ones reach `phrases` and `prefixes`.
void ZhG2P::load(const QString &folder)
{
    _readTable(folder + u"/zh_chars.tsv"_s, chars);
    QHash<QString, QString> newPhrases;
    _readTable(folder + u"/zh_phrases.tsv"_s, newPhrases);
    _readTable(folder + u"/zh_pinyin.tsv"_s, pinyin);
    qsizetype skipped = 0;
    for (auto it = newPhrases.cbegin(); it != newPhrases.cend(); ++it) {
        const QString &key = it.key();
        // The limit counts UTF-16 units and bounds both the prefixes stored per phrase and the
        // steps _wordLength() takes.
        if (key.size() > kLongestZhPhrase) {
            ++skipped;
            continue;
        }
        phrases.insert(key, it.value());
        // The full phrase is stored as a prefix too, because _wordLength() tests `prefixes` before
        // it looks in `phrases`.
        for (qsizetype length = 1; length <= key.size(); ++length)
            prefixes.insert(key.left(length));
    }
    if (skipped > 0)
        qCWarning(lcEngine) << "zh_phrases.tsv: skipped" << skipped << "phrases longer than" << kLongestZhPhrase;
}

// Phrases are not required: without them every word is read from `chars`.
bool ZhG2P::ready() const
{
    return !chars.isEmpty() && !pinyin.isEmpty();
}

// Covers the basic block of unified ideographs only; extension blocks and U+3007 (〇) are outside
// it.
bool ZhG2P::isHan(char32_t codePoint)
{
    return codePoint >= 0x4E00 && codePoint <= 0x9FFF;
}

// Joining the words gives the text back. forEachSyllable() cuts in the same way.
QStringList ZhG2P::cut(const QString &text) const
{
    QStringList words;
    for (qsizetype position = 0; position < text.size();) {
        const qsizetype length = _wordLength(text, position);
        words.append(text.mid(position, length));
        position += length;
    }
    return words;
}

qsizetype ZhG2P::_wordLength(const QString &text, qsizetype position) const
{
    // Forward maximum matching. The prefix set stops each extension as soon
    // as no phrase can begin with the prefix, so the work per word is bounded
    // by the longest phrase.
    qsizetype bestPhrase = 0;
    // Used when no complete phrase is found. With ABCD as the only phrase, the text ABCX gives the
    // word ABC; if AB is a phrase as well, AB wins.
    qsizetype longestPrefix = 0;
    for (qsizetype length = 1; position + length <= text.size(); ++length) {
        const QString prefix = text.mid(position, length);
        if (!prefixes.contains(prefix))
            break;
        longestPrefix = length;
        if (phrases.contains(prefix))
            bestPhrase = length;
    }
    // At least 1, or the loops that advance by this length would never end.
    return bestPhrase > 0 ? bestPhrase : std::max<qsizetype>(longestPrefix, 1);
}

QList<ZhSyllable> ZhG2P::phonemize(const QString &text) const
{
    QList<ZhSyllable> result;
    forEachSyllable(text, [&](ZhSyllable &&syllable) { result.append(std::move(syllable)); });
    return result;
}

void ZhG2P::forEachSyllable(const QString &text, const std::function<void(ZhSyllable &&)> &visit) const
{
    // The tone change of a syllable depends on the next one's tone as read,
    // so each syllable is held back until the next one is known.
    std::optional<ZhSyllable> held;
    // The tone handed to _sandhi() is the one read, since the newcomer is changed only on the next
    // call. Tones 3 3 3 therefore become 2 2 3.
    const auto pass = [&](ZhSyllable &&syllable) {
        if (held) {
            _sandhi(*held, _tone(syllable));
            visit(std::move(*held));
        }
        held = std::move(syllable);
    };
    for (qsizetype position = 0; position < text.size();) {
        const qsizetype length = _wordLength(text, position);
        const QString word = text.mid(position, length);
        position += length;
        const QStringList characters = _characters(word);
        QString reading;
        if (const auto phrase = phrases.constFind(word); phrase != phrases.cend()) {
            reading = *phrase;
        } else {
            QStringList perCharacter;
            for (const QString &character : characters)
                perCharacter.append(chars.value(character));
            reading = perCharacter.join(u' ');
        }
        // A word without a reading, such as punctuation, produces nothing and leaves `held`
        // waiting, so the next syllable found decides its tone.
        if (trimText(reading).isEmpty())
            continue;
        const QStringList syllables = reading.split(u' ', Qt::SkipEmptyParts);
        // Syllables are matched to characters only when the counts agree. If one of three
        // characters has no reading, two syllables remain and each is given the whole word
        // instead.
        const bool oneEach = syllables.size() == characters.size();
        for (qsizetype k = 0; k < syllables.size(); ++k) {
            PhoneList phones = _syllable(syllables.at(k));
            if (phones.isEmpty())
                continue;
            pass(ZhSyllable{word, oneEach ? characters.at(k) : word, syllables.at(k), std::move(phones), k == 0});
        }
    }
    // The last syllable has no successor and keeps its tone as read: a final "yi1" stays at 1.
    if (held)
        visit(std::move(*held));
}

// The tone digit is cut off before the lookup. If "ma" maps to "mɑ", then "ma3" gives m with 0 and
// ɑ with 3. A syllable without an entry gives an empty list, which the caller skips.
PhoneList ZhG2P::_syllable(const QString &syllable) const
{
    const bool hasTone = !syllable.isEmpty() && _isToneDigit(syllable.back());
    const int tone = hasTone ? syllable.back().digitValue() : 0;
    const QString symbols = pinyin.value(hasTone ? syllable.chopped(1) : syllable);
    if (symbols.isEmpty())
        return {};

    const QSet<QString> &vowels = vowelSet();
    for (const QString &initial : _initials()) {
        if (!symbols.startsWith(initial))
            continue;
        // An initial counts only if the whole remainder is a known final. "wan" splits into w and
        // an, but "wɤn" does not, as ɤn is no final; it reaches the cutting below and stays whole.
        const QString final = symbols.mid(initial.size());
        if (!vowels.contains(final))
            continue;
        // An initial without a symbol id (ɥ) would reach the model as noise;
        // the final alone keeps the syllable audible.
        if (!phoneSet().contains(initial))
            return {Phone{final, tone}};
        return {Phone{initial, 0}, Phone{final, tone}};
    }

    QStringList pieces;
    qsizetype position = 0;
    while (position < symbols.size()) {
        const QStringView rest = QStringView(symbols).sliced(position);
        const auto found = std::find_if(_finalsByLength().cbegin(), _finalsByLength().cend(),
                                        [rest](const QString &final) { return rest.startsWith(final); });
        // A code unit that begins no final is dropped, so the loop always advances.
        if (found == _finalsByLength().cend()) {
            ++position;
            continue;
        }
        pieces.append(*found);
        position += found->size();
    }

    PhoneList phones;
    // With two or more pieces the second carries the tone: "iɑu" is cut into i and ɑu, and ɑu gets
    // it.
    const qsizetype tonePiece = pieces.size() >= 2 ? 1 : 0;
    for (qsizetype i = 0; i < pieces.size(); ++i)
        phones.append(Phone{pieces.at(i), i == tonePiece ? tone : 0});
    return phones;
}

void ZhG2P::_sandhi(ZhSyllable &syllable, int nextTone)
{
    const QString base = _withoutTone(syllable.pinyin);
    const int tone = _tone(syllable);
    int changed = tone;
    // "yi1" becomes tone 2 before a fourth tone and 4 before anything else, including tone 0.
    // "bu4" changes only before a fourth tone. A syllable "yi3" fails the first test and still
    // reaches the rule for two third tones.
    if (base == u"yi"_s && tone == 1)
        changed = nextTone == 4 ? 2 : 4;
    else if (base == u"bu"_s && tone == 4 && nextTone == 4)
        changed = 2;
    else if (tone == 3 && nextTone == 3)
        changed = 2;
    if (changed == tone)
        return;
    // Only the phone that carries the tone is replaced; `pinyin` keeps the digit as read.
    for (Phone &phone : syllable.phones) {
        if (phone.stress != 0)
            phone = Phone{phone.symbol, changed};
    }
}
