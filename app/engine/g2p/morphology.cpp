/*
 * Works out the phones of a word that has no entry of its own by cutting it into a stem and affix,
 * or two halves, and joining phones found for the parts. derive wraps one recursion level in a
 * Deriver, whose rules ask for stems through _lookup; that tries the caller's table first and then
 * re-enters derive one level deeper. The rules return a finished pronunciation or nothing, so a
 * failed rule leaves no trace for the next one. plural, past, adverb and compound pick or adapt an
 * ending and leave the sound changes at the seam to joinPhones. Nothing mutable is shared: the
 * tables are constants built on first use.
 */
#include "app/engine/g2p/morphology.h"

#include "app/common/ecma_regex.h"
#include "app/engine/text/word_limits.h"

#include <QHash>
#include <QStringList>
#include <array>

using namespace Qt::StringLiterals;

// derive tries its rules in a fixed order and returns the first that finds a
// stem: inflections ('s, s', -ies, -ves, -es, -s, -ied, -ed, -ing, -ily,
// -ly), derivational suffixes, suffixes with their own secondary stress,
// prefixes, British spellings, and at the top level two-word compounds.
// Every stem goes through the same lookup, which may derive it in turn (at
// most two levels below the word).

namespace {

// Stems are derived at most this many levels below the word itself.
constexpr int kMaxDepth = 2;

struct Affix {
    QString spelling;
    PhoneList phones;
};

// The two phone lists differ in stress or vowel quality, and _prefix chooses between them after it
// has the stem's phones.
struct Prefix {
    QString spelling;
    PhoneList beforePrimary; // when the stem's first vowel has primary stress
    PhoneList otherwise;
};

// The fixed phone strings of the endings. They are well formed, so a parse
// failure is a programming error and leaves the list empty.
PhoneList _p(const QString &symbols)
{
    Result<PhoneList> phones = parsePhones(symbols);
    Q_ASSERT(phones.ok());
    // Q_ASSERT disappears in release builds, so the empty list is what a bad string yields there;
    // joinPhones then returns the stem without an ending.
    return phones.ok() ? std::move(phones).value() : PhoneList{};
}

// Row order matters where one spelling ends another: "fully" and "lessly" stand before "y", which
// would match the same words. A row whose stem is not found lets later rows try.
const QList<Affix> &_suffixes()
{
    static const QList<Affix> table = {
        {u"fully"_s, _p(u"f əl i"_s)},
        {u"lessly"_s, _p(u"l ə s l i"_s)},
        {u"ness"_s, _p(u"n ə s"_s)},
        {u"less"_s, _p(u"l ə s"_s)},
        {u"ments"_s, _p(u"m ə n t s"_s)},
        {u"ment"_s, _p(u"m ə n t"_s)},
        {u"ful"_s, _p(u"f əl"_s)},
        {u"dom"_s, _p(u"d ə m"_s)},
        {u"ish"_s, _p(u"ɪ ʃ"_s)},
        {u"able"_s, _p(u"ə b əl"_s)},
        {u"ism"_s, _p(u"ɪ z ə m"_s)},
        {u"ist"_s, _p(u"ɪ s t"_s)},
        {u"wards"_s, _p(u"w ɚ d z"_s)},
        {u"ward"_s, _p(u"w ɚ d"_s)},
        {u"age"_s, _p(u"ɪ dʒ"_s)},
        {u"ers"_s, _p(u"ɚ z"_s)},
        {u"er"_s, _p(u"ɚ"_s)},
        {u"est"_s, _p(u"ɪ s t"_s)},
        {u"y"_s, _p(u"i"_s)},
    };
    return table;
}

const QList<Affix> &_stressedSuffixes()
{
    static const QList<Affix> table = {
        {u"ship"_s, _p(u"ʃ ˌɪ p"_s)},
        {u"hood"_s, _p(u"h ˌʊ d"_s)},
        {u"like"_s, _p(u"l ˌaɪ k"_s)},
    };
    return table;
}

// "under" must stand before "un", which also starts it: "underline" is then tried as under + line
// before un + derline.
const QList<Prefix> &_prefixes()
{
    static const QList<Prefix> table = {
        {u"under"_s, _p(u"ˌʌ n d ɚ"_s), _p(u"ˌʌ n d ɚ"_s)},
        {u"over"_s, _p(u"ˌoʊ v ɚ"_s), _p(u"ˌoʊ v ɚ"_s)},
        {u"anti"_s, _p(u"ˌæ n t i"_s), _p(u"ˌæ n t i"_s)},
        {u"semi"_s, _p(u"s ˌɛ m i"_s), _p(u"s ˌɛ m i"_s)},
        {u"non"_s, _p(u"n ˌɑː n"_s), _p(u"n ˌɑː n"_s)},
        {u"out"_s, _p(u"ˌaʊ t"_s), _p(u"ˌaʊ t"_s)},
        {u"dis"_s, _p(u"d ɪ s"_s), _p(u"d ˌɪ s"_s)},
        {u"mis"_s, _p(u"m ɪ s"_s), _p(u"m ˌɪ s"_s)},
        {u"un"_s, _p(u"ʌ n"_s), _p(u"ˌʌ n"_s)},
        {u"in"_s, _p(u"ɪ n"_s), _p(u"ˌɪ n"_s)},
        {u"re"_s, _p(u"ɹ ᵻ"_s), _p(u"ɹ ˌiː"_s)},
        {u"pre"_s, _p(u"p ɹ ˌiː"_s), _p(u"p ɹ ˌiː"_s)},
    };
    return table;
}

// British spellings and their lexicon spelling; the first occurrence is
// rewritten.
const QList<std::pair<QString, QString>> &_spellings()
{
    static const QList<std::pair<QString, QString>> table = {
        {u"isation"_s, u"ization"_s}, {u"ising"_s, u"izing"_s}, {u"ised"_s, u"ized"_s},    {u"ises"_s, u"izes"_s},
        {u"ise"_s, u"ize"_s},         {u"yse"_s, u"yze"_s},     {u"our"_s, u"or"_s},       {u"ourable"_s, u"orable"_s},
        {u"ours"_s, u"ors"_s},        {u"oured"_s, u"ored"_s},  {u"ouring"_s, u"oring"_s}, {u"tre"_s, u"ter"_s},
        {u"tres"_s, u"ters"_s},       {u"bre"_s, u"ber"_s},     {u"ence"_s, u"ense"_s},    {u"ogue"_s, u"og"_s},
        {u"mme"_s, u"m"_s},           {u"lled"_s, u"led"_s},    {u"lling"_s, u"ling"_s},   {u"ller"_s, u"ler"_s},
        {u"oul"_s, u"ol"_s},          {u"ae"_s, u"e"_s},        {u"enqui"_s, u"inqui"_s},
    };
    return table;
}

// Lower-case letters only. y is left out, so it neither counts as a doubled consonant nor gets a
// silent e in _stems.
bool _isConsonantLetter(QChar c)
{
    return QStringView(u"bcdfghjklmnpqrstvwxz").contains(c);
}

bool _endsWithConsonantLetter(const QString &text)
{
    return !text.isEmpty() && _isConsonantLetter(text.back());
}

bool _isSibilant(const QString &symbol)
{
    static const QSet<QString> set = {u"s"_s, u"z"_s, u"ʃ"_s, u"ʒ"_s, u"tʃ"_s, u"dʒ"_s};
    return set.contains(symbol);
}

// s, ʃ and tʃ are voiceless too but are left out: plural has dealt with them as sibilants, and
// past names them itself.
bool _isVoiceless(const QString &symbol)
{
    static const QSet<QString> set = {u"p"_s, u"t"_s, u"k"_s, u"f"_s, u"θ"_s, u"ʔ"_s};
    return set.contains(symbol);
}

// R-coloured vowels that give up their r to a following vowel.
const QHash<QString, QString> &_splitRVowels()
{
    static const QHash<QString, QString> table = {
        {u"ɑːɹ"_s, u"ɑː"_s}, {u"ɔːɹ"_s, u"ɔː"_s}, {u"oːɹ"_s, u"oː"_s}, {u"ɪɹ"_s, u"ɪ"_s}, {u"ɛɹ"_s, u"ɛ"_s},
    };
    return table;
}

// R-coloured vowels that stay whole and add a linking r.
bool _isKeptRVowel(const QString &symbol)
{
    return symbol == u"ɚ" || symbol == u"ɜː" || symbol == u"aɪɚ" || symbol == u"ʊɹ";
}

// The null string for an empty list matches none of the symbol tests, which is how an empty stem
// ends up with the default ending.
QString _lastSymbol(const PhoneList &phones)
{
    return phones.isEmpty() ? QString() : phones.last().symbol;
}

PhoneList _secondary(const PhoneList &phones)
{
    PhoneList result = phones;
    for (Phone &phone : result) {
        if (phone.stress == 1)
            phone.stress = 2;
    }
    return result;
}

// A stem whose last vowel is short and closed by one consonant (mak, us): its
// silent-e spelling is tried first.
bool _shortStem(const QString &stem)
{
    // A vowel letter before the last vowel rules the pattern out, so "rain" does not match while
    // "hop" does. Final h (outside th), j, q, w, x and y do not match either.
    static const EcmaRegex pattern(u"(?:^|[^aeiou])[aeiou](?:[bcdfgklmnprstvz]|th)$"_s);
    return pattern.contains(stem);
}

// Candidate spellings of a stem left by an ending: the stem, without a
// doubled final consonant, with a silent e, with a final i back to y.
QStringList _stems(const QString &stem)
{
    // The order is a preference, since _first stops at the first hit. "hopp" gives hopp, hop,
    // hoppe; "mak" gives make, mak; "happi" gives happi, happy.
    QStringList candidates{stem};
    const qsizetype n = stem.size();
    // The undoubled form follows the plain stem, so "adding" finds "add" before "ad".
    if (n > 2 && _isConsonantLetter(stem.at(n - 1)) && stem.at(n - 1) == stem.at(n - 2))
        candidates.append(stem.left(n - 1));
    if (n > 0 && (_isConsonantLetter(stem.back()) || stem.back() == u'u')) {
        // Putting the e form first makes "hoped" come from "hope" although "hop" is a word too;
        // "hopped" leaves "hopp", which is not a short stem, and so reaches "hop".
        if (_shortStem(stem))
            candidates.prepend(stem + u'e');
        else
            candidates.append(stem + u'e');
    }
    if (n > 2 && stem.back() == u'i')
        candidates.append(stem.left(n - 1) + u'y');
    return candidates;
}

// One recursion level. It keeps references to the caller's lookups, so it must not outlive them;
// derive creates it as a temporary and finishes run within the same expression.
class Deriver {
public:
    Deriver(const PhoneLookup &known, const PhoneLookup &ordinary, int depth)
        : m_known(known)
        , m_ordinary(ordinary)
        , m_depth(depth)
    {
    }

