/*
 * Checks how the phones of an unlisted word are built from words that are listed, by taking off
 * endings and prefixes, respelling stems or splitting compounds. Most cases go through derive with
 * a tiny lexicon of their own; the later tests call the building blocks directly, namely the
 * plural, past and adverb endings, the joining of two phone lists and the stress of compounds.
 * Phones are written as text, parsed for the call and turned back into text for the comparison, so
 * a failure shows readable symbols.
 */
#include "app/engine/g2p/morphology.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A text that does not parse is reported but yields an empty list, so the remaining cases still
// run. An empty text counts as valid and gives an empty list, which the cases with an empty stem
// or ending need.
PhoneList _ph(const QString &text)
{
    const Result<PhoneList> phones = parsePhones(text);
    EXPECT_TRUE(phones.ok()) << text.toStdString();
    return phones.ok() ? *phones : PhoneList{};
}

// Reverses _ph: blanks between phones, stress marks in front of their vowels.
QString _text(const PhoneList &phones)
{
    QStringList parts;
    for (const Phone &phone : phones)
        parts.append(phone.toString());
    return parts.join(u' ');
}

// A small word lookup: known answers from the lexicon; ordinary answers a
// word longer than 2 letters that has an inflected form in the lexicon.
struct Lexicon {
    QHash<QString, QString> entries;

    // The returned function keeps a pointer to this object, so it must not outlive it. Here it is
    // used only while derived runs.
    PhoneLookup known() const
    {
        return [this](const QString &word) -> std::optional<PhoneList> {
            const auto it = entries.constFind(word);
            if (it == entries.cend())
                return std::nullopt;
            return _ph(*it);
        };
    }

    // Stands in for the test of whether a word is common enough to be part of a compound. With
    // rain and rains listed, rain is accepted; with rain alone it is not.
    PhoneLookup ordinary() const
    {
        return [this](const QString &word) -> std::optional<PhoneList> {
            if (word.size() <= 2)
                return std::nullopt;
            for (const QString &ending : {u"s"_s, u"es"_s, u"ed"_s, u"ing"_s}) {
                // Endings are simply appended, without spelling changes: coated vouches for coat,
                // but making would not vouch for make. A word that has an inflected form yet is
                // missing itself still gets no answer, because the phones come from known.
                if (entries.contains(word + ending))
                    return known()(word);
            }
            return std::nullopt;
        };
    }

    // The derived phones as text; "-" when nothing applies.
    QString derived(const QString &word) const
    {
        // Both lookups are passed, since stems of endings may come from the first while parts of a
        // compound must satisfy the second.
        const std::optional<PhoneList> phones = derive(word, known(), ordinary());
        // An empty list from derive would show as an empty text, not as "-", so the two outcomes
        // cannot be confused.
        return phones ? _text(*phones) : u"-"_s;
    }
};

struct DeriveCase {
    const char *name;
    QString word;
    // Holds just the entries the case needs, never the word under test, so an expected reading has
    // to be derived.
    QHash<QString, QString> lexicon;
    QString expected; // "-" for none
};

void _runDeriveCases(const std::vector<DeriveCase> &cases)
{
    for (const DeriveCase &c : cases) {
        // Names the case in a failure message; the checks are not fatal, so one run shows all
        // failing cases.
        SCOPED_TRACE(c.name);
        const Lexicon lexicon{c.lexicon};
        EXPECT_EQ(lexicon.derived(c.word), c.expected);
    }
}

