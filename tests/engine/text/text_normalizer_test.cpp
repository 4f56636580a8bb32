/*
 * Checks how _preNormalize turns written text into words that can be spoken, first through the
 * whole chain and then pass by pass. Most cases go through _normalize, which supplies shared
 * tables, a unit pattern and a small lexicon and makes the result easy to compare. An expected
 * phrase often shows the work of several passes, such as an acronym spelled beside a number read
 * as a year. Later tests call single passes and helpers, compare the comma pass with a slow
 * reference, and feed in malformed or very long text.
 */
#include "app/engine/text/text_normalizer.h"

#include "tests/engine/phonemizer_fixture.h"
#include "tests/support/qt_printers.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace SpeechText;
using namespace Qt::StringLiterals;

namespace {

// Rows added to the default fixture so that every kind of abbreviation and the
// units of the measure examples are there.
PhonemizerFixture::Options _extraRows()
{
    // Fields are separated by tabs. An abbreviation row holds the key, its kind and the expansion;
    // a unit row holds the key, the singular and the plural.
    PhonemizerFixture::Options options;
    options.append[u"abbreviations.tsv"_s] = u"est\tplain\testablished\n"
                                             u"appt\tplain\tappointment\n"
                                             u"ft\tsmall\tfeet\n"_s;
    options.append[u"units.tsv"_s] = u"mm\tmillimeter\tmillimeters\n"
                                     u"inch\tinch\tinches\n"
                                     u"m/s\tmeter per second\tmeters per second\n"_s;
    return options;
}

const G2pTables &_tables()
{
    // Loaded once, on first use, because it writes and reads files. The temporary directory is
    // deleted when the lambda returns, so the tables must hold all they need in memory by then.
    static const G2pTables tables = [] {
        QTemporaryDir dir;
        G2pTables loaded;
        loaded.loadFrom(PhonemizerFixture::write(dir.path(), _extraRows()));
        return loaded;
    }();
    return tables;
}

const std::optional<EcmaRegex> &_unitPattern()
{
    // The pattern is built from the keys of _tables(), so the two have to be passed together.
    static const std::optional<EcmaRegex> pattern = _buildUnitPattern(_tables());
    return pattern;
}

// Keys are lower case, the form in which the lookup is asked. "it" and "us" are listed so that the
// cases IT and US show capitals being spelled even when the word is known; "apple" and "dog" let
// their plurals count as counted things.
const QSet<QString> kLexicon = {u"hello"_s, u"apple"_s, u"world"_s, u"dog"_s, u"it"_s, u"us"_s, u"phone"_s};

bool _known(const QString &key)
{
    return kLexicon.contains(key);
}

// The output with runs of white space squeezed (the tokenizer skips them) and
// the spelling markers shown as < and >.
QString _readable(const QString &text)
{
    static const QRegularExpression spaces(u"\\s+"_s);
    QString result = text;
    result.replace(spaces, u" "_s);
    result.replace(QChar(kSpellOpen), u'<').replace(QChar(kSpellClose), u'>');
    return result.trimmed();
}

// Tests that need another vocabulary pass their own predicate, or an empty KnownWord for none.
QString _normalize(const QString &text, const KnownWord &known = _known)
{
    return _readable(_preNormalize(text, _tables(), _unitPattern(), known));
}

struct Case {
    const char16_t *input;
    const char16_t *expected;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << QString::fromUtf16(c.input).toStdString();
}

class PreNormalizeTest : public testing::TestWithParam<Case> {};

// The suites below all feed this one test. Each is aimed at one kind of rewriting, but every input
// still runs through the whole chain, so a change in one pass can fail the cases of another.
TEST_P(PreNormalizeTest, rewritesText)
{
    EXPECT_EQ(_normalize(QString::fromUtf16(GetParam().input)), QString::fromUtf16(GetParam().expected));
}

// Each typographic or full-width mark becomes a single ASCII one, and the two Chinese commas both
// become a plain comma.
INSTANTIATE_TEST_SUITE_P(Fold, PreNormalizeTest,
                         testing::Values(Case{u"don’t ‘go’", u"don't 'go'"}, Case{u"“hi”", u"\"hi\""},
                                         Case{u"你好，世界。对！吗？是；是：一、二", u"你好,世界.对!吗?是;是:一,二"},
                                         // Only lower-case words and plain marks: nothing changes.
                                         Case{u"hello, world; fine: yes! ok?", u"hello, world; fine: yes! ok?"}));

// A chat word can be expanded (btw), dropped (lol) or spelled (omg). A double hyphen, or a single
// one between spaces, becomes an em dash with spaces around it; the hyphen inside well-known has
// none and stays.
INSTANTIATE_TEST_SUITE_P(ChatAndDash, PreNormalizeTest,
                         testing::Values(Case{u"btw it works", u"by the way it works"},
                                         // Lower-case-only entry: the capitals are then spelled as an acronym.
                                         Case{u"BTW", u"<BTW>"}, Case{u"lol ok", u"ok"}, Case{u"omg", u"<omg>"},
                                         Case{u"wait--what", u"wait — what"}, Case{u"wait - what", u"wait — what"},
                                         Case{u"well-known", u"well-known"}));

// After a name the numeral is read as an ordinal, and a comma between them is swallowed, so
// "Louis, XIV" reads as if it had none.
INSTANTIATE_TEST_SUITE_P(Roman, PreNormalizeTest,
                         testing::Values(Case{u"Henry VIII", u"Henry the eighth"},
                                         Case{u"Louis, XIV", u"Louis the fourteenth"},
                                         Case{u"Pope John XX", u"Pope John the twentieth"},
                                         // XVII is not in the list; the capital pass spells it instead.
                                         Case{u"Henry XVII", u"Henry <XVII>"}));

// The surroundings decide. "St." is saint before Paul but stays at the end of "Main St."; "est."
// is established before a year and estimated before soon; "no. A7" becomes number only after a
// word like order. "etc." keeps a full stop where the text ends, so that the sentence still
// closes, and loses it when more follows.
INSTANTIATE_TEST_SUITE_P(Abbreviations, PreNormalizeTest,
                         testing::Values(Case{u"Dr. Smith", u"doctor Smith"}, Case{u"St. Paul", u"saint Paul"},
                                         Case{u"Main St.", u"Main St."}, Case{u"Mr. Smith", u"mister Smith"},
                                         Case{u"mr. smith", u"mr. smith"}, Case{u"No. 5", u"number five"},
                                         Case{u"order no. A7", u"order number A7"}, Case{u"no. A7", u"no. A7"},
                                         Case{u"tea, cakes etc.", u"tea, cakes et cetera ."},
                                         Case{u"(etc. and more", u"( et cetera and more"},
                                         Case{u"est. 1999", u"established nineteen ninety nine"},
                                         Case{u"cost est. soon", u"cost estimated soon"},
                                         Case{u"appt. 5", u"appointment five"}, Case{u"6 ft. wide", u"six ft. wide"}));

// One or two decimals are read as the minor unit, and a single one counts tenths: ₹5.5 is five
// rupees and fifty paise. Three decimals, or yen, which gets no minor unit here, read as a decimal
// number. Each part picks its own singular or plural, as in "two pounds and one penny". A zero
// main amount is dropped when there are cents but spoken in "$0".
INSTANTIATE_TEST_SUITE_P(
    Money, PreNormalizeTest,
    testing::Values(Case{u"$3.50", u"three dollars and fifty cents"}, Case{u"$0.01", u"one cent"},
                    Case{u"$0", u"zero dollars"}, Case{u"¥1.5", u"one point five yen"},
                    Case{u"$1,234.56", u"one thousand two hundred thirty four dollars and fifty six cents"},
                    Case{u"$2.999", u"two point nine nine nine dollars"}, Case{u"$1", u"one dollar"},
                    Case{u"£1.05", u"one pound and five pence"}, Case{u"£2.01", u"two pounds and one penny"},
                    Case{u"€ 20", u"twenty euros"}, Case{u"₹5.5", u"five rupees and fifty paise"},
                    Case{u"50%", u"fifty percent"}, Case{u"7 %", u"seven percent"}));

// Digits are read singly with 0 as "oh", and commas put a pause between the groups. The group 800
// is read as "eight hundred" instead.
INSTANTIATE_TEST_SUITE_P(PhoneNumbers, PreNormalizeTest,
                         testing::Values(Case{u"(555) 010-2000", u"five five five, oh one oh, two oh oh oh"},
                                         Case{u"+1 800 555 0199",
                                              u"one, eight hundred, five five five, oh one nine nine"},
                                         Case{u"555.123.4567", u"five five five, one two three, four five six seven"}));

// The last stop of "p.m." may also end the sentence: it is kept at the end of the text and before
// The, and dropped before tomorrow in either case. A full hour is "nine o'clock", but just "nine"
// when am follows, and 14:00 is "fourteen hundred". 25:30 is no time of day, so its halves are
// read as two plain numbers.
INSTANTIATE_TEST_SUITE_P(
    Times, PreNormalizeTest,
    testing::Values(Case{u"9:05", u"nine oh five"}, Case{u"3:30 p.m. tomorrow", u"three thirty <PM> tomorrow"},
                    Case{u"at 3:30 p.m.", u"at three thirty <PM> ."}, Case{u"5pm", u"five <PM>"},
                    Case{u"5 p.m. The end", u"five <PM> . The end"}, Case{u"5 p.m. tomorrow", u"five <PM> tomorrow"},
                    Case{u"5 p.m. Tomorrow", u"five <PM> Tomorrow"}, Case{u"11 AM", u"eleven <AM>"},
                    Case{u"25:30", u"twenty five thirty"}, Case{u"9:00", u"nine o'clock"},
                    Case{u"9:00 am", u"nine <AM>"}, Case{u"14:00", u"fourteen hundred"}));

// Slashed dates put the month first unless the first number is above 12, so 12/25 and 25/12 name
// the same day and 1/2 is January second. 13/13 fits neither order and stays as written. "May"
// needs its capital to count as a month, because "may 5" can be ordinary words.
INSTANTIATE_TEST_SUITE_P(
    Dates, PreNormalizeTest,
    testing::Values(Case{u"12/25/2024", u"december twenty fifth twenty twenty four"},
                    Case{u"25/12/2024", u"december twenty fifth twenty twenty four"},
                    Case{u"13/05/2024", u"may thirteenth twenty twenty four"}, Case{u"13/13/2024", u"13/13/2024"},
                    Case{u"1/2/24", u"january second twenty four"},
                    Case{u"March 3, 2024", u"march third twenty twenty four"}, Case{u"Sept 9th", u"september ninth"},
                    Case{u"May 5", u"may fifth"}, Case{u"may 5", u"may five"}, Case{u"Dec. 1st", u"december first"},
                    Case{u"3 March 2024", u"the third of march twenty twenty four"},
                    Case{u"5 Jan", u"the fifth of jan"}, Case{u"21st March", u"the twenty first of march"}));

// The value picks the singular, so even 1.0 takes "kilometer". KM matches in any case, but MB only
// as written, which leaves "5 mb" with a bare number. In "10-20mm" the hyphen pass first makes "10
// 20 mm", and the unit then goes with the 20.
INSTANTIATE_TEST_SUITE_P(Measures, PreNormalizeTest,
                         testing::Values(Case{u"5 km", u"five kilometers"}, Case{u"1 km", u"one kilometer"},
                                         Case{u"2.5 km", u"two point five kilometers"},
                                         Case{u"1.0 km", u"one point zero kilometer"}, Case{u"5KM", u"five kilometers"},
                                         Case{u"1,500 km", u"one thousand five hundred kilometers"},
                                         Case{u"5 MB", u"five megabytes"}, Case{u"5 mb", u"five mb"},
                                         Case{u"5-inch", u"five inches"}, Case{u"10-20mm", u"ten twenty millimeters"},
                                         Case{u"3 m/s", u"three meters per second"}, Case{u"5 kmh", u"five kmh"}));

// The value gives the ordinal, not the suffix, so "1th" is "first". Capitals before a hyphen make
// a code, while abc-123 stays whole. In codes 12, 19 and 100 read as numbers; 737 and the zero-led
// 05 go digit by digit after a comma.
INSTANTIATE_TEST_SUITE_P(OrdinalsCodesDecimals, PreNormalizeTest,
                         testing::Values(Case{u"21st", u"twenty first"}, Case{u"1th", u"first"},
                                         Case{u"2ND", u"second"}, Case{u"A-12", u"<A> twelve"},
                                         Case{u"F-100", u"<F> one hundred"}, Case{u"B-737", u"<B>, seven three seven"},
                                         Case{u"COVID-19", u"<COVID> nineteen"}, Case{u"X-05", u"<X>, zero five"},
                                         Case{u"abc-123", u"abc-123"}, Case{u"3.14", u"three point one four"}));

// The same digits read differently by context. 2024 is a year alone or after since, but a cardinal
// before people. 1234567 goes digit by digit on its own, becomes a cardinal before apples, and
// goes back to digits when "account number" comes earlier, so the announcing word outweighs the
// counted one. After enter, 1999 still reads as a year while 2345 is read by digits. A number
// directly after a hyphen, dash or slash is left as it is.
INSTANTIATE_TEST_SUITE_P(
    Numbers, PreNormalizeTest,
    testing::Values(
        Case{u"in 1984", u"in nineteen eighty four"}, Case{u"2024 people", u"two thousand twenty four people"},
        Case{u"since 2024 people", u"since twenty twenty four people"}, Case{u"2024", u"twenty twenty four"},
        Case{u"1850 people", u"eighteen fifty people"}, Case{u"my PIN is 1234", u"my <PIN> is one two three four"},
        Case{u"call 5550100", u"call five five five oh one oh oh"},
        Case{u"1234567", u"one two three four five six seven"}, Case{u"1000000", u"one million"},
        Case{u"150", u"one hundred fifty"}, Case{u"order 12345", u"order one two three four five"},
        Case{u"ticket 12000", u"ticket one two zero zero zero"}, Case{u"order 1234", u"order twelve thirty four"},
        Case{u"1234567 apples", u"one million two hundred thirty four thousand five hundred sixty seven apples"},
        Case{u"account number is 1234567 apples", u"account number is one two three four five six seven apples"},
        Case{u"enter 1999", u"enter nineteen ninety nine"}, Case{u"enter 2345", u"enter two three four five"},
        Case{u"007", u"zero zero seven"}, Case{u"0.5", u"zero point five"}, Case{u"x -5", u"<X> -5"},
        Case{u"x—5", u"<X>—5"}, Case{u"x/5", u"<X>/5"}));

// The last capital of a run belongs to the lower-case letters after it, so XMLParser splits into
// XML and parser. iOS is spelled as one acronym, while macOS splits. "A" and "I" stay when used as
// words, yet "A." is spelled. UNESCO and ABCDEFGH stay whole although the lexicon has neither.
INSTANTIATE_TEST_SUITE_P(Capitals, PreNormalizeTest,
                         testing::Values(Case{u"FastPath", u"fast-path"}, Case{u"XMLParser", u"<XML>-parser"},
                                         Case{u"iOS", u"<IOS>"}, Case{u"macOS", u"mac-<OS>"},
                                         Case{u"iPhone", u"<I>-phone"}, Case{u"HelloWorld", u"hello-world"},
                                         Case{u"U-S-A", u"<USA>"}, Case{u"T-shirt", u"<T>-shirt"},
                                         Case{u"NASA", u"<NASA>"}, Case{u"US", u"<US>"}, Case{u"IT", u"<IT>"},
                                         Case{u"x", u"<X>"}, Case{u"A.", u"<A>."}, Case{u"A cat", u"A cat"},
                                         Case{u"I and a", u"I and a"}, Case{u"UNESCO", u"UNESCO"},
                                         Case{u"ABCDEFGH", u"ABCDEFGH"}, Case{u"Hello", u"Hello"}));

TEST(PreNormalizeTest, knownWordsAreNotSpelled)
{
    const auto knowsNasa = [](const QString &key) { return key == u"nasa" || key == u"it"; };
    EXPECT_EQ(_normalize(u"NASA"_s, knowsNasa), u"NASA"_s);
    EXPECT_EQ(_normalize(u"IT"_s, knowsNasa), u"<IT>"_s);
    // An empty KnownWord must be accepted and counts as knowing no word, so the acronym is
    // spelled.
    EXPECT_EQ(_normalize(u"NASA"_s, KnownWord()), u"<NASA>"_s);
}

TEST(PreNormalizeTest, emptyTablesLeaveTheirPassesInert)
{
    const G2pTables empty;
    // Without unit keys there is no pattern to build, and the builder says so with nullopt.
    // _preNormalize must accept that: in the last check the number is still read and km is left
    // alone.
    EXPECT_FALSE(_buildUnitPattern(empty).has_value());
    const QList<QString> inputs = {u"btw lol omg"_s, u"tea etc. now"_s, u"No. 5"_s, u"Mr. Smith"_s, u"5-inch"_s};
    for (const QString &input : inputs) {
        EXPECT_EQ(_chatPass(input, empty), input);
        EXPECT_EQ(_abbreviationPass(input, empty), input);
        EXPECT_EQ(_hyphenUnitPass(input, empty), input);
    }
    // St. and Dr. need no table.
    EXPECT_EQ(_readable(_abbreviationPass(u"Dr. Smith"_s, empty)), u"doctor Smith"_s);
    EXPECT_EQ(_readable(_preNormalize(u"5 km"_s, empty, std::nullopt, _known)), u"five km"_s);
}

TEST(PreNormalizeTest, passesKeepTheirOwnResults)
{
    // Run alone, a pass shows what it leaves to the others: the percent pass keeps the digits of
    // 50, and the Roman pass leaves XVII in capitals.
    EXPECT_EQ(_romanPass(u"Henry XVII"_s), u"Henry XVII"_s);
    EXPECT_EQ(_percentPass(u"50%"_s), u"50 percent"_s);
    EXPECT_EQ(_hyphenUnitPass(u"5-inch"_s, _tables()), u"5 inch"_s);
    EXPECT_EQ(_hyphenUnitPass(u"10-20mm"_s, _tables()), u"10 20 mm"_s);
    // apple is no unit key, so its hyphen has to stay.
    EXPECT_EQ(_hyphenUnitPass(u"5-apple"_s, _tables()), u"5-apple"_s);
    EXPECT_EQ(_stripNumberCommas(u"1,234,567 and 12,34"_s), u"1234567 and 12,34"_s);
    EXPECT_EQ(_codePass(u"abc-123"_s), u"abc-123"_s);
}

TEST(PreNormalizeTest, unitPatternTriesLongerKeysFirst)
{
    // An alternation takes the first branch that fits, so with m ahead of mm the match in "5mm"
    // could end after one m.
    G2pTables tables;
    tables.units.insert(u"m"_s, {u"meter"_s, u"meters"_s});
    tables.units.insert(u"mm"_s, {u"millimeter"_s, u"millimeters"_s});
    tables.unitsCased.insert(u"MB"_s, {u"megabyte"_s, u"megabytes"_s});
    const std::optional<EcmaRegex> pattern = _buildUnitPattern(tables);
    ASSERT_TRUE(pattern.has_value());
    ASSERT_TRUE(pattern->isValid()) << pattern->errorMessage().toStdString();
    // "3 mb" keeps its digit too, because only the measure pass runs here and MB is stored as a
    // cased key.
    EXPECT_EQ(_readable(_measurePass(u"5mm 2 m 1 MB 3 mb"_s, tables, *pattern)),
              u"five millimeters two meters one megabyte 3 mb"_s);
}

TEST(NormalizerHelpersTest, identifierNamesTheAnnouncedKind)
{
    // An announcing word may stand several words back, as in "account number ending with", but a
    // full stop or an opening bracket after it cuts it off. "the year" announces nothing and gives
    // an empty kind.
    const QList<std::pair<QString, QString>> cases = {
        {u"call "_s, u"phone"_s},
        {u"my fax is "_s, u"phone"_s},
        {u"my pin is "_s, u"pin"_s},
        {u"the zip code "_s, u"pin"_s},
        {u"account number ending with "_s, u"strong"_s},
        {u"the ticket was "_s, u"weak"_s},
        {u"please enter "_s, u"enter"_s},
        {u"the year "_s, QString()},
        {u"call me. It is "_s, QString()},
        {u"call ("_s, QString()},
        {QString(), QString()},
    };
    // Digits are appended so that the position passed in, the length of the text before, is that
    // of the first digit.
    for (const auto &[before, expected] : cases)
        EXPECT_EQ(_identifier(before + u"123"_s, before.size()), expected) << before.toStdString();
}

TEST(NormalizerHelpersTest, beforeWordsStayInTheSentenceAndWindow)
{
    // Offset 20 is the 5. The search back stops at the full stop after left, and the words come
    // out in lower case and in text order.
    EXPECT_EQ(_beforeWords(u"He left. Call me at 5"_s, 20), (QStringList{u"call"_s, u"me"_s, u"at"_s}));
    // Of six words only the nearest four are returned; the fourth argument in the next check
    // lowers that to one.
    EXPECT_EQ(_beforeWords(u"one two three four five six"_s, 27),
              (QStringList{u"three"_s, u"four"_s, u"five"_s, u"six"_s}));
    EXPECT_EQ(_beforeWords(u"one two"_s, 7, 1), QStringList{u"two"_s});
    // The hundred spaces put phone beyond the distance searched, although no sentence end lies
    // between.
    const QString far = u"phone"_s + QString(100, u' ') + u"5"_s;
    EXPECT_TRUE(_beforeWords(far, far.size() - 1).isEmpty());
}

TEST(NormalizerHelpersTest, countedLooksAtTheNextWord)
{
    // "apples" and "dogs" count because the lexicon knows apple and dog; "cats" does not, as cat
    // is missing. "people" and "feet" need no entry. "apple" is known but is no plural, and
    // endings as in "boss" or "bus" must not pass for one.
    const QList<std::pair<QString, bool>> cases = {
        {u" people"_s, true}, {u" feet"_s, true},   {u" apples"_s, true}, {u" dogs"_s, true},
        {u" cats"_s, false},  {u" boss"_s, false},  {u" is"_s, false},    {u" ships"_s, false},
        {u" bus"_s, false},   {u" apple"_s, false}, {u" !"_s, false},     {QString(), false},
    };
    for (const auto &[after, expected] : cases)
        EXPECT_EQ(_counted(u"5"_s + after, 1, _known), expected) << after.toStdString();
    // With no lexicon a regular plural cannot be confirmed, so the answer is no.
    EXPECT_FALSE(_counted(u"5 apples"_s, 1, KnownWord()));
}

// The comma pass must end where replacing "(\d),(\d{3})" again and again
// ends, including chains where each round frees only one more comma.
TEST(PreNormalizeTest, numberCommasGoAsRepeatedReplacementRemovesThem)
{
    const auto repeated = [](QString text) {
        static const QRegularExpression group(u"(\\d),(\\d{3})"_s);
        // One replace call sweeps the text once without overlapping matches, so it may have to run
        // again: "9,9,9,999" becomes "9,9,9999", then "9,99999", then "999999".
        while (true) {
            // The replacement works on a copy, since text is still needed to see whether the round
            // changed anything. Each change removes a comma, so the loop ends.
            const QString next = QString(text).replace(group, u"\\1\\2"_s);
            if (next == text)
                return text;
            text = next;
        }
    };
    // These are the edges: a comma without a digit right before it stays, and three digits after
    // one are enough even if a fourth follows, so "1,2345,6" becomes "12345,6".
    QStringList cases = {u"1,234,567 and 12,34"_s,
                         u"9,9,9,999"_s,
                         u"1,234,56"_s,
                         u"1,,234"_s,
                         u",123"_s,
                         u"a,123"_s,
                         u"1,2345,6"_s,
                         QString()};
    // A fixed seed and unsigned arithmetic that wraps give the same 300 texts on every run, so a
    // failure can be repeated.
    quint32 state = 7;
    for (int i = 0; i < 300; ++i) {
        QString text;
        for (int k = 0; k < 12; ++k) {
            state = state * 1103515245u + 12345u;
            // The higher bits are used because the low bits of such a generator repeat quickly.
            // Two of the six characters are commas, which makes chains of them likely.
            text += u"1,,a 9"_s.at((state >> 16) % 6);
        }
        cases.append(text);
    }
    for (const QString &text : std::as_const(cases))
        EXPECT_EQ(_stripNumberCommas(text), repeated(text)) << text.toStdString();
}

// Numbers in a row share the lookahead for the word after them.
TEST(PreNormalizeTest, numbersInARowEachSeeTheWordAfterThem)
{
    // The expected text joins the results of each number handled alone. 2024 must therefore look
    // past 2025 to people and read as a cardinal, not as a year.
    EXPECT_EQ(_readable(_numberPass(u"2024 2025 people"_s, _known)),
              _readable(_numberPass(u"2024 people"_s, _known)).replace(u" people"_s, QString()) + u" "_s +
                  _readable(_numberPass(u"2025 people"_s, _known)));
}

TEST(NormalizerHelpersTest, closesSentenceOnlyBeforeAnOpener)
{
    const QList<std::pair<QString, bool>> cases = {
        {QString(), true},     {u"   "_s, true},      {u" The end"_s, true},   {u" However, no"_s, true},
        {u" It"_s, true},      {u" I'm"_s, false},    {u" Tomorrow"_s, false}, {u" the end"_s, false},
        {u" 5 more"_s, false}, {u" Éclair"_s, false},
    };
    for (const auto &[after, expected] : cases)
        EXPECT_EQ(_closesSentence(u"x"_s + after, 1), expected) << after.toStdString();
}

// Whatever comes in, normalisation returns without failing.
TEST(PreNormalizeTest, survivesBadInput)
{
    const QString hundredsOfDigits = QString(300, u'9');
    // The runs of 300 digits carry values far past 64 bits into the ordinal, decimal, unit and
    // money forms. Two inputs hold code units that are odd in themselves: surrogates without a
    // partner, and the spelling markers that the passes normally insert.
    const QList<QString> inputs = {
        QString(),
        u"...!!!???"_s,
        u"$99999999999999999999999.99"_s,
        u"123456789012345678901234567890 people"_s,
        hundredsOfDigits,
        hundredsOfDigits + u"th"_s,
        hundredsOfDigits + u"."_s + hundredsOfDigits,
        hundredsOfDigits + u" km"_s,
        u"$"_s + hundredsOfDigits,
        u"99:99 99/99/9999 99999999999999999999 March 99, 9999"_s,
        u"Hello 世界 123 Привет مرحبا 🙂 Ünïcödé"_s,
        QString(1, QChar(0xD800)) + u"abc 5 "_s + QChar(0xDC00),
        QString(1, QChar(kSpellOpen)) + u"5"_s + QChar(kSpellClose),
    };
    for (const QString &input : inputs) {
        const QString out = _preNormalize(input, _tables(), _unitPattern(), _known);
        if (input.isEmpty()) {
            EXPECT_TRUE(out.isEmpty());
        }
    }
    EXPECT_EQ(_normalize(u"...!!!???"_s), u"...!!!???"_s);
    // Twenty nines do not fit 64 bits, so the amount is read digit by digit and still gets its
    // currency.
    EXPECT_EQ(_normalize(u"$99999999999999999999"_s),
              u"nine nine nine nine nine nine nine nine nine nine nine nine nine nine nine nine nine nine nine "
              u"nine dollars"_s);
    const QString digitsOut = _normalize(hundredsOfDigits);
    EXPECT_EQ(digitsOut.count(u"nine"_s), 300);
    // A lone surrogate keeps the text's length and the rest is still read.
    const QString lone = QString(1, QChar(0xD800)) + u" 5"_s;
    const QString loneOut = _preNormalize(lone, _tables(), _unitPattern(), _known);
    // The unpaired unit comes out as U+FFFD, which is also one UTF-16 unit.
    EXPECT_EQ(_readable(loneOut), QString(1, QChar::ReplacementCharacter) + u" five"_s);
}

// A long generated chunk goes through every pass in one piece.
TEST(PreNormalizeTest, handlesLongMixedText)
{
    QString text;
    for (int i = 0; i < 100; ++i)
        text += u"On 3/4/2024 at 9:05 p.m. Dr. Who paid $1,234.56 for 12 km of B-737 NASA cable 1234567 "_s;
    const QString out = _normalize(text);
    // The counts show that each of the 100 copies is read alike. 3/4 takes the month first, and
    // 1234567 goes digit by digit because no counted plural follows it.
    EXPECT_EQ(out.count(u"march fourth twenty twenty four"_s), 100);
    EXPECT_EQ(out.count(u"one two three four five six seven"_s), 100);
}

} // namespace
