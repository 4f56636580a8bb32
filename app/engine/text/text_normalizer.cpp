/*
 * Rewrites written English into words that can be spoken: chat shorthand, Roman numerals,
 * abbreviations, money, telephone numbers, times, dates, measures, plain numbers and capitals.
 * _preNormalize chains the passes, each taking the string the last one returned, so their order is
 * part of the behaviour: specific number shapes are consumed first and _numberPass reads digits
 * that are left. Text to be read letter by letter is wrapped in kSpellOpen and kSpellClose, and
 * the last capitals scan skips a word that follows the opening mark. The tables, the unit pattern
 * and the known-word test come from the caller, and the passes keep no state between calls.
 */
#include "app/engine/text/text_normalizer.h"

#include "app/common/trim_text.h"
#include "app/engine/text/letter_words.h"
#include "app/engine/text/number_words.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <utility>

// Every pass reads the whole output of the pass before it and replaces the
// non-overlapping matches of its pattern from left to right. Replacements
// that must stand apart from their neighbours are padded with spaces; the
// tokenizer skips runs of white space, so the padding costs nothing.

namespace SpeechText {

namespace {

using Match = QRegularExpressionMatch;

const QString kSpace = QStringLiteral(" ");

QString _spelled(const QString &letters)
{
    return QChar(kSpellOpen) + letters + QChar(kSpellClose);
}

// An empty function counts as knowing no word, so callers can pass one on without testing it.
bool _isKnown(const KnownWord &known, const QString &key)
{
    return known && known(key);
}

bool _hasLowerCase(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLower(); });
}

// PCRE2 refuses subjects that are not valid UTF-16; a lone surrogate becomes
// U+FFFD, which keeps every offset and is neither a letter, a digit nor white
// space, just like the surrogate it replaces.
QString _replaceLoneSurrogates(const QString &text)
{
    // The copy shares its data with text until the first write, so text without lone surrogates is
    // not duplicated; reading through at() keeps it that way.
    QString result = text;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar c = result.at(i);
        // A high surrogate followed by a low one is a valid pair and is stepped over as a whole;
        // otherwise its second half would be taken for a lone one on the next turn.
        if (c.isHighSurrogate() && i + 1 < result.size() && result.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            result[i] = QChar::ReplacementCharacter;
    }
    return result;
}

// --- Step 4: Roman numerals after a name -----------------------------------

const EcmaRegex &_romanRe()
{
    // The closing word boundary lets the alternatives stand in any order: for "XIV" the branch
    // "XI" matches first, fails at the boundary and gives way to the longer one. The name needs a
    // capital and at least one more letter or period. Single-letter numerals are not listed, so
    // "Chapter V" keeps its text.
    static const EcmaRegex re(
        QStringLiteral(R"(\b([A-Z][A-Za-z.]+)[ ,]+(II|III|IV|VI|VII|VIII|IX|XI|XII|XIII|XIV|XV|XVI|XVIII|XX)\b)"));
    return re;
}

// The keys must cover each numeral in _romanRe. A numeral missing here gives 0, and _romanPass
// would then write "the zeroth".
int _romanValue(const QString &numeral)
{
    static const QHash<QString, int> values = {
        {QStringLiteral("II"), 2},    {QStringLiteral("III"), 3},    {QStringLiteral("IV"), 4},
        {QStringLiteral("VI"), 6},    {QStringLiteral("VII"), 7},    {QStringLiteral("VIII"), 8},
        {QStringLiteral("IX"), 9},    {QStringLiteral("XI"), 11},    {QStringLiteral("XII"), 12},
        {QStringLiteral("XIII"), 13}, {QStringLiteral("XIV"), 14},   {QStringLiteral("XV"), 15},
        {QStringLiteral("XVI"), 16},  {QStringLiteral("XVIII"), 18}, {QStringLiteral("XX"), 20},
    };
    return values.value(numeral);
}

// --- Step 5: abbreviations -------------------------------------------------

const EcmaRegex &_abbreviationRe()
{
    // Group 1 takes the character before the letters, so a replacement has to give it back. The
    // white space after the period is only looked at, which leaves it to serve as the lead-in of
    // an abbreviation that follows directly. "e.g." does not match, because a letter follows its
    // first period.
    static const EcmaRegex re(QStringLiteral(u"(^|[\\s(\"“”‘’])([A-Za-z]{1,4})\\.(?=\\s|$)"));
    return re;
}

const EcmaRegex &_nextWordRe()
{
    // Captures a whole run of letters but just one digit, so the capture alone tells a following
    // word from a following number.
    static const EcmaRegex re(QStringLiteral(R"(\s*([A-Za-z]+|\d))"));
    return re;
}

const EcmaRegex &_singleDigitRe()
{
    static const EcmaRegex re(QStringLiteral(R"(^\d$)"));
    return re;
}

const EcmaRegex &_wordBeforeNumberRe()
{
    static const EcmaRegex re(QStringLiteral(R"(([A-Za-z]+)\.?\s+$)"));
    return re;
}

const QSet<QString> &_numberingWords()
{
    static const QSet<QString> words = {
        QStringLiteral("ref"),   QStringLiteral("serial"), QStringLiteral("account"), QStringLiteral("invoice"),
        QStringLiteral("order"), QStringLiteral("item"),   QStringLiteral("model"),   QStringLiteral("part"),
        QStringLiteral("phone"), QStringLiteral("id"),
    };
    return words;
}

// Longest word of _numberingWords(); a longer run of letters is none of them.
constexpr qsizetype kLongestNumberingWord = 7;

// "no." without a digit after it is still a number sign when a word such as
// "order" stands before it. The lead-in white space belongs to the match, so
// the text before is taken up to the letters themselves. Only the tail that
// can hold such a word is searched: all white space before the letters (the
// trim set holds every ECMAScript space), an optional period and one letter
// more than the longest listed word; the answer is the same as for the whole
// text before, without rescanning it for every "no.".
bool _followsNumberingWord(const QString &text, const Match &match)
{
    const qsizetype end = match.capturedStart(2);
    qsizetype start = end;
    while (start > 0 && isTrimSpace(text.at(start - 1)))
        --start;
    if (start > 0 && text.at(start - 1) == u'.')
        --start;
    // The loop takes up to eight letters, one more than the longest listed word, so that a longer
    // word is not cut down to a listed one: "subaccount" leaves "baccount", which is not in the
    // set, where seven letters would leave "account".
    for (qsizetype letters = 0; start > 0 && letters <= kLongestNumberingWord; ++letters) {
        const char16_t c = text.at(start - 1).unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            break;
        --start;
    }
    const Match word = _wordBeforeNumberRe().match(text.sliced(start, end - start));
    return word.hasMatch() && _numberingWords().contains(word.captured(1).toLower());
}

