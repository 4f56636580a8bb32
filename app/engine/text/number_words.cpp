/*
 * Builds English number readings on one recursive core, _cardinalOf, which the cardinal, ordinal,
 * year and date builders share. Functions that take digit text first ask _digitValue; when it
 * gives no value they fall back to _digitWords, so digit text of any length gets a reading. Words
 * are joined by single spaces, and the code here relies on that: _ordinalize finds the last word
 * by its space and _numberWords splits on it. The word tables are function-local statics, filled
 * on first use and only read afterwards.
 */
#include "app/engine/text/number_words.h"

#include <QHash>
#include <array>
#include <limits>

namespace SpeechText {

namespace {

const std::array<QString, 20> &_smallWords()
{
    static const std::array<QString, 20> words = {
        QStringLiteral("zero"),    QStringLiteral("one"),       QStringLiteral("two"),      QStringLiteral("three"),
        QStringLiteral("four"),    QStringLiteral("five"),      QStringLiteral("six"),      QStringLiteral("seven"),
        QStringLiteral("eight"),   QStringLiteral("nine"),      QStringLiteral("ten"),      QStringLiteral("eleven"),
        QStringLiteral("twelve"),  QStringLiteral("thirteen"),  QStringLiteral("fourteen"), QStringLiteral("fifteen"),
        QStringLiteral("sixteen"), QStringLiteral("seventeen"), QStringLiteral("eighteen"), QStringLiteral("nineteen"),
    };
    return words;
}

// Indexed by the tens digit; 0 and 1 are never used.
const std::array<QString, 10> &_tensWords()
{
    static const std::array<QString, 10> words = {
        QString(),
        QString(),
        QStringLiteral("twenty"),
        QStringLiteral("thirty"),
        QStringLiteral("forty"),
        QStringLiteral("fifty"),
        QStringLiteral("sixty"),
        QStringLiteral("seventy"),
        QStringLiteral("eighty"),
        QStringLiteral("ninety"),
    };
    return words;
}

struct Scale {
    quint64 value;
    const char16_t *word;
};

// Descending order is required: _cardinalOf hands the remainder of each scale on to the next
// smaller one.
constexpr std::array<Scale, 4> kScales = {{
    {1'000'000'000'000ULL, u"trillion"},
    {1'000'000'000ULL, u"billion"},
    {1'000'000ULL, u"million"},
    {1'000ULL, u"thousand"},
}};

// A regular word gets a reference to a static empty string, so the caller can hold the reference
// and test it with isEmpty().
const QString &_irregularOrdinal(const QString &word)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("one"), QStringLiteral("first")},      {QStringLiteral("two"), QStringLiteral("second")},
        {QStringLiteral("three"), QStringLiteral("third")},    {QStringLiteral("five"), QStringLiteral("fifth")},
        {QStringLiteral("eight"), QStringLiteral("eighth")},   {QStringLiteral("nine"), QStringLiteral("ninth")},
        {QStringLiteral("twelve"), QStringLiteral("twelfth")},
    };
    static const QString none;
    const auto it = table.constFind(word);
    return it == table.cend() ? none : it.value();
}

const QStringList &_monthNames()
{
    static const QStringList names = {
        QStringLiteral("January"),   QStringLiteral("February"), QStringLiteral("March"),    QStringLiteral("April"),
        QStringLiteral("May"),       QStringLiteral("June"),     QStringLiteral("July"),     QStringLiteral("August"),
        QStringLiteral("September"), QStringLiteral("October"),  QStringLiteral("November"), QStringLiteral("December"),
    };
    return names;
}

// Works on the magnitude so that the most negative qint64 needs no negation.
QString _cardinalOf(quint64 n)
{
    if (n < 20)
        return _smallWords()[n];
    if (n < 100) {
        QString words = _tensWords()[n / 10];
        if (n % 10 != 0)
            words += QLatin1Char(' ') + _smallWords()[n % 10];
        return words;
    }
    // 305 gives "three hundred" and recurses on 5; for 300 the recursion is skipped, since it
    // would add "zero".
    if (n < 1000) {
        QString words = _smallWords()[n / 100] + QStringLiteral(" hundred");
        if (n % 100 != 0)
            words += QLatin1Char(' ') + _cardinalOf(n % 100);
        return words;
    }
    // Each quotient is read by recursion, so one above 999 at the largest scale still works.
    // 2003004 gives "two million", leaves 3004 for "three thousand" and ends with "four".
    QStringList parts;
    for (const Scale &scale : kScales) {
        const quint64 quotient = n / scale.value;
        if (quotient > 0) {
            parts.append(_cardinalOf(quotient) + QLatin1Char(' ') + QString::fromUtf16(scale.word));
            n %= scale.value;
        }
    }
    if (n > 0)
        parts.append(_cardinalOf(n));
    return parts.join(QLatin1Char(' '));
}

// words with its last word made ordinal.
QString _ordinalize(const QString &words)
{
    // For a single word lastIndexOf gives -1, so head becomes empty and last is the whole text.
    const qsizetype lastSpace = words.lastIndexOf(QLatin1Char(' '));
    const QString head = words.first(lastSpace + 1);
    const QString last = words.sliced(lastSpace + 1);
    const QString &irregular = _irregularOrdinal(last);
    if (!irregular.isEmpty())
        return head + irregular;
    if (last.endsWith(QLatin1Char('y')))
        return head + last.chopped(1) + QStringLiteral("ieth");
    return head + last + QStringLiteral("th");
}

} // namespace