TEST(Morphology, Inflections)
{
    // Cases with two entries fix the order in which stems are tried. For used both us and use are
    // listed, and use must win, giving j ˈuː z d; for ending the bare end must come before ende.
    // The second knives case lists knif ending in p: it is passed over, because only a final f can
    // turn into v. For glass, status and basis the shortened form is listed on purpose of the
    // check, and still nothing may be derived, as their s is no plural.
    _runDeriveCases({
        {"'s adds the plural ending", u"dog's"_s, {{u"dog"_s, u"d ˈɔ ɡ"_s}}, u"d ˈɔ ɡ z"_s},
        {"s' sounds as the plural", u"dogs'"_s, {{u"dog"_s, u"d ˈɔ ɡ"_s}}, u"d ˈɔ ɡ z"_s},
        {"-ies from -y", u"cities"_s, {{u"city"_s, u"s ˈɪ ɾ i"_s}}, u"s ˈɪ ɾ i z"_s},
        {"-ves from -fe", u"knives"_s, {{u"knife"_s, u"n ˈaɪ f"_s}}, u"n ˈaɪ v z"_s},
        {"-ves skips a candidate not ending in f",
         u"knives"_s,
         {{u"knif"_s, u"n ˈaɪ p"_s}, {u"knife"_s, u"n ˈaɪ f"_s}},
         u"n ˈaɪ v z"_s},
        {"-ves from -f", u"wolves"_s, {{u"wolf"_s, u"w ˈʊ l f"_s}}, u"w ˈʊ l v z"_s},
        {"-es after x", u"boxes"_s, {{u"box"_s, u"b ˈɑː k s"_s}}, u"b ˈɑː k s ᵻ z"_s},
        {"-s after a voiceless stop", u"cats"_s, {{u"cat"_s, u"k ˈæ t"_s}}, u"k ˈæ t s"_s},
        {"ss keeps its s", u"glass"_s, {{u"glas"_s, u"ɡ l ˈæ s"_s}}, u"-"_s},
        {"us keeps its s", u"status"_s, {{u"statu"_s, u"s t ˈeɪ ɾ uː"_s}}, u"-"_s},
        {"is keeps its s", u"basis"_s, {{u"basi"_s, u"b ˈeɪ s i"_s}}, u"-"_s},
        {"-ied from -y", u"carried"_s, {{u"carry"_s, u"k ˈæ ɹ i"_s}}, u"k ˈæ ɹ i d"_s},
        {"-ed flaps the stem's t", u"waited"_s, {{u"wait"_s, u"w ˈeɪ t"_s}}, u"w ˈeɪ ɾ ᵻ d"_s},
        {"-ed tries the silent e first on a short stem",
         u"used"_s,
         {{u"us"_s, u"ˈʌ s"_s}, {u"use"_s, u"j ˈuː z"_s}},
         u"j ˈuː z d"_s},
        {"-ed after a voiceless stop", u"walked"_s, {{u"walk"_s, u"w ˈɔː k"_s}}, u"w ˈɔː k t"_s},
        {"-ing drops a doubled consonant", u"running"_s, {{u"run"_s, u"ɹ ˈʌ n"_s}}, u"ɹ ˈʌ n ɪ ŋ"_s},
        {"-ing tries make before mak",
         u"making"_s,
         {{u"mak"_s, u"m ˈæ k"_s}, {u"make"_s, u"m ˈeɪ k"_s}},
         u"m ˈeɪ k ɪ ŋ"_s},
        {"-ing tries the bare stem before -e on a long one",
         u"ending"_s,
         {{u"ende"_s, u"ˈɛ n d i"_s}, {u"end"_s, u"ˈɛ n d"_s}},
         u"ˈɛ n d ɪ ŋ"_s},
        {"-ing links the r of ɪɹ", u"nearing"_s, {{u"near"_s, u"n ˈɪɹ"_s}}, u"n ˈɪ ɹ ɪ ŋ"_s},
        {"-ily from -y", u"happily"_s, {{u"happy"_s, u"h ˈæ p i"_s}}, u"h ˈæ p ɪ l i"_s},
        {"-ly after a consonant", u"quickly"_s, {{u"quick"_s, u"k w ˈɪ k"_s}}, u"k w ˈɪ k l i"_s},
        {"-bly from -ble", u"possibly"_s, {{u"possible"_s, u"p ˈɑː s ə b əl"_s}}, u"p ˈɑː s ə b əl i"_s},
    });
}