// No value means the match stays as written. kind is filled before the decision and stays empty
// when the table has no entry; the caller reads it only after an expansion, to decide whether a
// closing period must be put back.
std::optional<QString> _abbreviationExpansion(const QString &text, const Match &match, const G2pTables &tables,
                                              QString *kind)
{
    const QString letters = match.captured(2);
    const QString key = letters.toLower();
    const bool capitalised = letters.at(0).isUpper();
    const Match next = _nextWordRe().match(text, match.capturedEnd());
    const bool nextCapitalised = next.hasMatch() && next.captured(1).at(0).isUpper();
    const bool nextDigit = next.hasMatch() && _singleDigitRe().contains(next.captured(1));

    // Capitalised "St." and "Dr." are settled here, before the table is asked: they expand only
    // when the next word has a capital, as in "Dr. Brown". Lower-case "st." and "dr." go on to the
    // table.
    if (capitalised && (key == u"st" || key == u"dr")) {
        *kind = QStringLiteral("title");
        if (!nextCapitalised)
            return std::nullopt;
        return key == u"st" ? QStringLiteral("saint") : QStringLiteral("doctor");
    }
    const auto entry = tables.abbreviations.constFind(key);
    if (entry == tables.abbreviations.cend())
        return std::nullopt;
    *kind = entry->kind;
    if (entry->kind == u"title")
        return capitalised ? std::optional(entry->expansion) : std::nullopt;
    // "no. 5" expands because of the digit, and "order no." because of the word before it; a plain
    // "no." at the end of an answer stays the word it is.
    if (entry->kind == u"number") {
        if (nextDigit || (key == u"no" && _followsNumberingWord(text, match)))
            return entry->expansion;
        return std::nullopt;
    }
    if (entry->kind == u"small")
        return std::nullopt;
    // The table's expansion is kept for "est." before a digit, as in "est. 1990"; anywhere else it
    // reads "estimated".
    if (key == u"est" && !nextDigit)
        return QStringLiteral("estimated");
    return entry->expansion;
}

// --- Steps 6 to 9: number groups, money, percent, telephone numbers --------

const EcmaRegex &_moneyRe()
{
    // The amount has to start and end with a digit, so the comma in "$5, please" stays outside the
    // match and is not lost with it.
    static const EcmaRegex re(QStringLiteral(u"([\\$€£¥₹])\\s?(\\d(?:[\\d,]*\\d)?)(?:\\.(\\d+))?"));
    return re;
}

// The singular forms serve an amount of exactly one. An empty subunit makes _moneyWords read a
// fraction as decimals instead of splitting it off.
struct Currency {
    QString unit;
    QString units;
    QString subunit; // empty for a currency without one
    QString subunits;
};

const QHash<QChar, Currency> &_currencies()
{
    static const QHash<QChar, Currency> table = {
        {u'$', {QStringLiteral("dollar"), QStringLiteral("dollars"), QStringLiteral("cent"), QStringLiteral("cents")}},
        {u'€', {QStringLiteral("euro"), QStringLiteral("euros"), QStringLiteral("cent"), QStringLiteral("cents")}},
        {u'£', {QStringLiteral("pound"), QStringLiteral("pounds"), QStringLiteral("penny"), QStringLiteral("pence")}},
        {u'¥', {QStringLiteral("yen"), QStringLiteral("yen"), QString(), QString()}},
        {u'₹', {QStringLiteral("rupee"), QStringLiteral("rupees"), QStringLiteral("paisa"), QStringLiteral("paise")}},
    };
    return table;
}

// "$3.50" reads "three dollars and fifty cents", "$0.99" reads "ninety nine cents" and "$1.01"
// reads "one dollar and one cent".
QString _moneyWords(const Match &match)
{
    const Currency currency = _currencies().value(match.captured(1).at(0));
    const bool hasSubunit = !currency.subunit.isEmpty();
    const QString whole = match.captured(2).remove(QLatin1Char(','));
    const QString fraction = match.captured(3);
    const QString wholeWords = _cardinalOfDigits(whole);

    // Three or more decimals cannot be counted in subunits, so "$1.234" reads "one point two three
    // four dollars"; the same form serves any fraction of a currency without a subunit, as in
    // "five point five yen".
    if (!fraction.isEmpty() && (fraction.size() >= 3 || !hasSubunit))
        return wholeWords + QStringLiteral(" point ") + _digitWords(fraction) + kSpace + currency.units;

    // The fraction is padded on the right, since "$3.5" means fifty cents and not five. No more
    // than two digits reach this point unless the currency has no subunit, and those cases have
    // returned above.
    const qint64 cents =
        fraction.isEmpty() ? 0 : _digitValue(fraction.leftJustified(2, QLatin1Char('0'), true)).value_or(0);
    const std::optional<qint64> wholeValue = _digitValue(whole);
    // An amount too large for a value is not zero: it is spoken digit by digit with the plural
    // unit.
    const bool wholeIsZero = wholeValue && *wholeValue == 0;
    QStringList parts;
    // A zero whole part is dropped only when there are cents to speak, so "$0" and "$0.00" still
    // read "zero dollars".
    if (!wholeIsZero || cents == 0)
        parts.append(wholeWords + kSpace + (wholeValue == 1 ? currency.unit : currency.units));
    if (cents != 0 && hasSubunit)
        parts.append(_cardinal(cents) + kSpace + (cents == 1 ? currency.subunit : currency.subunits));
    return parts.join(QStringLiteral(" and "));
}

const EcmaRegex &_percentRe()
{
    // One digit before the sign is enough for the match. The rest of the number stays in place as
    // digits, so "50%" becomes "50 percent" and a later pass reads the 50.
    static const EcmaRegex re(QStringLiteral(R"((\d)\s?%)"));
    return re;
}

// A separator is required between the three main groups, so ten digits in one run are not taken
// here. The lookarounds refuse a digit or hyphen on either side, which keeps the pattern from
// cutting a piece out of a longer code.
const EcmaRegex &_phoneRe()
{
    static const EcmaRegex re(
        QStringLiteral(R"((?<![\d-])(?:\+?(1)[-.\s])?\(?(\d{3})\)?[-.\s](\d{3})[-.\s](\d{4})(?![\d-]))"));
    return re;
}

// --- Steps 10 and 11: clock times ------------------------------------------

const EcmaRegex &_timeRe()
{
    static const EcmaRegex re(QStringLiteral(R"((?<![\d:])(\d{1,2}):([0-5]\d)(?:\s?([AaPp])\.?[Mm]\.?)?)"));
    return re;
}

// The closing lookahead keeps "5 amps" from being read as "5 am" with "ps" left over; the
// lookbehind keeps the match from starting inside a longer number or on the minutes of a time.
const EcmaRegex &_halfDayRe()
{
    static const EcmaRegex re(QStringLiteral(R"((?<![\d:])(\d{1,2})\s?([AaPp])\.?[Mm]\.?(?![A-Za-z]))"));
    return re;
}

const EcmaRegex &_spaceRunRe()
{
    static const EcmaRegex re(QStringLiteral(R"(\s+)"));
    return re;
}

const EcmaRegex &_onlySpaceToEndRe()
{
    static const EcmaRegex re(QStringLiteral(R"(\s*$)"));
    return re;
}

const EcmaRegex &_wordWithApostropheRe()
{
    static const EcmaRegex re(QStringLiteral(R"([A-Za-z']+)"));
    return re;
}