    std::optional<PhoneList> run(const QString &word) const;

private:
    std::optional<PhoneList> _lookup(const QString &candidate) const;
    std::optional<PhoneList> _first(const QStringList &candidates) const;
    std::optional<PhoneList> _inflection(const QString &word) const;
    std::optional<PhoneList> _suffix(const QString &word) const;
    std::optional<PhoneList> _stressedSuffix(const QString &word) const;
    std::optional<PhoneList> _prefix(const QString &word) const;
    std::optional<PhoneList> _spelling(const QString &word) const;
    std::optional<PhoneList> _compound(const QString &word) const;

    const PhoneLookup &m_known;
    const PhoneLookup &m_ordinary;
    int m_depth;
};

std::optional<PhoneList> _nonEmpty(const PhoneLookup &lookup, const QString &word)
{
    // Calling an unset std::function throws, so a missing lookup is treated as one that knows no
    // words.
    if (!lookup)
        return std::nullopt;
    std::optional<PhoneList> phones = lookup(word);
    if (phones && phones->isEmpty())
        return std::nullopt;
    return phones;
}

// A listed pronunciation beats a derived one. With only "hope" known, "hopefulnesses" (depth 0)
// asks for "hopefulness" (1), then "hopeful" (2), then "hope"; at depth 2 the table is asked but
// nothing further is derived, which bounds the recursion.
std::optional<PhoneList> Deriver::_lookup(const QString &candidate) const
{
    if (candidate.size() < 2)
        return std::nullopt;
    if (std::optional<PhoneList> phones = _nonEmpty(m_known, candidate))
        return phones;
    if (m_depth < kMaxDepth)
        return derive(candidate, m_known, m_ordinary, m_depth + 1);
    return std::nullopt;
}

// An earlier candidate is also derived before the next is looked at, so a derived hit on it wins
// over a direct table hit on a later one.
std::optional<PhoneList> Deriver::_first(const QStringList &candidates) const
{
    for (const QString &candidate : candidates) {
        if (std::optional<PhoneList> phones = _lookup(candidate))
            return phones;
    }
    return std::nullopt;
}

std::optional<PhoneList> Deriver::run(const QString &word) const
{
    if (std::optional<PhoneList> phones = _inflection(word))
        return phones;
    if (std::optional<PhoneList> phones = _suffix(word))
        return phones;
    if (std::optional<PhoneList> phones = _stressedSuffix(word))
        return phones;
    if (std::optional<PhoneList> phones = _prefix(word))
        return phones;
    if (std::optional<PhoneList> phones = _spelling(word))
        return phones;
    // Stems are not split, so "bookcases" does not become a plural of a split "bookcase"; it is
    // split whole into "book" and "cases".
    if (m_depth == 0)
        return _compound(word);
    return std::nullopt;
}

// A rule whose stem is not found falls through to the next. The length limits keep short words
// away from rules that would misread them: "dies" has four letters, skips -ies and reaches "die"
// through -s.
std::optional<PhoneList> Deriver::_inflection(const QString &word) const
{
    const qsizetype n = word.size();
    const auto without = [&](qsizetype count) { return word.left(n - count); };
    static const PhoneList ing = _p(u"ɪ ŋ"_s);
    static const PhoneList z = _p(u"z"_s);

    if (word.endsWith(u"'s")) {
        if (std::optional<PhoneList> stem = _lookup(without(2)))
            return plural(*stem);
    }
    if (word.endsWith(u"s'")) {
        // Dropping just the apostrophe leaves a plural such as "dogs", whose phones already carry
        // the ending, so nothing is joined.
        if (std::optional<PhoneList> stem = _lookup(without(1)))
            return stem;
    }
    if (word.endsWith(u"ies") && n > 4) {
        if (std::optional<PhoneList> stem = _lookup(without(3) + u'y'))
            return plural(*stem);
    }
    if (word.endsWith(u"ves") && n > 4) {
        for (const QString &suffix : {u"f"_s, u"fe"_s}) {
            std::optional<PhoneList> stem = _lookup(without(3) + suffix);
            // The stem must really end in the sound f before it is voiced: "knives" fails with
            // "knif", then finds "knife" and swaps f for v. The test also proves the list is not
            // empty, so last() may be written.
            if (!stem || _lastSymbol(*stem) != u"f")
                continue;
            stem->last() = Phone{u"v"_s, 0};
            return joinPhones(*stem, z);
        }
    }
    // Other letters before -es go on to the -s rule, so "makes" looks up "make" and not "mak".
    // "houses" fails here with "hous" and finds "house" there.
    if (word.endsWith(u"es") && n > 3 && QStringView(u"sxzh").contains(word.at(n - 3))) {
        if (std::optional<PhoneList> stem = _lookup(without(2)))
            return plural(*stem);
    }
    // Words like "glass", "bonus" and "basis" end in s without being plurals.
    if (word.endsWith(u's') && !word.endsWith(u"ss") && !word.endsWith(u"us") && !word.endsWith(u"is") && n > 3) {
        if (std::optional<PhoneList> stem = _lookup(without(1)))
            return plural(*stem);
    }
    if (word.endsWith(u"ied") && n > 4) {
        if (std::optional<PhoneList> stem = _lookup(without(3) + u'y'))
            return past(*stem);
    }
    if (word.endsWith(u"ed") && n > 3) {
        if (std::optional<PhoneList> stem = _first(_stems(without(2))))
            return past(*stem);
    }
    if (word.endsWith(u"ing") && n > 4) {
        if (std::optional<PhoneList> stem = _first(_stems(without(3))))
            return joinPhones(*stem, ing);
    }
    if (word.endsWith(u"ily") && n > 4) {
        // For "happily" the stem ends in i and the ending starts with l, so joinPhones laxes the
        // i: h æ p ɪ l i.
        if (std::optional<PhoneList> stem = _lookup(without(3) + u'y'))
            return adverb(*stem);
    }
    if (word.endsWith(u"ly") && n > 3) {
        const QString base = without(2);
        QStringList candidates{base};
        // "probably" leaves "probab", which needs its le back: "probable" ends in əl, and adverb
        // then adds just i.
        if (word.endsWith(u"bly") || word.endsWith(u"ply"))
            candidates.append(base + u"le"_s);
        if (std::optional<PhoneList> stem = _first(candidates))
            return adverb(*stem);
    }
    return std::nullopt;
}

std::optional<PhoneList> Deriver::_suffix(const QString &word) const
{
    for (const Affix &suffix : _suffixes()) {
        if (!word.endsWith(suffix.spelling))
            continue;
        const QString stem = word.left(word.size() - suffix.spelling.size());
        if (stem.size() <= 2)
            continue;
        // Without this, words like "journey" would be cut to a stem ending in a vowel letter, here
        // "journe".
        if (suffix.spelling == u"y" && !_endsWithConsonantLetter(stem))
            continue;
        QStringList candidates;
        // Before a vowel sound the spelling of a stem may have lost an e or doubled a consonant,
        // so "lovable" tries "love", then "lov". Before a consonant just the change of y to i is
        // undone: "happiness" tries "happy", then "happi".
        if (!suffix.phones.isEmpty() && vowelSet().contains(suffix.phones.first().symbol))
            candidates = _stems(stem);
        else if (stem.endsWith(u'i'))
            candidates = {stem.left(stem.size() - 1) + u'y', stem};
        else
            candidates = {stem};
        if (std::optional<PhoneList> phones = _first(candidates))
            return joinPhones(*phones, suffix.phones);
    }
    return std::nullopt;
}

std::optional<PhoneList> Deriver::_stressedSuffix(const QString &word) const
{
    for (const Affix &suffix : _stressedSuffixes()) {
        if (!word.endsWith(suffix.spelling))
            continue;
        const QString stem = word.left(word.size() - suffix.spelling.size());
        if (stem.size() <= 2)
            continue;
        QStringList candidates{stem};
        // The y form goes first: "likelihood" tries "likely" before "likeli".
        if (stem.endsWith(u'i'))
            candidates.prepend(stem.left(stem.size() - 1) + u'y');
        if (std::optional<PhoneList> phones = _first(candidates))
            return joinPhones(*phones, suffix.phones);
    }
    return std::nullopt;
}

std::optional<PhoneList> Deriver::_prefix(const QString &word) const
{
    const QSet<QString> &vowels = vowelSet();
    for (const Prefix &prefix : _prefixes()) {
        if (!word.startsWith(prefix.spelling))
            continue;
        const QString rest = word.mid(prefix.spelling.size());
        // Keeps words such as "into" and "unit" from being read as a prefix plus a two-letter
        // word.
        if (rest.size() <= 2)
            continue;
        const std::optional<PhoneList> phones = _lookup(rest);
        if (!phones)
            continue;
        // Only the first vowel decides; a primary stress further on leaves the flag false, as does
        // a stem without vowels.
        bool firstVowelPrimary = false;
        for (const Phone &phone : *phones) {
            if (vowels.contains(phone.symbol)) {
                firstVowelPrimary = phone.stress == 1;
                break;
            }
        }
        // The prefix takes the stem's place in joinPhones, so its last phone is the one adapted:
        // the n of "un" becomes ŋ before the k of "kind".
        return joinPhones(firstVowelPrimary ? prefix.beforePrimary : prefix.otherwise, *phones);
    }
    return std::nullopt;
}

std::optional<PhoneList> Deriver::_spelling(const QString &word) const
{
    for (const auto &[pattern, replacement] : _spellings()) {
        // The pattern may stand anywhere in the word, not just at its end. "colour" matches "our"
        // at index 3 and becomes "color"; each row starts again from the unchanged word.
        const qsizetype at = word.indexOf(pattern);
        if (at < 0)
            continue;
        QString candidate = word;
        candidate.replace(at, pattern.size(), replacement);
        if (std::optional<PhoneList> phones = _lookup(candidate))
            return phones;
    }
    return std::nullopt;
}

// Picks the split whose shorter half is longest. For 12 letters, 6 + 6 beats 5 + 7 and 4 + 8 if
// both halves are known; a tie keeps the earlier split, and words under eight letters have none.
// Halves are looked up directly and not derived.
std::optional<PhoneList> Deriver::_compound(const QString &word) const
{
    // Both parts have at least this many letters.
    constexpr qsizetype kMinPart = 4;
    const qsizetype n = word.size();
    qsizetype bestShorter = 0;
    std::optional<std::pair<PhoneList, PhoneList>> best;
    for (qsizetype i = kMinPart; i <= n - kMinPart; ++i) {
        const qsizetype shorter = std::min(i, n - i);
        if (shorter <= bestShorter)
            continue;
        std::optional<PhoneList> left = _nonEmpty(m_ordinary, word.left(i));
        if (!left)
            continue;
        std::optional<PhoneList> right = _nonEmpty(m_ordinary, word.mid(i));
        if (!right)
            continue;
        // Set only after both halves were found, so a failed split does not block a less balanced
        // one.
        bestShorter = shorter;
        best = std::make_pair(std::move(*left), std::move(*right));
    }
    if (!best)
        return std::nullopt;
    return compound(best->first, best->second);
}

} // namespace