TEST(Morphology, SuffixesPrefixesAndSpellings)
{
    // Length limits guard against chance matches: asy would leave as and unit would leave it, both
    // under 3 letters. Respelling works together with endings: biggest gives bigg, then big;
    // happiness gives happi, then happy; colourful gives colour, then color. The weight of a
    // prefix depends on the first vowel after it: agree starts with a weak ə, so dis gets
    // secondary stress, while count starts with a stressed vowel and dis stays weak. In incorrect
    // the joining rule also turns n into ŋ before k.
    _runDeriveCases({
        {"consonant suffix", u"darkness"_s, {{u"dark"_s, u"d ˈɑːɹ k"_s}}, u"d ˈɑːɹ k n ə s"_s},
        {"consonant suffix after i from y", u"happiness"_s, {{u"happy"_s, u"h ˈæ p i"_s}}, u"h ˈæ p ɪ n ə s"_s},
        {"vowel suffix goes through the stem spellings", u"biggest"_s, {{u"big"_s, u"b ˈɪ ɡ"_s}}, u"b ˈɪ ɡ ɪ s t"_s},
        {"vowel suffix -er", u"teacher"_s, {{u"teach"_s, u"t ˈiː tʃ"_s}}, u"t ˈiː tʃ ɚ"_s},
        {"-y after a consonant", u"rainy"_s, {{u"rain"_s, u"ɹ ˈeɪ n"_s}}, u"ɹ ˈeɪ n i"_s},
        {"-y needs a consonant before it", u"mosquitoy"_s, {{u"mosquito"_s, u"m ə s k ˈiː ɾ oʊ"_s}}, u"-"_s},
        {"a suffix needs a stem of 3 letters", u"asy"_s, {{u"as"_s, u"ˈæ z"_s}}, u"-"_s},
        {"-ship keeps its own secondary stress",
         u"friendship"_s,
         {{u"friend"_s, u"f ɹ ˈɛ n d"_s}},
         u"f ɹ ˈɛ n d ʃ ˌɪ p"_s},
        {"-like after y spelled i", u"ladilike"_s, {{u"lady"_s, u"l ˈeɪ d i"_s}}, u"l ˈeɪ d ɪ l ˌaɪ k"_s},
        {"dis before an unstressed first vowel takes secondary stress",
         u"disagree"_s,
         {{u"agree"_s, u"ə ɡ ɹ ˈiː"_s}},
         u"d ˌɪ s ə ɡ ɹ ˈiː"_s},
        {"dis before a stressed first vowel stays weak",
         u"discount"_s,
         {{u"count"_s, u"k ˈaʊ n t"_s}},
         u"d ɪ s k ˈaʊ n t"_s},
        {"in before k becomes ɪŋ", u"incorrect"_s, {{u"correct"_s, u"k ə ɹ ˈɛ k t"_s}}, u"ˌɪ ŋ k ə ɹ ˈɛ k t"_s},
        {"re before a stressed first vowel", u"rewrite"_s, {{u"write"_s, u"ɹ ˈaɪ t"_s}}, u"ɹ ᵻ ɹ ˈaɪ t"_s},
        {"a prefix needs a rest of 3 letters", u"unit"_s, {{u"it"_s, u"ˈɪ t"_s}}, u"-"_s},
        {"British -ise", u"realise"_s, {{u"realize"_s, u"ɹ ˈiː ə l aɪ z"_s}}, u"ɹ ˈiː ə l aɪ z"_s},
        {"British -tre", u"centre"_s, {{u"center"_s, u"s ˈɛ n t ɚ"_s}}, u"s ˈɛ n t ɚ"_s},
        {"a suffix stem spelled the British way", u"colourful"_s, {{u"color"_s, u"k ˈʌ l ɚ"_s}}, u"k ˈʌ l ɚ f əl"_s},
    });
}