// Lower-case words that, when capitalised after "a.m." or "p.m.", show that a new sentence has
// begun. A capitalised word outside the set is taken as part of the same sentence, since it may be
// a name.
const QSet<QString> &_sentenceOpeners()
{
    static const QSet<QString> words = {
        QStringLiteral("the"),  QStringLiteral("he"),    QStringLiteral("she"),    QStringLiteral("it"),
        QStringLiteral("i"),    QStringLiteral("we"),    QStringLiteral("they"),   QStringLiteral("this"),
        QStringLiteral("that"), QStringLiteral("there"), QStringLiteral("but"),    QStringLiteral("and"),
        QStringLiteral("in"),   QStringLiteral("on"),    QStringLiteral("at"),     QStringLiteral("a"),
        QStringLiteral("an"),   QStringLiteral("if"),    QStringLiteral("when"),   QStringLiteral("what"),
        QStringLiteral("why"),  QStringLiteral("how"),   QStringLiteral("who"),    QStringLiteral("my"),
        QStringLiteral("our"),  QStringLiteral("you"),   QStringLiteral("then"),   QStringLiteral("so"),
        QStringLiteral("now"),  QStringLiteral("after"), QStringLiteral("before"), QStringLiteral("however"),
    };
    return words;
}

// The spelled "AM" or "PM" of a half-day letter.
QString _halfDay(const QString &letter)
{
    return _spelled(letter.toUpper() + QLatin1Char('M'));
}

// A time with minutes "00" reads the hour alone before AM or PM («nine PM»),
// else as a full hour: "o'clock" on the twelve-hour dial, "hundred" on the
// twenty-four-hour one («fourteen hundred»).
QString _timeWords(const QString &text, const Match &match)
{
    const qint64 hour = _digitValue(match.captured(1)).value_or(0);
    const qint64 minute = _digitValue(match.captured(2)).value_or(0);
    const QString halfDay = match.captured(3);
    // "9:30" reads "nine thirty" and "9:05" reads "nine oh five"; the branches below depend on
    // minutes under ten having been told apart from the rest.
    QString words = _cardinal(hour);
    if (minute >= 10)
        words += kSpace + _cardinal(minute);
    else if (minute >= 1)
        words += QStringLiteral(" oh ") + _cardinal(minute);
    else if (halfDay.isEmpty())
        words += hour >= 1 && hour <= 12 ? QStringLiteral(" o'clock") : QStringLiteral(" hundred");
    if (halfDay.isEmpty())
        return words;
    words += kSpace + _halfDay(halfDay);
    // The match has swallowed the period of "p.m."; when that period also ended the sentence, a
    // separate one is written so that the break is not lost.
    if (match.captured(0).endsWith(QLatin1Char('.')) && _closesSentence(text, match.capturedEnd()))
        words += QStringLiteral(" .");
    return words;
}

// --- Steps 12 to 14: dates -------------------------------------------------

const EcmaRegex &_slashDateRe()
{
    static const EcmaRegex re(QStringLiteral(R"((?<![\d/])(\d{1,2})/(\d{1,2})/(\d{4}|\d{2})(?![\d/]))"));
    return re;
}

// Both date patterns share this list. Longer forms stand before their abbreviations, "Sept" before
// "Sep", so the full spelling is tried first; "May" appears once because it has no shorter form.
const QString kMonthList =
    QStringLiteral("January|February|March|April|May|June|July|August|September|October|November|December|"
                   "Jan|Feb|Mar|Apr|Jun|Jul|Aug|Sept|Sep|Oct|Nov|Dec");

// The closing lookahead stops the day from being the first digits of a longer number. In "March
// 2024" neither "20" nor "2" passes it, so the text is no date here and 2024 is left for
// _numberPass, which recognises the month before it and reads a year.
const EcmaRegex &_dateMonthFirst()
{
    static const EcmaRegex re(QStringLiteral(R"(\b()") + kMonthList +
                              QStringLiteral(R"()\.?\s+(\d{1,2})(?:st|nd|rd|th)?(?:,?\s+(\d{4}))?(?![\d:]))"));
    return re;
}

const EcmaRegex &_dateDayFirst()
{
    static const EcmaRegex re(QStringLiteral(R"(\b(\d{1,2})(?:st|nd|rd|th)?\s+()") + kMonthList +
                              QStringLiteral(R"()\b(?:,?\s+(\d{4}))?)"));
    return re;
}

// month must lie between 1 and 12, which _slashDatePass checks before calling.
QString _monthName(int month)
{
    static const QStringList names = {
        QStringLiteral("January"),   QStringLiteral("February"), QStringLiteral("March"),    QStringLiteral("April"),
        QStringLiteral("May"),       QStringLiteral("June"),     QStringLiteral("July"),     QStringLiteral("August"),
        QStringLiteral("September"), QStringLiteral("October"),  QStringLiteral("November"), QStringLiteral("December"),
    };
    return names.at(month - 1);
}

// --- Steps 15 and 16: measures ---------------------------------------------

const EcmaRegex &_hyphenUnitRe()
{
    // The second group is empty for "5-km" and holds the upper end of a range for "5-10 km".
    static const EcmaRegex re(QStringLiteral(R"((\d)-(\d*) ?([A-Za-z]{1,5})\b)"));
    return re;
}

// Keys of units are compared in lower case, those of unitsCased exactly as written.
bool _isUnit(const G2pTables &tables, const QString &word)
{
    return tables.units.contains(word.toLower()) || tables.unitsCased.contains(word);
}

