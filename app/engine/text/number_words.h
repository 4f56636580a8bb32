#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// English words for numbers, years, ordinals, dates and digit strings, as the
// read-aloud front end speaks them: lower case, single spaces, no hyphens and
// no "and" («one hundred five», «twenty first», «nineteen oh five»).
//
// The leading underscore marks these as internals of the read-aloud front end
// (text normalisation and tokenizer); nothing else should call them.
//
// Digit strings are ASCII digits. A digit string whose value does not fit a
// signed 64-bit integer is never converted: the builders that take digit text
// read it digit by digit instead, so a run of hundreds of digits costs one
// word per digit and nothing overflows.
namespace SpeechText {

// n as cardinal words; negative numbers begin with "minus".
QString _cardinal(qint64 n);

// n as ordinal words: the cardinal with its last word made ordinal
// («twenty first», «thirtieth», «one hundredth»).
QString _ordinalWords(qint64 n);

// n read as a year: 1000-2999 in pairs («nineteen eighty four», «nineteen oh
// five», «two thousand five», «nineteen hundred»), anything else as a cardinal.
QString _year(qint64 n);

// month (a month name or an abbreviation of at least three letters, any case)
// and day digits as «march third»; non-empty year digits add the year
// reading. A month text that names no month is used as written, lower-cased.
QString _dateWords(const QString &month, const QString &day, const QString &year = {});

// Digit string to words, one list element per word: a leading "0" reads digit
// by digit, four digits from 1000 to 2999 read as a year, anything else as a
// cardinal. Empty input gives an empty list.
QStringList _numberWords(const QString &digits);

// Every digit of digits as its word, joined by single spaces; zero is the word
// for "0". Characters that are not ASCII digits are skipped.
QString _digitWords(QStringView digits, const QString &zero = QStringLiteral("zero"));

// The value of a digit string, or nothing when it is empty, holds anything but
// ASCII digits or does not fit a signed 64-bit integer.
std::optional<qint64> _digitValue(QStringView digits);

// The cardinal of a digit string's value; digit by digit when it has no value.
QString _cardinalOfDigits(QStringView digits);

// The ordinal of a digit string's value; when it has no value, the digits one
// by one with the last made ordinal («… four fifth»).
QString _ordinalOfDigits(QStringView digits);

} // namespace SpeechText