TEST(Morphology, CompoundsAndLimits)
{
    // The two made-up words settle which split wins. For ppppxqqqqq both 4+6 and 5+5 are possible
    // and the even one is taken, with iː. For ppppxxqqqq 4+6 and 6+4 are equally uneven, so the
    // earlier cut is taken, with ɑː. Depth counts each step: unkindnesses loses es, ness and un,
    // three in all, while unkindlinesses would also have to lose ly, a fourth. The length limit
    // lies at 64 letters: 32+32 is derived, 32+33 is not.
    _runDeriveCases({
        {"compound: right part's stress lowered, n before k",
         u"raincoat"_s,
         {{u"rain"_s, u"ɹ ˈeɪ n"_s},
          {u"rains"_s, u"ɹ ˈeɪ n z"_s},
          {u"coat"_s, u"k ˈoʊ t"_s},
          {u"coated"_s, u"k ˈoʊ ɾ ᵻ d"_s}},
         u"ɹ ˈeɪ ŋ k ˌoʊ t"_s},
        {"compound parts need an inflected form in the lexicon",
         u"raincoat"_s,
         {{u"rain"_s, u"ɹ ˈeɪ n"_s}, {u"coat"_s, u"k ˈoʊ t"_s}},
         u"-"_s},
        {"no part shorter than 4 letters",
         u"catdog"_s,
         {{u"cat"_s, u"k ˈæ t"_s}, {u"cats"_s, u"k ˈæ t s"_s}, {u"dog"_s, u"d ˈɔ ɡ"_s}, {u"dogs"_s, u"d ˈɔ ɡ z"_s}},
         u"-"_s},
        {"the most balanced split wins",
         u"ppppxqqqqq"_s,
         {{u"pppp"_s, u"p ˈɑː"_s},
          {u"pppps"_s, u"p ˈɑː z"_s},
          {u"xqqqqq"_s, u"k ˈɑː"_s},
          {u"xqqqqqs"_s, u"k ˈɑː z"_s},
          {u"ppppx"_s, u"p ˈiː"_s},
          {u"ppppxing"_s, u"p ˈiː ɪ ŋ"_s},
          {u"qqqqq"_s, u"k ˈiː"_s},
          {u"qqqqqed"_s, u"k ˈiː d"_s}},
         u"p ˈiː k ˌiː"_s},
        {"on a tie the earlier split wins",
         u"ppppxxqqqq"_s,
         {{u"pppp"_s, u"p ˈɑː"_s},
          {u"pppps"_s, u"p ˈɑː z"_s},
          {u"xxqqqq"_s, u"k ˈɑː"_s},
          {u"xxqqqqs"_s, u"k ˈɑː z"_s},
          {u"ppppxx"_s, u"p ˈiː"_s},
          {u"ppppxxs"_s, u"p ˈiː z"_s},
          {u"qqqq"_s, u"k ˈiː"_s},
          {u"qqqqs"_s, u"k ˈiː z"_s}},
         u"p ˈɑː k ˌɑː"_s},
        {"three levels of endings", u"unkindnesses"_s, {{u"kind"_s, u"k ˈaɪ n d"_s}}, u"ʌ ŋ k ˈaɪ n d n ə s ᵻ z"_s},
        {"a fourth level is not derived", u"unkindlinesses"_s, {{u"kind"_s, u"k ˈaɪ n d"_s}}, u"-"_s},
        {"unknown word", u"xyzzy"_s, {{u"kind"_s, u"k ˈaɪ n d"_s}}, u"-"_s},
        {"empty word", u""_s, {}, u"-"_s},
        {"only an apostrophe s", u"'s"_s, {{u"s"_s, u"ˈɛ s"_s}}, u"-"_s},
        {"punctuation only", u"!!!"_s, {}, u"-"_s},
        {"lone surrogate", QString(QChar(0xD800)) + u"ings"_s, {{u"ing"_s, u"ˈɪ ŋ"_s}}, u"-"_s},
        // Words past the read limit are left to spelling, however they split.
        {"compound at the longest read word",
         u"p"_s.repeated(32) + u"q"_s.repeated(32),
         {{u"p"_s.repeated(32), u"p ˈɑː"_s},
          {u"p"_s.repeated(32) + u"s"_s, u"p ˈɑː z"_s},
          {u"q"_s.repeated(32), u"k ˈɑː"_s},
          {u"q"_s.repeated(32) + u"s"_s, u"k ˈɑː z"_s}},
         u"p ˈɑː k ˌɑː"_s},
        {"compound one letter longer",
         u"p"_s.repeated(32) + u"q"_s.repeated(33),
         {{u"p"_s.repeated(32), u"p ˈɑː"_s},
          {u"p"_s.repeated(32) + u"s"_s, u"p ˈɑː z"_s},
          {u"q"_s.repeated(33), u"k ˈɑː"_s},
          {u"q"_s.repeated(33) + u"s"_s, u"k ˈɑː z"_s}},
         u"-"_s},
        {"inflection of a word past the limit",
         u"k"_s.repeated(70) + u"s"_s,
         {{u"k"_s.repeated(70), u"k ˈɑː"_s}},
         u"-"_s},
    });
}

