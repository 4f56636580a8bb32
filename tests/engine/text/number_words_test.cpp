/*
 * Pins the English wording of integers, ordinals, years, dates and digit strings. The
 * parameterised suites give one number, or the texts of one date, to a function and compare the
 * whole phrase. The plain tests cover numbers that arrive as digit strings, where leading zeros
 * count and the value may not fit 64 bits. There the functions are also checked against each
 * other, since a run that is too long must read the same as _digitWords gives it.
 */
#include "app/engine/text/number_words.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <limits>

using namespace SpeechText;
using namespace Qt::StringLiterals;

namespace {

// The phrase is a pointer to a string literal, which lives as long as the program, so cases can be
// copied freely.
struct IntCase {
    qint64 n;
    const char16_t *expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the number for a case
// instead of the bytes of the struct.
void PrintTo(const IntCase &c, std::ostream *os)
{
    *os << c.n;
}

class CardinalTest : public testing::TestWithParam<IntCase> {};

TEST_P(CardinalTest, readsNumber)
{
    EXPECT_EQ(_cardinal(GetParam().n), QString::fromUtf16(GetParam().expected));
}

// Empty groups leave no words: 3'000'000'017 goes from three billion straight to seventeen.
// Trillion is the largest scale used, so its own count may run into thousands and millions, as in
// "one thousand trillion". The lowest qint64 has no positive counterpart in that type, so its
// magnitude, ending in 808, cannot come from a plain negation.
INSTANTIATE_TEST_SUITE_P(
    Values, CardinalTest,
    testing::Values(IntCase{0, u"zero"}, IntCase{7, u"seven"}, IntCase{13, u"thirteen"}, IntCase{19, u"nineteen"},
                    IntCase{20, u"twenty"}, IntCase{40, u"forty"}, IntCase{42, u"forty two"},
                    IntCase{99, u"ninety nine"}, IntCase{100, u"one hundred"}, IntCase{105, u"one hundred five"},
                    IntCase{999, u"nine hundred ninety nine"}, IntCase{1000, u"one thousand"},
                    IntCase{2024, u"two thousand twenty four"}, IntCase{1'000'000, u"one million"},
                    IntCase{1'200'005, u"one million two hundred thousand five"},
                    IntCase{3'000'000'017, u"three billion seventeen"},
                    IntCase{1'000'000'000'000'000, u"one thousand trillion"}, IntCase{-5, u"minus five"},
                    IntCase{std::numeric_limits<qint64>::max(),
                            u"nine million two hundred twenty three thousand three hundred seventy two trillion "
                            u"thirty six billion eight hundred fifty four million seven hundred seventy five "
                            u"thousand eight hundred seven"},
                    IntCase{std::numeric_limits<qint64>::min(),
                            u"minus nine million two hundred twenty three thousand three hundred seventy two "
                            u"trillion thirty six billion eight hundred fifty four million seven hundred seventy "
                            u"five thousand eight hundred eight"}));

class OrdinalTest : public testing::TestWithParam<IntCase> {};

TEST_P(OrdinalTest, makesLastWordOrdinal)
{
    EXPECT_EQ(_ordinalWords(GetParam().n), QString::fromUtf16(GetParam().expected));
}

// The cases mix regular endings (fourth, eleventh) with irregular ones (first, fifth, eighth,
// ninth, twelfth) and tens whose y turns into ieth. In a compound the earlier words stay cardinal,
// so 1002 gives "one thousand second".
INSTANTIATE_TEST_SUITE_P(Values, OrdinalTest,
                         testing::Values(IntCase{0, u"zeroth"}, IntCase{1, u"first"}, IntCase{2, u"second"},
                                         IntCase{3, u"third"}, IntCase{4, u"fourth"}, IntCase{5, u"fifth"},
                                         IntCase{8, u"eighth"}, IntCase{9, u"ninth"}, IntCase{11, u"eleventh"},
                                         IntCase{12, u"twelfth"}, IntCase{20, u"twentieth"},
                                         IntCase{21, u"twenty first"}, IntCase{30, u"thirtieth"},
                                         IntCase{100, u"one hundredth"}, IntCase{1002, u"one thousand second"},
                                         IntCase{1'000'000, u"one millionth"}));

class YearTest : public testing::TestWithParam<IntCase> {};

TEST_P(YearTest, readsYear)
{
    EXPECT_EQ(_year(GetParam().n), QString::fromUtf16(GetParam().expected));
}

// From 1001 to 2999 these years read as two pairs, with "oh" before a single digit and "hundred"
// for 00: 1905 is "nineteen oh five", 2100 "twenty one hundred". The years 2000 to 2009 are the
// exception and read as cardinals, as do 1000 and the values outside the range, such as 999, 3000
// and -1984.
INSTANTIATE_TEST_SUITE_P(Values, YearTest,
                         testing::Values(IntCase{1984, u"nineteen eighty four"}, IntCase{1905, u"nineteen oh five"},
                                         IntCase{2005, u"two thousand five"}, IntCase{2009, u"two thousand nine"},
                                         IntCase{2010, u"twenty ten"}, IntCase{2024, u"twenty twenty four"},
                                         IntCase{1066, u"ten sixty six"}, IntCase{1900, u"nineteen hundred"},
                                         IntCase{2100, u"twenty one hundred"}, IntCase{2000, u"two thousand"},
                                         IntCase{1000, u"one thousand"}, IntCase{1001, u"ten oh one"},
                                         IntCase{2999, u"twenty nine ninety nine"},
                                         IntCase{999, u"nine hundred ninety nine"}, IntCase{3000, u"three thousand"},
                                         IntCase{24, u"twenty four"},
                                         IntCase{-1984, u"minus one thousand nine hundred eighty four"}));

// The parts are text because a day may have a leading zero or more digits than an integer holds.
// An empty year ends the phrase after the day.
struct DateCase {
    const char16_t *month;
    const char16_t *day;
    const char16_t *year;
    const char16_t *expected;
};

void PrintTo(const DateCase &c, std::ostream *os)
{
    *os << QString::fromUtf16(c.month).toStdString() << ' ' << QString::fromUtf16(c.day).toStdString();
}

class DateWordsTest : public testing::TestWithParam<DateCase> {};

TEST_P(DateWordsTest, readsDate)
{
    const DateCase &c = GetParam();
    EXPECT_EQ(_dateWords(QString::fromUtf16(c.month), QString::fromUtf16(c.day), QString::fromUtf16(c.year)),
              QString::fromUtf16(c.expected));
}

// Month names match in any case and in short form, and "05" loses its zero to give "fifth". A
// two-digit year gets no century: "24" stays "twenty four". The twenty-digit day does not fit 64
// bits, so it is read digit by digit and only its last digit becomes an ordinal.
INSTANTIATE_TEST_SUITE_P(
    Values, DateWordsTest,
    testing::Values(DateCase{u"March", u"3", u"", u"march third"}, DateCase{u"Sept", u"9", u"", u"september ninth"},
                    DateCase{u"Sept", u"9", u"2024", u"september ninth twenty twenty four"},
                    DateCase{u"DEC", u"25", u"1999", u"december twenty fifth nineteen ninety nine"},
                    DateCase{u"may", u"05", u"24", u"may fifth twenty four"},
                    // A text that names no month is used as written, lower-cased.
                    DateCase{u"Smarch", u"1", u"", u"smarch first"}, DateCase{u"Ma", u"2", u"", u"ma second"},
                    DateCase{u"June", u"99999999999999999999", u"",
                             u"june nine nine nine nine nine nine nine nine nine nine nine nine nine nine nine nine "
                             u"nine nine nine ninth"}));

TEST(NumberWordsTest, splitsReadingIntoWords)
{
    // A leading zero forces a digit by digit reading, so "007" keeps both zeros, while "0" alone
    // is a plain number. Four digits are read as a year, hence "twenty twenty four" for "2024",
    // and no digits give an empty list.
    const QList<std::pair<QString, QStringList>> cases = {
        {u"0"_s, {u"zero"_s}},
        {u"007"_s, {u"zero"_s, u"zero"_s, u"seven"_s}},
        {u"00"_s, {u"zero"_s, u"zero"_s}},
        {u"42"_s, {u"forty"_s, u"two"_s}},
        {u"2024"_s, {u"twenty"_s, u"twenty"_s, u"four"_s}},
        {u"1066"_s, {u"ten"_s, u"sixty"_s, u"six"_s}},
        {u"3000"_s, {u"three"_s, u"thousand"_s}},
        {u"999"_s, {u"nine"_s, u"hundred"_s, u"ninety"_s, u"nine"_s}},
        {u"10000"_s, {u"ten"_s, u"thousand"_s}},
        {u""_s, {}},
    };
    for (const auto &[digits, expected] : cases)
        EXPECT_EQ(_numberWords(digits), expected) << digits.toStdString();
}

TEST(NumberWordsTest, digitWordsUseTheZeroWord)
{
    // The second argument replaces only the word for 0; the other digits keep theirs.
    EXPECT_EQ(_digitWords(u"2024"), u"two zero two four"_s);
    EXPECT_EQ(_digitWords(u"0204", u"oh"_s), u"oh two oh four"_s);
    EXPECT_EQ(_digitWords(u""), QString());
}

TEST(NumberWordsTest, digitValueRefusesWhatDoesNotFit)
{
    // The value decides, not the length: leading zeros may take the text past nineteen digits. One
    // above the maximum, a letter, a sign or an empty text gives nullopt.
    EXPECT_EQ(_digitValue(u"9223372036854775807"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(_digitValue(u"0009223372036854775807"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(_digitValue(u"9223372036854775808"), std::nullopt);
    EXPECT_EQ(_digitValue(u"12a"), std::nullopt);
    EXPECT_EQ(_digitValue(u"-1"), std::nullopt);
    EXPECT_EQ(_digitValue(u""), std::nullopt);
}

// Digit runs beyond 64 bits are read digit by digit rather than overflowing.
TEST(NumberWordsTest, hugeDigitStringsAreReadDigitByDigit)
{
    // This is about 1.23e19, above the qint64 maximum of about 9.22e18, so it must take the
    // fallback.
    const QString twenty = u"12345678901234567890"_s;
    EXPECT_EQ(_numberWords(twenty).join(u' '),
              u"one two three four five six seven eight nine zero one two three four five six seven eight nine zero"_s);
    EXPECT_EQ(_cardinalOfDigits(twenty), _digitWords(twenty));
    EXPECT_EQ(
        _ordinalOfDigits(u"100000000000000000001"),
        u"one zero zero zero zero zero zero zero zero zero zero zero zero zero zero zero zero zero zero zero first"_s);

    const QString hundreds = QString(400, u'7');
    const QStringList words = _numberWords(hundreds);
    EXPECT_EQ(words.size(), 400);
    // filter keeps the words that contain "seven", so a count of 400 shows that every digit gave
    // its word.
    EXPECT_TRUE(words.filter(u"seven"_s).size() == 400);
    EXPECT_TRUE(_ordinalOfDigits(hundreds).endsWith(u"seven seventh"_s));
}

} // namespace