// key with every ECMAScript syntax character escaped.
QString _escapeForPattern(const QString &key)
{
    // Unit keys become alternatives of a pattern, so a character such as "/" or "." in a key has
    // to stand for itself.
    static const QString syntax = QStringLiteral(R"(\^$.*+?()[]{}|/-)");
    QString escaped;
    for (const QChar c : key) {
        if (syntax.contains(c))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

// --- Steps 17 to 19: ordinals, codes, decimals -----------------------------

const EcmaRegex &_ordinalRe()
{
    static const EcmaRegex re(QStringLiteral(R"(\b(\d+)(?:st|nd|rd|th)\b)"), EcmaRegex::Option::CaseInsensitive);
    return re;
}

// Letters and digits are limited to five each, and a word character or hyphen on either side rules
// the match out, so a part of a longer hyphenated chain is not taken for a code.
const EcmaRegex &_codeRe()
{
    static const EcmaRegex re(QStringLiteral(R"((?<![\w-])([A-Za-z]{1,5})-(\d{1,5})(?![\w-]))"));
    return re;
}

const EcmaRegex &_decimalRe()
{
    static const EcmaRegex re(QStringLiteral(R"(\b(\d+)\.(\d+)\b)"));
    return re;
}

// --- Step 20: plain numbers ------------------------------------------------

const EcmaRegex &_numberRe()
{
    // Digits attached to a word, slash, colon, comma, period, hyphen or dash on the left are
    // refused, as are those followed by a word character or slash. "mp3" and "3/4" therefore pass
    // through unread, and passes that want their digits read here have to leave spaces around
    // them.
    static const EcmaRegex re(QStringLiteral(u"(?<![\\w.,/:\\-—])(\\d+(?:\\.\\d+)?)(?![\\w/])"));
    return re;
}

// Sentence marks count only with white space after them, so the point in "3.5" is no break;
// brackets and double quotes break wherever they stand.
const EcmaRegex &_clauseBreakRe()
{
    static const EcmaRegex re(QStringLiteral(u"[.!?;…]\\s|[()\"]"));
    return re;
}

const EcmaRegex &_letterRunRe()
{
    static const EcmaRegex re(QStringLiteral(R"([A-Za-z]+)"));
    return re;
}

// The first run of ASCII letters at or after a position, the word after a
// number. The number pass asks at growing positions: the last answer holds
// for every position from the one asked up to the run found, so a text of
// numbers without words is scanned once, not once per number.
class NextLetterRun {
public:
    explicit NextLetterRun(const QString &text)
        : m_text(text)
    {
    }

    // Empty when no letter follows.
    QStringView at(qsizetype position)
    {
        position = std::clamp<qsizetype>(position, 0, m_text.size());
        // The cached run answers for positions from m_asked to m_start. With "12 34 miles", asking
        // after 12 scans to "miles", and asking after 34 reuses that result. A position before the
        // last one asked, or past the start of the run, needs a new scan.
        if (m_asked < 0 || position < m_asked || position > m_start) {
            m_start = position;
            while (m_start < m_text.size() && !_isAsciiLetter(m_text.at(m_start)))
                ++m_start;
            m_end = m_start;
            while (m_end < m_text.size() && _isAsciiLetter(m_text.at(m_end)))
                ++m_end;
        }
        m_asked = position;
        // The view points into m_text, not into this object. At the end of the text m_start and
        // m_end are both its size, which gives the empty view.
        return QStringView(m_text).sliced(m_start, m_end - m_start);
    }

private:
    static bool _isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

    // Held by reference, so the text must outlive this object and stay unchanged while it is in
    // use.
    const QString &m_text;
    qsizetype m_asked = -1;
    qsizetype m_start = 0;
    qsizetype m_end = 0;
};

// Declared ahead for _longNumberWords; the definition stands further down, next to _counted, which
// shares it.
bool _countedWord(QStringView next, const KnownWord &known);

// How far back _beforeWords looks for the words that announce a number.
constexpr qsizetype kBeforeWindow = 80;

QSet<QString> _wordSet(std::initializer_list<const char16_t *> words)
{
    QSet<QString> set;
    for (const char16_t *word : words)
        set.insert(QString::fromUtf16(word));
    return set;
}

// After one of these a number of three or more digits is read digit by digit with "oh" for 0,
// unless a counted noun follows it.
const QSet<QString> &_phoneWords()
{
    static const QSet<QString> words = _wordSet({u"call", u"dial", u"ring", u"phone", u"telephone", u"tel", u"mobile",
                                                 u"cell", u"fax", u"hotline", u"text", u"sms", u"whatsapp"});
    return words;
}

// After one of these three digits are enough for a digit-by-digit reading, and a counted noun
// behind the number does not change that.
const QSet<QString> &_pinWords()
{
    static const QSet<QString> words = _wordSet(
        {u"code", u"pin", u"extension", u"ext", u"passcode", u"password", u"zip", u"postcode", u"cvv", u"cvc", u"otp"});
    return words;
}

// These need four digits before the number is read digit by digit; like the code words, they
// outweigh a counted noun that follows.
const QSet<QString> &_strongWords()
{
    static const QSet<QString> words = _wordSet(
        {u"number", u"id", u"reference", u"ref", u"serial", u"account", u"tracking", u"booking", u"confirmation"});
    return words;
}

// These can also stand before a plain quantity, so five digits are needed and a counted noun after
// the number wins: "order 12000 tickets" keeps its cardinal.
const QSet<QString> &_weakWords()
{
    static const QSet<QString> words =
        _wordSet({u"order", u"ticket", u"invoice", u"case", u"claim", u"policy", u"receipt", u"transaction", u"parcel",
                  u"shipment", u"container", u"payment"});
    return words;
}

// _identifier steps back over these to reach the noun the number belongs to, as in "account ending
// in 1234".
const QSet<QString> &_linkingWords()
{
    static const QSet<QString> words = _wordSet({u"is", u"was", u"are", u"were", u"ends", u"ending", u"in", u"with",
                                                 u"starts", u"starting", u"begins", u"beginning"});
    return words;
}

const QSet<QString> &_countedAlways()
{
    static const QSet<QString> words = _wordSet({u"people", u"men", u"women", u"children", u"feet", u"miles"});
    return words;
}

// Verb forms that would pass for plurals because dropping the "s" can leave a known word: "order
// 12345 ships today" counts no ships.
const QSet<QString> &_countedNever()
{
    static const QSet<QString> words =
        _wordSet({u"is", u"was", u"has", u"does", u"goes", u"ships", u"arrives", u"departs", u"leaves", u"shows",
                  u"needs", u"blocks", u"remains", u"includes", u"contains"});
    return words;
}

const QSet<QString> &_yearContextWords()
{
    static const QSet<QString> words =
        _wordSet({u"in", u"since", u"by", u"from", u"until", u"till", u"before", u"after", u"during", u"around",
                  u"circa", u"of", u"year", u"early", u"late", u"mid", u"summer", u"winter"});
    return words;
}

// Compared with the first three letters of a word, so that "sept" and "september" are both found
// through "sep".
const QSet<QString> &_monthPrefixes()
{
    static const QSet<QString> words =
        _wordSet({u"jan", u"feb", u"mar", u"apr", u"may", u"jun", u"jul", u"aug", u"sep", u"oct", u"nov", u"dec"});
    return words;
}

// Looks at just the one word before the number, within the same clause: "in 2024" qualifies, while
// in "in about 2024" the word found is "about", which does not.
bool _inYearContext(const QString &text, qsizetype position)
{
    const QStringList words = _beforeWords(text, position, 1);
    if (words.isEmpty())
        return false;
    const QString &word = words.constLast();
    return _yearContextWords().contains(word) ||
           _monthPrefixes().contains(word.first(std::min<qsizetype>(3, word.size())));
}

// An integer number (no point) of three or more digits without a leading 0.
QString _longNumberWords(const QString &text, const Match &match, const QString &digits, NextLetterRun &nextWord,
                         const KnownWord &known)
{
    const std::optional<qint64> value = _digitValue(digits);
    const QString category = _identifier(text, match.capturedStart(1));
    // Seven digits is the bar for a number that nothing announces. The stronger the announcing
    // word, the fewer digits it takes to read the number as an identifier.
    int threshold = 7;
    if (category == u"phone" || category == u"pin")
        threshold = 3;
    else if (category == u"strong" || category == u"enter")
        threshold = 4;
    else if (category == u"weak")
        threshold = 5;
    const bool counted = _countedWord(nextWord.at(match.capturedEnd(1)), known);
    // "enter 1984" is more likely a year than a code, so the range 1900 to 2099 is exempt from the
    // digit reading that four digits after "enter" would otherwise get.
    const bool enterYear = category == u"enter" && digits.size() == 4 && value && *value >= 1900 && *value <= 2099;
    // Without an announcing word, a number ending in "000" stays a quantity: 1234567 is read digit
    // by digit, 5000000 as "five million". A counted noun also keeps the cardinal, except after
    // the pin, strong and enter categories.
    const bool readsDigits = digits.size() >= threshold &&
                             (!category.isEmpty() || !digits.endsWith(QStringLiteral("000"))) && !enterYear &&
                             (category == u"pin" || category == u"strong" || category == u"enter" || !counted);
    // A number too large for a value can only be read digit by digit, whatever the context says.
    if (readsDigits || !value)
        return _digitWords(digits, category == u"phone" ? QStringLiteral("oh") : QStringLiteral("zero"));
    if (digits.size() == 4) {
        // 1100 to 1999 reads in pairs in any context, so 1500 is "fifteen hundred". From 2000 to
        // 2099 a counted noun decides unless a year word stands before: "2024 people" gets "two
        // thousand twenty four", "in 2024" gets "twenty twenty four". Other four-digit numbers are
        // cardinals.
        const bool year =
            (*value >= 1100 && *value <= 1999) ||
            (*value >= 2000 && *value <= 2099 && (_inYearContext(text, match.capturedStart(1)) || !counted));
        return year ? _year(*value) : _cardinal(*value);
    }
    return _cardinal(*value);
}

// --- Step 21: capitals -----------------------------------------------------

const EcmaRegex &_camelPartRe()
{
    // Splits before a capital that starts a lower-case run: "myHTMLFile" gives "my", "HTML" and
    // "File". The lookahead makes the capital run give back its last letter when that letter
    // begins the next part.
    static const EcmaRegex re(QStringLiteral(R"([A-Z]?[a-z']+|[A-Z]+(?![a-z]))"));
    return re;
}

const EcmaRegex &_interiorCapitals()
{
    // Matches words that start in lower case and end in at least two capitals, with an optional
    // "'s", such as "webURL" or "webURL's".
    static const EcmaRegex re(QStringLiteral(R"(^[a-z]+(?:[A-Z][a-z]+)*[A-Z]{2,}(?:'s)?$)"));
    return re;
}

const EcmaRegex &_hyphenCapitalsRe()
{
    static const EcmaRegex re(QStringLiteral(R"((?<![A-Za-z'-])([A-Za-z]{1,5}(?:-[A-Za-z0-9]{1,5})+)(?![A-Za-z'-]))"));
    return re;
}

// Spelled when written in capitals even though the lower-case form may be an ordinary word: "US"
// against "us", "IT" against "it".
const QSet<QString> &_acronyms()
{
    static const QSet<QString> words =
        _wordSet({u"US", u"IT", u"AI", u"ID", u"UN", u"EU", u"UK",  u"LA",  u"AD",  u"BC",
                  u"AM", u"PM", u"OS", u"PE", u"PA", u"MA", u"LED", u"SAT", u"RIP", u"ER"});
    return words;
}

// The test for a letter keeps a part made only of apostrophes from counting as capitals.
bool _isAllUpperWithLetter(const QString &text)
{
    return !_hasLowerCase(text) && std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetter(); });
}

