/*
 * Parses phone strings into Phone values against one fixed symbol table in which a symbol's
 * position is its id. The list is written out once, and the id maps, the phone set and the vowel
 * set are all derived from it by position, so moving an entry changes ids and group membership
 * together. Each derived container is a function-local static, built at first use from the table
 * and only read afterwards. Parsing cuts the text at spaces, takes off a stress mark, looks up the
 * rest and judges it by id range, stopping at the first error.
 */
#include "app/engine/g2p/phone_set.h"

using namespace Qt::StringLiterals;

namespace {

// Id ranges of the groups in the symbol table.
constexpr int kFirstEnglishVowel = 43;
// Doubles as the exclusive end of the English vowels, so ids 43 to 75 are vowels and 76 is a
// consonant again.
constexpr int kFirstInitial = 76; // first Mandarin initial
constexpr int kFirstFinal = 89;   // first Mandarin final
// Also the exclusive end of the finals, the last group.
constexpr int kSymbolCount = 138;
// Token ids are stored in two bytes each.
static_assert(kSymbolCount <= 32767);

constexpr QChar kPrimaryMark = u'\u02C8';   // ˈ
constexpr QChar kSecondaryMark = u'\u02CC'; // ˌ

// The id ranges in the group comments must agree with the constants above and with kFirstPhoneId.
// An entry inserted in the middle shifts every later id, so the constants would have to move with
// it.
QStringList _buildTable()
{
    // Non-ASCII symbols are spelled as escapes: several of them look like
    // ASCII letters or like each other (ɡ is U+0261, not g).
    const QStringList table = {
        // 0-4 specials
        u"<pad>"_s,
        u"<bos>"_s,
        u"<eos>"_s,
        u"<sp>"_s,
        u"<unk>"_s,
        // 5-16 punctuation
        u","_s,
        u"."_s,
        u"?"_s,
        u"!"_s,
        u";"_s,
        u":"_s,
        u"\""_s,
        u"'"_s,
        u"("_s,
        u")"_s,
        u"\u2014"_s,
        u"\u2026"_s,
        // 17-42 English consonants
        u"p"_s,
        u"b"_s,
        u"t"_s,
        u"d"_s,
        u"k"_s,
        u"\u0261"_s,
        u"f"_s,
        u"v"_s,
        u"\u03B8"_s,
        u"\u00F0"_s,
        u"s"_s,
        u"z"_s,
        u"\u0283"_s,
        u"\u0292"_s,
        u"h"_s,
        u"m"_s,
        u"n"_s,
        u"\u014B"_s,
        u"l"_s,
        u"\u0279"_s,
        u"j"_s,
        u"w"_s,
        u"t\u0283"_s,
        u"d\u0292"_s,
        u"\u027E"_s,
        u"\u0294"_s,
        // 43-75 English vowels
        u"\u0259"_s,
        u"\u0250"_s,
        u"\u025A"_s,
        u"\u1D7B"_s,
        u"\u026A"_s,
        u"i"_s,
        u"i\u02D0"_s,
        u"\u025B"_s,
        u"\u00E6"_s,
        u"\u028C"_s,
        u"\u0251\u02D0"_s,
        u"\u0254"_s,
        u"\u0254\u02D0"_s,
        u"\u028A"_s,
        u"u\u02D0"_s,
        u"\u025C\u02D0"_s,
        u"e\u026A"_s,
        u"a\u026A"_s,
        u"\u0254\u026A"_s,
        u"o\u028A"_s,
        u"a\u028A"_s,
        u"i\u0259"_s,
        u"o\u02D0"_s,
        u"\u0251\u02D0\u0279"_s,
        u"\u0254\u02D0\u0279"_s,
        u"o\u02D0\u0279"_s,
        u"\u026A\u0279"_s,
        u"\u025B\u0279"_s,
        u"\u028A\u0279"_s,
        u"a\u026A\u025A"_s,
        u"a\u026A\u0259"_s,
        u"\u0259l"_s,
        u"n\u0329"_s,
        // 76-88 Mandarin initials
        u"k\u02B0"_s,
        u"p\u02B0"_s,
        u"t\u02B0"_s,
        u"t\u0361s"_s,
        u"t\u0361s\u02B0"_s,
        u"t\u0361\u0255"_s,
        u"t\u0361\u0255\u02B0"_s,
        u"x"_s,
        u"\u0255"_s,
        u"\u0282"_s,
        u"\u0288\u0361\u0282"_s,
        u"\u0288\u0361\u0282\u02B0"_s,
        u"\u0290"_s,
        // 89-137 Mandarin finals
        u"ai"_s,
        u"an"_s,
        u"a\u014B"_s,
        u"ei"_s,
        u"ia"_s,
        u"ia\u014B"_s,
        u"in"_s,
        u"io"_s,
        u"iou"_s,
        u"i\u014B"_s,
        u"i\u025B"_s,
        u"i\u025Bn"_s,
        u"j\u0251u"_s,
        u"o"_s,
        u"ou"_s,
        u"u"_s,
        u"uai"_s,
        u"uan"_s,
        u"uei"_s,
        u"uo"_s,
        u"u\u014B"_s,
        u"u\u0259n"_s,
        u"u\u0259\u014B"_s,
        u"wan"_s,
        u"wa\u014B"_s,
        u"wei"_s,
        u"wo"_s,
        u"wu\u0259n"_s,
        u"w\u0251"_s,
        u"w\u0251\u014B"_s,
        u"w\u0264n"_s,
        u"y"_s,
        u"yin"_s,
        u"yu\u014B"_s,
        u"y\u00E6n"_s,
        u"y\u014B"_s,
        u"y\u0259n"_s,
        u"y\u025B"_s,
        u"\u014B\u030D"_s,
        u"\u0251"_s,
        u"\u0251n"_s,
        u"\u0251u"_s,
        u"\u0251\u014B"_s,
        u"\u0259n"_s,
        u"\u0259\u014B"_s,
        u"\u0264"_s,
        u"\u0279\u0329"_s,
        u"\u027B\u0329"_s,
        u"\u028A\u014B"_s,
    };
    // Q_ASSERT is active in debug builds only; there a miscounted table stops at its first use.
    Q_ASSERT(table.size() == kSymbolCount);
    return table;
}

// The symbols with ids from `from` up to, but not including, `to`. Both bounds must lie within the
// table, because at() does not tolerate an index past the end.
QSet<QString> _range(int from, int to)
{
    const QStringList &table = symbolTable();
    QSet<QString> set;
    for (int id = from; id < to; ++id)
        set.insert(table.at(id));
    return set;
}

} // namespace