QString _cardinal(qint64 n)
{
    if (n < 0) {
        // -(n + 1) + 1 stays in range even for the most negative value.
        const quint64 magnitude = quint64(-(n + 1)) + 1;
        return QStringLiteral("minus ") + _cardinalOf(magnitude);
    }
    return _cardinalOf(quint64(n));
}

QString _ordinalWords(qint64 n)
{
    return _ordinalize(_cardinal(n));
}

// 2024 splits into century 20 and rest 24 and reads "twenty twenty four"; 2000 has no rest and a
// century divisible by ten, so it falls through to the cardinal "two thousand".
QString _year(qint64 n)
{
    if (n < 1000 || n > 2999)
        return _cardinal(n);
    const qint64 century = n / 100;
    const qint64 rest = n % 100;
    if (rest != 0) {
        if (century == 20 && rest < 10)
            return QStringLiteral("two thousand ") + _smallWords()[rest];
        if (rest >= 10)
            return _cardinal(century) + QLatin1Char(' ') + _cardinal(rest);
        return _cardinal(century) + QStringLiteral(" oh ") + _smallWords()[rest];
    }
    if (century % 10 != 0)
        return _cardinal(century) + QStringLiteral(" hundred");
    return _cardinal(n);
}

QString _dateWords(const QString &month, const QString &day, const QString &year)
{
    QString name = month;
    if (month.size() >= 3) {
        // The first three letters tell the twelve months apart, so "Sept" finds September.
        const QString prefix = month.first(3).toLower();
        for (const QString &candidate : _monthNames()) {
            if (candidate.toLower().startsWith(prefix)) {
                name = candidate;
                break;
            }
        }
    }
    QString words = name.toLower() + QLatin1Char(' ') + _ordinalOfDigits(day);
    if (!year.isEmpty()) {
        const std::optional<qint64> value = _digitValue(year);
        // A two-digit year such as "24" lies below 1000, so _year reads it as the cardinal "twenty
        // four".
        words += QLatin1Char(' ') + (value ? _year(*value) : _digitWords(year));
    }
    return words;
}

QStringList _numberWords(const QString &digits)
{
    if (digits.isEmpty())
        return {};
    const std::optional<qint64> value = _digitValue(digits);
    // "007" keeps its zeros as "zero zero seven", while a lone "0" goes on to the cardinal. Text
    // without ASCII digits gives an empty string here, which SkipEmptyParts turns into an empty
    // list.
    if ((digits.size() > 1 && digits.startsWith(QLatin1Char('0'))) || !value)
        return _digitWords(digits).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (digits.size() == 4 && *value >= 1000 && *value <= 2999)
        return _year(*value).split(QLatin1Char(' '));
    return _cardinal(*value).split(QLatin1Char(' '));
}

QString _digitWords(QStringView digits, const QString &zero)
{
    QStringList words;
    words.reserve(digits.size());
    for (const QChar c : digits) {
        if (c == u'0')
            words.append(zero);
        else if (c > u'0' && c <= u'9')
            words.append(_smallWords()[c.unicode() - u'0']);
    }
    return words.join(QLatin1Char(' '));
}

std::optional<qint64> _digitValue(QStringView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Tested before multiplying, because signed overflow is undefined: value * 10 + digit fits
        // exactly when value is at most (kMax - digit) / 10.
        if (value > (kMax - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

QString _cardinalOfDigits(QStringView digits)
{
    const std::optional<qint64> value = _digitValue(digits);
    return value ? _cardinal(*value) : _digitWords(digits);
}

QString _ordinalOfDigits(QStringView digits)
{
    const std::optional<qint64> value = _digitValue(digits);
    if (value)
        return _ordinalWords(*value);
    const QString words = _digitWords(digits);
    // Text without ASCII digits gives no words, and _ordinalize would turn that into a bare "th".
    return words.isEmpty() ? words : _ordinalize(words);
}

} // namespace SpeechText