struct Piece {
    QString text;
    bool spell = false;
};

// Nothing when the word stays as it is.
std::optional<QString> _splitCamelCase(QStringView view, const G2pTables &tables, const KnownWord &known)
{
    // Without a capital the word is one part and stays as it is; most words
    // of a text end here, before any lookup.
    if (std::none_of(view.cbegin(), view.cend(), [](QChar c) { return c >= u'A' && c <= u'Z'; }))
        return std::nullopt;
    const QString word = view.toString();
    QStringList parts;
    for (const Match &part : _camelPartRe().globalMatch(word))
        parts.append(part.captured(0));
    const bool interior = _interiorCapitals().contains(word);
    const QString lower = word.toLower();
    // A known word or listed abbreviation keeps its form whatever its capitals. Words with the
    // interior shape skip this test, because their closing capitals are to be spelled in any case.
    if (!interior && (_isKnown(known, lower) || tables.abbreviations.contains(lower)))
        return std::nullopt;
    // An ordinary capitalised word such as "Hello" is a single part and ends here.
    if (parts.size() < 2 || parts.join(QString()) != word)
        return std::nullopt;

    QList<Piece> pieces;
    for (const QString &part : std::as_const(parts)) {
        // Lookups and the written result both use this form, without apostrophes and in lower
        // case; spelled pieces get their capitals back at the end.
        const QString key = QString(part).remove(QLatin1Char('\'')).toLower();
        const bool capital = _isAllUpperWithLetter(part);
        // A part is spelled when it is a single character, a listed acronym inside an interior
        // word, or capitals that neither the known words nor the abbreviations hold.
        const bool spell = part.size() == 1 || (interior && capital && _acronyms().contains(part)) ||
                           (capital && !_isKnown(known, key) && !tables.abbreviations.contains(key));
        // Neighbouring spelled parts of an interior word become one piece, and a possessive joins
        // the letters before it: if "url" is not known, "webURL's" becomes "web" and the spelled
        // "URLS".
        if (interior && !pieces.isEmpty() && pieces.constLast().spell && (spell || part == u"'s"))
            pieces.last().text += key;
        else
            pieces.append({key, spell});
    }
    QStringList written;
    for (const Piece &piece : std::as_const(pieces))
        written.append(piece.spell ? _spelled(piece.text.toUpper()) : piece.text);
    // The hyphens keep the pieces apart for lookup while still marking them as one written word.
    return written.join(QLatin1Char('-'));
}

// Each part has to qualify, or the group stays as it is. "A-B-C" is joined and spelled as "ABC",
// while "X-ray" stays because "ray" is not in capitals. Capitals that form a known word also keep
// the group whole.
QString _spellHyphenatedCapitals(const QString &group, const KnownWord &known)
{
    const QStringList parts = group.split(QLatin1Char('-'));
    const bool spell = std::all_of(parts.cbegin(), parts.cend(), [&](const QString &part) {
        return part.size() == 1 || (part == part.toUpper() && !_isKnown(known, part.toLower()));
    });
    return spell ? _spelled(parts.join(QString())) : group;
}

// The word at [.., end) of text spelled, or nothing when it stays as it is.
std::optional<QString> _spellAcronym(const QString &text, QStringView view, qsizetype end, const G2pTables &tables,
                                     const KnownWord &known)
{
    // "a", "I" and "i" are words on their own. A capital "A" is taken for the article unless a
    // hyphen or period follows, as in "A-level" or "plan A."; any other single letter is spelled.
    if (view.size() == 1) {
        if (view == u"a" || view == u"I" || view == u"i")
            return std::nullopt;
        if (view == u"A") {
            const QChar next = end < text.size() ? text.at(end) : QChar();
            if (next != u'-' && next != u'.')
                return std::nullopt;
        }
        return _spelled(view.toString().toUpper());
    }
    // Checked on the view: most words of a text end here, before any copy.
    if (view.size() - view.count(QLatin1Char('\'')) > 5 ||
        std::any_of(view.cbegin(), view.cend(), [](QChar c) { return c.isLower(); }))
        return std::nullopt;
    const QString word = view.toString();
    const QString lower = word.toLower();
    if (tables.abbreviations.contains(lower))
        return std::nullopt;
    // Capitals used for emphasis, as in "STOP", stay a word when the lower-case form is known; a
    // listed acronym is spelled even then.
    if (!_acronyms().contains(word) && _isKnown(known, lower))
        return std::nullopt;
    return _spelled(word);
}

} // namespace