TEST(Morphology, EmptyLookupAnswersCountAsNothing)
{
    // A source that answers an empty list must not let the endings run on it.
    const PhoneLookup empty = [](const QString &) { return std::optional<PhoneList>(PhoneList{}); };
    // If the empty answer counted as a stem, dogs would be read as a bare z, which is what plural
    // gives for an empty list.
    EXPECT_FALSE(derive(u"dogs"_s, empty, empty).has_value());
    // A null lookup is allowed and has the same effect as one that finds nothing.
    EXPECT_FALSE(derive(u"dogs"_s, nullptr, nullptr).has_value());
}

TEST(Morphology, EndingsFollowTheLastSound)
{
    struct Case {
        const char *name;
        // The three endings share one signature, so a single table can hold cases for all of them.
        PhoneList (*ending)(const PhoneList &);
        QString phones;
        QString expected;
    };
    // The narrower class has to be tested first. An s is voiceless too, yet the plural of b ˈʌ s
    // needs the extra vowel ᵻ before z, and only then do other voiceless sounds take s and the
    // rest z. In the same way t is voiceless, but the past after it is ᵻ d and not t. In w ˈeɪ t
    // the t also becomes ɾ, since it now stands between vowels. After l or əl the adverb adds only
    // i, which avoids a double l. An empty list gets the plain voiced ending.
    const std::vector<Case> cases = {
        {"plural after a sibilant", plural, u"b ˈʌ s"_s, u"b ˈʌ s ᵻ z"_s},
        {"plural after an affricate", plural, u"tʃ ˈɜː tʃ"_s, u"tʃ ˈɜː tʃ ᵻ z"_s},
        {"plural after a voiceless stop", plural, u"k ˈæ t"_s, u"k ˈæ t s"_s},
        {"plural after θ", plural, u"m ˈʌ n θ"_s, u"m ˈʌ n θ s"_s},
        {"plural after a voiced sound", plural, u"d ˈɔ ɡ"_s, u"d ˈɔ ɡ z"_s},
        {"plural after an r-vowel", plural, u"k ˈɑːɹ"_s, u"k ˈɑːɹ z"_s},
        {"plural of nothing", plural, u""_s, u"z"_s},
        {"past after t", past, u"w ˈeɪ t"_s, u"w ˈeɪ ɾ ᵻ d"_s},
        {"past after d", past, u"n ˈiː d"_s, u"n ˈiː d ᵻ d"_s},
        {"past after ɾ", past, u"ˈɔː ɾ"_s, u"ˈɔː ɾ ᵻ d"_s},
        {"past after k", past, u"w ˈɔː k"_s, u"w ˈɔː k t"_s},
        {"past after s", past, u"m ˈɪ s"_s, u"m ˈɪ s t"_s},
        {"past after ʃ", past, u"w ˈɪ ʃ"_s, u"w ˈɪ ʃ t"_s},
        {"past after tʃ", past, u"w ˈɑː tʃ"_s, u"w ˈɑː tʃ t"_s},
        {"past after z", past, u"j ˈuː z"_s, u"j ˈuː z d"_s},
        {"past after a vowel", past, u"p l ˈeɪ"_s, u"p l ˈeɪ d"_s},
        {"past of nothing", past, u""_s, u"d"_s},
        {"adverb after əl", adverb, u"p ˈɑː s ə b əl"_s, u"p ˈɑː s ə b əl i"_s},
        {"adverb after l", adverb, u"f ˈʊ l"_s, u"f ˈʊ l i"_s},
        {"adverb after i", adverb, u"h ˈæ p i"_s, u"h ˈæ p ɪ l i"_s},
        {"adverb after a consonant", adverb, u"k w ˈɪ k"_s, u"k w ˈɪ k l i"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(_text(c.ending(_ph(c.phones))), c.expected);
    }
}

TEST(Morphology, JoinPhonesJunctionRules)
{
    struct Case {
        const char *name;
        QString stem;
        QString ending;
        QString expected;
    };
    // The last phone of the stem may change according to the first phones of the ending. Before a
    // vowel a combined phone such as ɑːɹ is split so that ɹ opens the next syllable, while ɚ, ɜː,
    // aɪɚ and ʊɹ stay whole and gain a ɹ. The flap needs a vowel or ɹ before the t and an
    // unstressed vowel after it, and looks one phone further: ə alone flaps, ə n does not. Final i
    // becomes ɪ before n, l, f, m or a vowel other than ɪ, but not before z, so cities keeps its
    // i.
    const std::vector<Case> cases = {
        {"empty stem", u""_s, u"ɪ ŋ"_s, u"ɪ ŋ"_s},
        {"empty ending", u"k ˈɑːɹ"_s, u""_s, u"k ˈɑːɹ"_s},
        {"ɑːɹ splits before a vowel", u"k ˈɑːɹ"_s, u"ɪ ŋ"_s, u"k ˈɑː ɹ ɪ ŋ"_s},
        {"ɔːɹ splits", u"s t ˈɔːɹ"_s, u"ɪ ŋ"_s, u"s t ˈɔː ɹ ɪ ŋ"_s},
        {"oːɹ splits", u"m ˈoːɹ"_s, u"ɪ ŋ"_s, u"m ˈoː ɹ ɪ ŋ"_s},
        {"ɪɹ splits", u"n ˈɪɹ"_s, u"ɪ ŋ"_s, u"n ˈɪ ɹ ɪ ŋ"_s},
        {"ɛɹ splits", u"k ˈɛɹ"_s, u"ɪ ŋ"_s, u"k ˈɛ ɹ ɪ ŋ"_s},
        {"ɪɹ stays before a consonant", u"n ˈɪɹ"_s, u"n ə s"_s, u"n ˈɪɹ n ə s"_s},
        {"ɚ gains ɹ", u"ˈɔː f ɚ"_s, u"ɪ ŋ"_s, u"ˈɔː f ɚ ɹ ɪ ŋ"_s},
        {"ɜː gains ɹ", u"s t ˈɜː"_s, u"ɪ ŋ"_s, u"s t ˈɜː ɹ ɪ ŋ"_s},
        {"aɪɚ gains ɹ", u"f ˈaɪɚ"_s, u"ɪ ŋ"_s, u"f ˈaɪɚ ɹ ɪ ŋ"_s},
        {"ʊɹ stays whole inside a word and gains ɹ", u"t ˈʊɹ"_s, u"ɪ ŋ"_s, u"t ˈʊɹ ɹ ɪ ŋ"_s},
        {"t after a vowel flaps before an unstressed vowel", u"w ˈeɪ t"_s, u"ɪ ŋ"_s, u"w ˈeɪ ɾ ɪ ŋ"_s},
        {"t after ɹ flaps", u"p ˈɑː ɹ t"_s, u"i"_s, u"p ˈɑː ɹ ɾ i"_s},
        {"no flap before a stressed vowel", u"w ˈeɪ t"_s, u"ˈiː"_s, u"w ˈeɪ t ˈiː"_s},
        {"no flap before ə n", u"b ˈɪ t"_s, u"ə n"_s, u"b ˈɪ t ə n"_s},
        {"flap before ə alone", u"b ˈɪ t"_s, u"ə"_s, u"b ˈɪ ɾ ə"_s},
        {"no flap after a consonant", u"s ˈɪ f t"_s, u"ɪ ŋ"_s, u"s ˈɪ f t ɪ ŋ"_s},
        {"no flap in a one-phone stem", u"t"_s, u"ɪ ŋ"_s, u"t ɪ ŋ"_s},
        {"i stays before ɪ", u"s ˈɪ ɾ i"_s, u"ɪ ŋ"_s, u"s ˈɪ ɾ i ɪ ŋ"_s},
        {"i laxes before another vowel, stress kept", u"k ˈi"_s, u"ə s"_s, u"k ˈɪ ə s"_s},
        {"i laxes before n", u"h ˈæ p i"_s, u"n ə s"_s, u"h ˈæ p ɪ n ə s"_s},
        {"i laxes before l", u"h ˈæ p i"_s, u"l i"_s, u"h ˈæ p ɪ l i"_s},
        {"i laxes before f", u"b j ˈuː ɾ i"_s, u"f əl"_s, u"b j ˈuː ɾ ɪ f əl"_s},
        {"i laxes before m", u"m ˈɛ ɹ i"_s, u"m ə n t"_s, u"m ˈɛ ɹ ɪ m ə n t"_s},
        {"i stays before z", u"s ˈɪ ɾ i"_s, u"z"_s, u"s ˈɪ ɾ i z"_s},
        {"n before k", u"ˌɪ n"_s, u"k ˈʌ m"_s, u"ˌɪ ŋ k ˈʌ m"_s},
        {"n before ɡ", u"ˌʌ n"_s, u"ɡ ˈɛ s"_s, u"ˌʌ ŋ ɡ ˈɛ s"_s},
        {"n before t stays", u"ˌʌ n"_s, u"t ˈaɪ"_s, u"ˌʌ n t ˈaɪ"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PhoneList stem = _ph(c.stem);
        const PhoneList ending = _ph(c.ending);
        EXPECT_EQ(_text(joinPhones(stem, ending)), c.expected);
        // Joining can rewrite the stem's last phone, such as i to ɪ or n to ŋ, and this has to
        // happen on a copy. The stem is compared with a fresh parse of the same text, because a
        // caller may go on to use it with another ending.
        EXPECT_EQ(_text(stem), _text(_ph(c.stem))) << "the stem is not changed";
    }
}

TEST(Morphology, CompoundLowersTheRightPrimaryStresses)
{
    // The left part keeps its primary stress and the right part's becomes secondary, so the
    // compound has one main stress.
    EXPECT_EQ(_text(compound(_ph(u"f ˈʊ t"_s), _ph(u"b ˈɔː l"_s))), u"f ˈʊ t b ˌɔː l"_s);
    // The right part may bring several stresses: ˌaɪ is already secondary and stays as it is, and
    // only ˈɛ is lowered. Dropping a secondary stress beside the primary one is not done at this
    // level.
    EXPECT_EQ(_text(compound(_ph(u"s ˈʌ n"_s), _ph(u"ˌaɪ ˈɛ s"_s))), u"s ˈʌ n ˌaɪ ˌɛ s"_s);
}

} // namespace