std::optional<PhoneList> derive(const QString &word, const PhoneLookup &known, const PhoneLookup &ordinary, int depth)
{
    // Recursion passes through here too, so stems lengthened by a restored letter meet the same
    // limit.
    if (word.size() > kLongestReadWord)
        return std::nullopt;
    return Deriver(known, ordinary, depth).run(word);
}

PhoneList plural(const PhoneList &phones)
{
    static const PhoneList afterSibilant = _p(u"ᵻ z"_s);
    static const PhoneList afterVoiceless = _p(u"s"_s);
    static const PhoneList otherwise = _p(u"z"_s);
    const QString last = _lastSymbol(phones);
    if (_isSibilant(last))
        return joinPhones(phones, afterSibilant);
    if (_isVoiceless(last))
        return joinPhones(phones, afterVoiceless);
    return joinPhones(phones, otherwise);
}

PhoneList past(const PhoneList &phones)
{
    static const PhoneList afterAlveolar = _p(u"ᵻ d"_s);
    static const PhoneList afterVoiceless = _p(u"t"_s);
    static const PhoneList otherwise = _p(u"d"_s);
    const QString last = _lastSymbol(phones);
    // This test must precede the voiceless one: t is in that set as well, and "wait" would
    // otherwise get a bare t.
    if (last == u"t" || last == u"d" || last == u"ɾ")
        return joinPhones(phones, afterAlveolar);
    if (_isVoiceless(last) || last == u"s" || last == u"ʃ" || last == u"tʃ")
        return joinPhones(phones, afterVoiceless);
    return joinPhones(phones, otherwise);
}