// --- The passes ------------------------------------------------------------

QString _foldCharacters(const QString &text)
{
    // Each pair swaps one UTF-16 unit for one, so the length stays the same. Folding has to come
    // before the word scans: they accept only the straight apostrophe, and "don’t" would fall into
    // two words without it.
    static const std::array<std::pair<char16_t, char16_t>, 11> folds = {{
        {u'’', u'\''},
        {u'‘', u'\''},
        {u'，', u','},
        {u'。', u'.'},
        {u'！', u'!'},
        {u'？', u'?'},
        {u'；', u';'},
        {u'：', u':'},
        {u'、', u','},
        {u'“', u'"'},
        {u'”', u'"'},
    }};
    QString result = text;
    for (const auto &[from, to] : folds)
        result.replace(QChar(from), QChar(to));
    return result;
}

QString _chatPass(const QString &text, const G2pTables &tables)
{
    if (tables.chat.isEmpty())
        return text;
    const auto replace = [&](QStringView word, qsizetype, qsizetype) -> std::optional<QString> {
        // A lone capital is more likely an initial or the pronoun "I" than shorthand, so it is not
        // looked up.
        if (word.size() == 1 && word.front().isUpper())
            return std::nullopt;
        const QString lower = word.toString().toLower();
        const auto entry = tables.chat.constFind(lower);
        if (entry == tables.chat.cend())
            return std::nullopt;
        if (entry->lowerOnly && word != lower)
            return std::nullopt;
        // A table entry of "-" drops the word and leaves a space so that its neighbours do not run
        // together; a leading "*" asks for the rest of the entry to be spelled.
        if (entry->replacement == u"-")
            return kSpace;
        if (entry->replacement.startsWith(QLatin1Char('*')))
            return _spelled(entry->replacement.sliced(1));
        return entry->replacement;
    };
    return LetterWords::rewrite(text, LetterWords::Apostrophes::Anywhere, replace);
}

// Hyphens inside a word such as "well-known" are untouched: only two or more in a row, or one with
// white space on both sides, become a dash.
QString _dashPass(const QString &text)
{
    static const EcmaRegex re(QStringLiteral(R"(-{2,}|\s-\s)"));
    return re.replaceAll(text, [](const Match &) { return QStringLiteral(" — "); });
}

QString _romanPass(const QString &text)
{
    return _romanRe().replaceAll(text, [](const Match &match) {
        // "Louis XIV" becomes "Louis the fourteenth"; the spaces or commas between name and
        // numeral are replaced along with it.
        return match.captured(1) + QStringLiteral(" the ") + _ordinalWords(_romanValue(match.captured(2)));
    });
}

QString _abbreviationPass(const QString &text, const G2pTables &tables)
{
    return _abbreviationRe().replaceAll(text, [&](const Match &match) {
        const QString letters = match.captured(2);
        // Letters written wholly in capitals are left alone, so the answer "NO." is not taken for
        // a number sign.
        if (!_hasLowerCase(letters))
            return match.captured(0);
        QString kind;
        const std::optional<QString> expansion = _abbreviationExpansion(text, match, tables, &kind);
        if (!expansion)
            return match.captured(0);
        // The match includes the abbreviation's period. When nothing but white space follows, that
        // period also closed the text, so a separate one is written back; a title does not get
        // one.
        const bool atEnd = _onlySpaceToEndRe().matchAt(text, match.capturedEnd()).hasMatch();
        const QString tail = kind != u"title" && atEnd ? QStringLiteral(" . ") : kSpace;
        return match.captured(1) + kSpace + *expansion + tail;
    });
}

// Removes every comma with a digit before it and three digits after it, again
// and again until none is left ("1,234,567" and "9,9,999" lose all theirs).
// Removing a comma only lengthens the digit run after the commas to its left,
// so one pass from right to left, counting the digits that follow in the
// result, reaches the same end as repeating the replacement, in one scan.
QString _stripNumberCommas(const QString &text)
{
    constexpr int kGroupDigits = 3;
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    // Filled from the back, because the scan runs right to left; out marks the first character
    // written, and the unused front is cut off at the end.
    QString kept(text.size(), Qt::Uninitialized);
    qsizetype out = text.size();
    int digitsAfter = 0;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c == u',' && digitsAfter >= kGroupDigits && i > 0 && isDigit(text.at(i - 1)))
            continue;
        kept[--out] = c;
        // Counting stops at three, which is all the comma test needs. A kept comma or any other
        // character resets the count: in "12,34" only two digits follow the comma, so it stays.
        digitsAfter = isDigit(c) ? std::min(digitsAfter + 1, kGroupDigits) : 0;
    }
    // out reaches 0 only when no comma was dropped, and then the original string is returned,
    // still shared.
    return out == 0 ? text : kept.sliced(out);
}

QString _moneyPass(const QString &text)
{
    return _moneyRe().replaceAll(text, [](const Match &match) { return kSpace + _moneyWords(match) + kSpace; });
}

QString _percentPass(const QString &text)
{
    return _percentRe().replaceAll(text,
                                   [](const Match &match) { return match.captured(1) + QStringLiteral(" percent"); });
}

QString _phonePass(const QString &text)
{
    return _phoneRe().replaceAll(text, [](const Match &match) {
        QStringList groups;
        // Group 1 is empty when the number has no leading 1, and is then passed over. The commas
        // between the groups separate them in speech; a last group of "0100" reads "oh one oh oh".
        for (int group = 1; group <= 4; ++group) {
            const QString digits = match.captured(group);
            if (digits.isEmpty())
                continue;
            groups.append(digits == u"800" ? QStringLiteral("eight hundred")
                                           : _digitWords(digits, QStringLiteral("oh")));
        }
        return kSpace + groups.join(QStringLiteral(", ")) + kSpace;
    });
}

QString _timePass(const QString &text)
{
    return _timeRe().replaceAll(text, [&](const Match &match) { return kSpace + _timeWords(text, match) + kSpace; });
}

QString _halfDayPass(const QString &text)
{
    return _halfDayRe().replaceAll(text, [&](const Match &match) {
        // As in _timeWords, the period belongs to the match and is written back as a separate one
        // only when it ended the sentence.
        const bool endsSentence =
            match.captured(0).endsWith(QLatin1Char('.')) && _closesSentence(text, match.capturedEnd());
        return kSpace + _cardinalOfDigits(match.captured(1)) + kSpace + _halfDay(match.captured(2)) +
               (endsSentence ? QStringLiteral(" . ") : kSpace);
    });
}