// Tones 3 to 5 have no mark: a final "ai" with tone 4 yields plain "ai", while tone 1 yields the
// same mark as primary stress.
QString Phone::toString() const
{
    if (stress == 1)
        return kPrimaryMark + symbol;
    if (stress == 2)
        return kSecondaryMark + symbol;
    return symbol;
}

// Hashes the two fields that the defaulted operator== compares, so equal phones hash alike, as
// QHash and QSet require.
size_t qHash(const Phone &phone, size_t seed) noexcept
{
    return qHashMulti(seed, phone.symbol, phone.stress);
}

const QStringList &symbolTable()
{
    static const QStringList table = _buildTable();
    return table;
}

const QHash<QString, int> &symbolIds()
{
    static const QHash<QString, int> ids = [] {
        QHash<QString, int> map;
        const QStringList &table = symbolTable();
        // insert() overwrites, so symbols must be unique in the table: a repeated one would keep
        // only its last id.
        for (int id = 0; id < table.size(); ++id)
            map.insert(table.at(id), id);
        return map;
    }();
    return ids;
}

const QSet<QString> &phoneSet()
{
    static const QSet<QString> set = _range(kFirstPhoneId, kSymbolCount);
    return set;
}

const QSet<QString> &vowelSet()
{
    // 33 English vowels (43-75) and 49 finals (89-137) make the 82; the initials 76-88 lie between
    // the two ranges.
    static const QSet<QString> set = _range(kFirstEnglishVowel, kFirstInitial).unite(_range(kFirstFinal, kSymbolCount));
    return set;
}

namespace {

// Symbol to id, looked up by a view into the text being parsed: the lexicon
// holds over a hundred thousand phone strings, and a phone then shares its
// symbol with the table instead of allocating its own.
const QHash<QStringView, int> &_idsByView()
{
    // The keys point into the strings of symbolTable() and own nothing. That list is constant and
    // finishes construction before this map does, so it is also destroyed later and the views stay
    // valid.
    static const QHash<QStringView, int> ids = [] {
        QHash<QStringView, int> map;
        const QStringList &table = symbolTable();
        for (int id = 0; id < table.size(); ++id)
            map.insert(QStringView(table.at(id)), id);
        return map;
    }();
    return ids;
}

// Must cover the same ranges as vowelSet(); comparing the id saves the parser a second hash
// lookup.
bool _isVowelId(int id)
{
    return (id >= kFirstEnglishVowel && id < kFirstInitial) || (id >= kFirstFinal && id < kSymbolCount);
}

} // namespace

Result<PhoneList> parsePhones(const QString &text)
{
    return parsePhones(QStringView(text));
}

// Example: "k ˈæ t" gives k with 0, æ with 1 and t with 0. Empty or all-space text gives an empty
// list, not an error.
Result<PhoneList> parsePhones(QStringView text)
{
    PhoneList phones;
    const QHash<QStringView, int> &ids = _idsByView();
    for (QStringView piece : text.tokenize(u' ', Qt::SkipEmptyParts)) {
        int stress = 0;
        if (piece.front() == kPrimaryMark)
            stress = 1;
        else if (piece.front() == kSecondaryMark)
            stress = 2;
        // Only one mark is removed. A second one stays in the piece, which then fails the lookup.
        if (stress != 0)
            piece = piece.sliced(1);
        // A mark standing alone yields no phone and no error, and its stress does not carry over
        // to the next piece.
        if (piece.isEmpty())
            continue;
        // The default -1 lets one comparison reject both unknown symbols and the specials and
        // punctuation, such as "," with id 5.
        const int id = ids.value(piece, -1);
        if (id < kFirstPhoneId)
            return Error{kPhoneFormatError, piece.toString() + u" 不在音素表内"_s};
        if (stress != 0 && !_isVowelId(id))
            return Error{kPhoneFormatError, u"重音标在辅音 "_s + piece.toString() + u" 上"_s};
        phones.append(Phone{symbolTable().at(id), stress});
    }
    return phones;
}