PhoneList adverb(const PhoneList &phones)
{
    static const PhoneList afterL = _p(u"i"_s);
    static const PhoneList otherwise = _p(u"l i"_s);
    const QString last = _lastSymbol(phones);
    // The stem's own l serves as the l of the ending, so it is not doubled.
    if (last == u"əl" || last == u"l")
        return joinPhones(phones, afterL);
    return joinPhones(phones, otherwise);
}

PhoneList compound(const PhoneList &left, const PhoneList &right)
{
    // The left half keeps its stress, so its primary stress remains the main one of the word.
    return joinPhones(left, _secondary(right));
}

// At most one junction rule applies, chosen by the stem's last phone and the ending's first. The
// ending is appended unchanged.
PhoneList joinPhones(const PhoneList &stem, const PhoneList &ending)
{
    // last() and first() below need non-empty lists; with one side empty there is no junction to
    // adapt.
    if (stem.isEmpty() || ending.isEmpty())
        return stem + ending;

    const QSet<QString> &vowels = vowelSet();
    PhoneList result = stem;
    Phone &last = result.last();
    const Phone &first = ending.first();
    if (vowels.contains(first.symbol)) {
        if (const auto split = _splitRVowels().constFind(last.symbol); split != _splitRVowels().cend()) {
            // Written before the append, which may reallocate the list and leave the reference
            // last dangling. Only the symbol changes, so the vowel keeps its stress: ɑːɹ + ɪ ŋ
            // gives ɑː ɹ ɪ ŋ.
            last.symbol = *split;
            result.append(Phone{u"ɹ"_s, 0});
        } else if (_isKeptRVowel(last.symbol)) {
            result.append(Phone{u"ɹ"_s, 0});
        } else if (last.symbol == u"t" && result.size() >= 2 &&
                   (vowels.contains(result.at(result.size() - 2).symbol) ||
                    result.at(result.size() - 2).symbol == u"ɹ") &&
                   first.stress == 0 && !(first.symbol == u"ə" && ending.size() > 1 && ending.at(1).symbol == u"n")) {
            // t becomes a flap between a vowel or ɹ and an unstressed vowel, as in "waiting"; the
            // t of "listing" follows s and stays. An ending that starts with ə n keeps the t as
            // well.
            last = Phone{u"ɾ"_s, 0};
        } else if (last.symbol == u"i") {
            // i stays before ɪ, as in "carrying", and laxes to ɪ before other vowels, such as the
            // ə of "able".
            last.symbol = first.symbol == u"ɪ" ? u"i"_s : u"ɪ"_s;
        }
    } else if (last.symbol == u"i" &&
               (first.symbol == u"n" || first.symbol == u"l" || first.symbol == u"f" || first.symbol == u"m")) {
        // Applies to the symbol i alone; a long iː is a different symbol and is left as it is.
        last.symbol = u"ɪ"_s;
    } else if (last.symbol == u"n" && (first.symbol == u"k" || first.symbol == u"ɡ")) {
        last = Phone{u"ŋ"_s, 0};
    }
    return result + ending;
}