QString _slashDatePass(const QString &text)
{
    return _slashDateRe().replaceAll(text, [](const Match &match) {
        qint64 month = _digitValue(match.captured(1)).value_or(0);
        qint64 day = _digitValue(match.captured(2)).value_or(0);
        // The month is expected first, but 25/12/2024 can only have it second, so the two are
        // swapped and it reads "december twenty fifth twenty twenty four". When both numbers could
        // be months, the first one is the month.
        if (month > 12 && day <= 12)
            std::swap(month, day);
        // A pair such as 13/13 fits neither order, and the text goes back unchanged.
        if (month < 1 || month > 12 || day < 1 || day > 31)
            return match.captured(0);
        return kSpace + _dateWords(_monthName(int(month)), QString::number(day), match.captured(3)) + kSpace;
    });
}

QString _monthFirstDatePass(const QString &text)
{
    return _dateMonthFirst().replaceAll(text, [](const Match &match) {
        return kSpace + _dateWords(match.captured(1), match.captured(2), match.captured(3)) + kSpace;
    });
}

QString _dayFirstDatePass(const QString &text)
{
    return _dateDayFirst().replaceAll(text, [](const Match &match) {
        // "3 March 2024" becomes "the third of march twenty twenty four", a different wording from
        // the month-first pass, which gives "march third".
        QString words = QStringLiteral(" the ") + _ordinalOfDigits(match.captured(1)) + QStringLiteral(" of ") +
                        match.captured(2).toLower();
        const QString year = match.captured(3);
        if (!year.isEmpty())
            words += kSpace + _year(_digitValue(year).value_or(0));
        return words + kSpace;
    });
}

QString _hyphenUnitPass(const QString &text, const G2pTables &tables)
{
    if (tables.units.isEmpty() && tables.unitsCased.isEmpty())
        return text;
    // Replaces the hyphen by a space, because the unit pattern accepts only white space between
    // number and unit. If "km" is a unit, "5-10km" becomes "5 10 km": _measurePass then takes "10
    // km" and the 5 is left for _numberPass.
    return _hyphenUnitRe().replaceAll(text, [&](const Match &match) {
        const QString unit = match.captured(3);
        if (!_isUnit(tables, unit))
            return match.captured(0);
        const QString second = match.captured(2);
        return match.captured(1) + kSpace + (second.isEmpty() ? QString() : second + kSpace) + unit;
    });
}

std::optional<EcmaRegex> _buildUnitPattern(const G2pTables &tables)
{
    QStringList keys = tables.units.keys() + tables.unitsCased.keys();
    // An empty key would be an empty alternative and would match after any number.
    keys.removeAll(QString());
    if (keys.isEmpty())
        return std::nullopt;
    // Longest first so that "km" is tried before "m"; ties in a fixed order.
    std::sort(keys.begin(), keys.end(),
              [](const QString &a, const QString &b) { return a.size() != b.size() ? a.size() > b.size() : a < b; });
    QStringList escaped;
    for (const QString &key : std::as_const(keys))
        escaped.append(_escapeForPattern(key));
    // Group 1 holds the character before the number, which the replacement must give back. The
    // lookahead after the unit keeps "5 m" from matching inside "5 men".
    return EcmaRegex(QStringLiteral(R"((^|[^\w.])(\d[\d,]*(?:\.\d+)?)\s?()") + escaped.join(QLatin1Char('|')) +
                         QStringLiteral(")(?![A-Za-z])"),
                     EcmaRegex::Option::CaseInsensitive);
}

QString _measurePass(const QString &text, const G2pTables &tables, const EcmaRegex &unitPattern)
{
    return unitPattern.replaceAll(text, [&](const Match &match) {
        const QString number = match.captured(2);
        const QString unit = match.captured(3);
        // The pattern ignores case, so the exact spelling is looked up first and the lower-case
        // table second. Text that fits a cased key only with its case ignored may be in neither,
        // and then stays as it is.
        auto entry = tables.unitsCased.constFind(unit);
        if (entry == tables.unitsCased.cend()) {
            entry = tables.units.constFind(unit.toLower());
            if (entry == tables.units.cend())
                return match.captured(0);
        }
        // Compared as text: "1" and "1.0" take the singular, while "1.5" or "0" take the plural.
        const bool plural = number != u"1" && number != u"1.0";
        QString words;
        const qsizetype point = number.indexOf(QLatin1Char('.'));
        if (point >= 0) {
            words = _cardinalOfDigits(number.first(point).remove(QLatin1Char(','))) + QStringLiteral(" point ") +
                    _digitWords(QStringView(number).sliced(number.lastIndexOf(QLatin1Char('.')) + 1));
        } else {
            words = _cardinalOfDigits(QString(number).remove(QLatin1Char(',')));
        }
        return match.captured(1) + kSpace + words + kSpace + (plural ? entry->pluralWord : entry->singular) + kSpace;
    });
}

QString _ordinalPass(const QString &text)
{
    // Only the digits decide the wording: "21st" has the value 21 and reads "twenty first".
    return _ordinalRe().replaceAll(text, [](const Match &match) { return _ordinalOfDigits(match.captured(1)); });
}

QString _codePass(const QString &text)
{
    return _codeRe().replaceAll(text, [](const Match &match) {
        const QString letters = match.captured(1);
        const QString digits = match.captured(2);
        // Three or more letters with a lower-case one among them look like a word, so "page-12" is
        // no code.
        if (letters.size() >= 3 && _hasLowerCase(letters))
            return match.captured(0);
        // One or two digits, or a digit followed only by zeros, read as a number: "B-52" ends in
        // "fifty two", "X-500" in "five hundred". "X-07" and "A-380" are read digit by digit after
        // a comma.
        const bool asNumber =
            !digits.startsWith(QLatin1Char('0')) &&
            (digits.size() <= 2 || std::all_of(digits.cbegin() + 1, digits.cend(), [](QChar c) { return c == u'0'; }));
        const QString reading =
            asNumber ? kSpace + _cardinalOfDigits(digits) : QStringLiteral(", ") + _digitWords(digits);
        return kSpace + _spelled(letters) + reading + kSpace;
    });
}

QString _decimalPass(const QString &text)
{
    // The digits after the point are read one by one, so "3.14" reads "three point one four" and
    // zeros at the end are spoken too.
    return _decimalRe().replaceAll(text, [](const Match &match) {
        return _cardinalOfDigits(match.captured(1)) + QStringLiteral(" point ") + _digitWords(match.captured(2));
    });
}

QString _numberPass(const QString &text, const KnownWord &known)
{
    // One object serves all matches; as they come from left to right, its cached run can be reused
    // from number to number.
    NextLetterRun nextWord(text);
    return _numberRe().replaceAll(text, [&](const Match &match) {
        const QString number = match.captured(1);
        const qsizetype point = number.indexOf(QLatin1Char('.'));
        QString words;
        if (point >= 0) {
            words = _numberWords(number.first(point)).join(kSpace) + QStringLiteral(" point ") +
                    _digitWords(QStringView(number).sliced(number.lastIndexOf(QLatin1Char('.')) + 1));
        } else if (number.size() >= 3 && !number.startsWith(QLatin1Char('0'))) {
            // From three digits on, the words around the number decide how it is read. Shorter
            // numbers, and those with a leading 0, go straight to _numberWords.
            words = _longNumberWords(text, match, number, nextWord, known);
        } else {
            words = _numberWords(number).join(kSpace);
        }
        return kSpace + words + kSpace;
    });
}

QString _capitalPass(const QString &text, const G2pTables &tables, const KnownWord &known)
{
    // Camel case is split first and hyphenated groups are handled next, so that "A-B-C" is spelled
    // as one unit before the last scan would take its letters one by one.
    const QString camel = LetterWords::rewrite(
        text, LetterWords::Apostrophes::Inner,
        [&](QStringView word, qsizetype, qsizetype) { return _splitCamelCase(word, tables, known); });
    const QString hyphenated = _hyphenCapitalsRe().replaceAll(
        camel, [&](const Match &match) { return _spellHyphenatedCapitals(match.captured(1), known); });
    // The offsets passed to the callback refer to hyphenated, so the lookup of the following
    // character has to use that same string. Words right after the opening mark are left out,
    // which keeps letters already marked from being wrapped twice.
    return LetterWords::rewrite(
        hyphenated, LetterWords::Apostrophes::Inner,
        [&](QStringView word, qsizetype, qsizetype end) { return _spellAcronym(hyphenated, word, end, tables, known); },
        QChar(kSpellOpen));
}

// --- Helpers of the passes -------------------------------------------------

bool _closesSentence(const QString &text, qsizetype position)
{
    qsizetype start = std::clamp<qsizetype>(position, 0, text.size());
    const Match space = _spaceRunRe().matchAt(text, start);
    if (space.hasMatch())
        start = space.capturedEnd();
    if (start == text.size())
        return true;
    const QChar first = text.at(start);
    // Passes only a capital letter: the first test turns away lower case, the second turns away
    // digits, punctuation and letters without case.
    if (first != first.toUpper() || first == first.toLower())
        return false;
    const Match word = _wordWithApostropheRe().match(text, start);
    return word.hasMatch() && _sentenceOpeners().contains(word.captured(0).toLower());
}

QStringList _beforeWords(const QString &text, qsizetype position, int count)
{
    const qsizetype end = std::clamp<qsizetype>(position, 0, text.size());
    // The window bounds the work for each number, however long the text before it is; its first
    // word may be cut short by the limit.
    const qsizetype start = std::max<qsizetype>(0, end - kBeforeWindow);
    QString window = text.sliced(start, end - start);
    // Only the text after the last break is kept, so a word from an earlier clause cannot announce
    // the number.
    const QList<Match> breaks = _clauseBreakRe().globalMatch(window);
    if (!breaks.isEmpty())
        window = window.sliced(breaks.constLast().capturedEnd());
    QStringList words;
    for (const Match &word : _letterRunRe().globalMatch(window))
        words.append(word.captured(0).toLower());
    // A negative count returns all words of the window; otherwise the nearest ones are returned,
    // still in text order.
    return count >= 0 && words.size() > count ? words.sliced(words.size() - count) : words;
}

QString _identifier(const QString &text, qsizetype position)
{
    const QStringList words = _beforeWords(text, position);
    if (words.isEmpty())
        return {};
    const QString &last = words.constLast();
    if (_phoneWords().contains(last))
        return QStringLiteral("phone");
    // In "my code is 1234" the walk passes "is" and stops at "code", which gives "pin". It stops
    // at the first word at the latest, so index stays valid.
    qsizetype index = words.size() - 1;
    while (index > 0 && _linkingWords().contains(words.at(index)))
        --index;
    const QString &reached = words.at(index);
    if (_phoneWords().contains(reached))
        return QStringLiteral("phone");
    if (_pinWords().contains(reached))
        return QStringLiteral("pin");
    if (_strongWords().contains(reached))
        return QStringLiteral("strong");
    if (_weakWords().contains(reached))
        return QStringLiteral("weak");
    // Tested on the word directly before the number, not on the one reached by the walk, and only
    // after the noun groups have failed.
    if (last == u"enter")
        return QStringLiteral("enter");
    return {};
}

bool _counted(const QString &text, qsizetype position, const KnownWord &known)
{
    // The temporary is gone after this statement, but the view it returned points into text and
    // stays valid for the call.
    return _countedWord(NextLetterRun(text).at(position), known);
}

namespace {

bool _countedWord(QStringView next, const KnownWord &known)
{
    if (next.isEmpty())
        return false;
    const QString word = next.toString().toLower();
    if (_countedAlways().contains(word))
        return true;
    // Short words and those in "ss" are turned away before the lookup, so "gas" and "glass" are
    // not taken for plurals.
    if (word.size() <= 3 || !word.endsWith(QLatin1Char('s')) || word.endsWith(QStringLiteral("ss")))
        return false;
    if (_countedNever().contains(word))
        return false;
    // Only the "s" is dropped: "tickets" is counted when "ticket" is known. Without a known-word
    // function, just the words of _countedAlways count.
    return _isKnown(known, word.chopped(1));
}

} // namespace

QString _preNormalize(const QString &text, const G2pTables &tables, const std::optional<EcmaRegex> &unitPattern,
                      const KnownWord &known)
{
    // Surrogates are repaired before anything else, since the regular expressions below need valid
    // UTF-16.
    QString result = _foldCharacters(_replaceLoneSurrogates(text));
    result = _chatPass(result, tables);
    result = _dashPass(result);
    result = _romanPass(result);
    result = _abbreviationPass(result, tables);
    // Every pass from here to the capitals reads a number: each pattern
    // needs an ASCII digit, so without one they would all leave the text as
    // it is.
    if (std::none_of(result.cbegin(), result.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return _capitalPass(result, tables, known);
    // Commas go first so that the later patterns see one run of digits: "1,234 km" reaches them as
    // "1234 km".
    result = _stripNumberCommas(result);
    // Money, telephone numbers, times and dates must be taken whole before the general passes,
    // which would read their parts as separate numbers; "$3.50" would otherwise become a decimal
    // with a currency sign in front.
    result = _moneyPass(result);
    result = _percentPass(result);
    result = _phonePass(result);
    result = _timePass(result);
    result = _halfDayPass(result);
    result = _slashDatePass(result);
    result = _monthFirstDatePass(result);
    result = _dayFirstDatePass(result);
    result = _hyphenUnitPass(result, tables);
    if (unitPattern)
        result = _measurePass(result, tables, *unitPattern);
    // Comes after the date passes, whose patterns accept "3rd" in digits but would not recognise
    // "third".
    result = _ordinalPass(result);
    // Has to run before _numberPass, which refuses digits directly after a hyphen and would leave
    // the 52 of "B-52" unread.
    result = _codePass(result);
    result = _decimalPass(result);
    result = _numberPass(result, known);
    return _capitalPass(result, tables, known);
}

} // namespace SpeechText
