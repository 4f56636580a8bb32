/*
 * Turns a word's ARPAbet tokens, with the letters that each one spells when these are known, into
 * IPA phones with stress. convertWord() builds a Word, whose lookups tolerate positions outside
 * the token list, and runs a Converter over it that appends phones from left to right. Some rules
 * look back at phones already emitted, and the later passes read symbols instead of tokens, so the
 * order of the steps affects the result. Without usable letter chunks the spelling lookups answer
 * with empty text, and the choice rests mostly on the sounds.
 */
#include "app/engine/g2p/arpabet_convert.h"

#include <QHash>
#include <QSet>
#include <initializer_list>

using namespace Qt::StringLiterals;

// The conversion walks the tokens once, choosing each vowel from its
// neighbours and spelling (the first matching rule decides, and some rules
// swallow the token after them), then runs three whole-word passes: flapping
// of t, n before a velar, and the reduction to one primary stress.

namespace {

// ARPAbet names, for testing tokens. Phones that have been emitted are tested against vowelSet()
// instead.
const QSet<QString> &_arpabetVowels()
{
    static const QSet<QString> vowels = {
        u"AA"_s, u"AE"_s, u"AH"_s, u"AO"_s, u"AW"_s, u"AY"_s, u"EH"_s, u"ER"_s,
        u"EY"_s, u"IH"_s, u"IY"_s, u"OW"_s, u"OY"_s, u"UH"_s, u"UW"_s,
    };
    return vowels;
}

// The values for vowels that no special rule in _vowel() claims. It must cover each member of
// _arpabetVowels(), or a vowel would be emitted with an empty symbol.
const QHash<QString, QString> &_vowelTable()
{
    static const QHash<QString, QString> table = {
        {u"AA"_s, u"ɑː"_s}, {u"AE"_s, u"æ"_s},  {u"AH"_s, u"ʌ"_s},  {u"AO"_s, u"ɔː"_s}, {u"AW"_s, u"aʊ"_s},
        {u"AY"_s, u"aɪ"_s}, {u"EH"_s, u"ɛ"_s},  {u"ER"_s, u"ɜː"_s}, {u"EY"_s, u"eɪ"_s}, {u"IH"_s, u"ɪ"_s},
        {u"IY"_s, u"iː"_s}, {u"OW"_s, u"oʊ"_s}, {u"OY"_s, u"ɔɪ"_s}, {u"UH"_s, u"ʊ"_s},  {u"UW"_s, u"uː"_s},
    };
    return table;
}

const QHash<QString, QString> &_consonantTable()
{
    static const QHash<QString, QString> table = {
        {u"B"_s, u"b"_s}, {u"CH"_s, u"tʃ"_s}, {u"D"_s, u"d"_s},   {u"DH"_s, u"ð"_s}, {u"F"_s, u"f"_s},
        {u"G"_s, u"ɡ"_s}, {u"HH"_s, u"h"_s},  {u"JH"_s, u"dʒ"_s}, {u"K"_s, u"k"_s},  {u"L"_s, u"l"_s},
        {u"M"_s, u"m"_s}, {u"N"_s, u"n"_s},   {u"NG"_s, u"ŋ"_s},  {u"P"_s, u"p"_s},  {u"R"_s, u"ɹ"_s},
        {u"S"_s, u"s"_s}, {u"SH"_s, u"ʃ"_s},  {u"T"_s, u"t"_s},   {u"TH"_s, u"θ"_s}, {u"V"_s, u"v"_s},
        {u"W"_s, u"w"_s}, {u"Y"_s, u"j"_s},   {u"Z"_s, u"z"_s},   {u"ZH"_s, u"ʒ"_s},
    };
    return table;
}

bool _isStressDigit(QChar c)
{
    return c == u'0' || c == u'1' || c == u'2';
}

bool _isVowelLetter(QChar c)
{
    // y counts as a vowel letter and w does not, so a chunk "ow" reads as "o" and "aw" as "a" in
    // the spelling rules.
    return c == u'a' || c == u'e' || c == u'i' || c == u'o' || c == u'u' || c == u'y';
}

bool _oneOf(const QString &value, std::initializer_list<const char16_t *> options)
{
    for (const char16_t *option : options) {
        if (value == QStringView(option))
            return true;
    }
    return false;
}

bool _startsWithOneOf(const QString &value, std::initializer_list<const char16_t *> options)
{
    for (const char16_t *option : options) {
        if (value.startsWith(QStringView(option)))
            return true;
    }
    return false;
}

// A phone under construction; copied into Phone values at the end.
struct Phone2 {
    // May hold more than one sound, such as "ɑːɹ" or "əl", which later passes treat as a single
    // phone.
    QString symbol;
    // 0 is unstressed, 1 primary and 2 secondary, as in the ARPAbet digits.
    int stress = 0;
};

// The word under conversion: tokens split into base symbols and stresses,
// with the letter chunks when the word was aligned. Read only once built.
struct Word {
    QString word;
    // symbols, stresses, chunks and offsets run in parallel, with one entry per token.
    QStringList symbols;
    QList<int> stresses;
    bool aligned = false;
    QStringList chunks;
    // Where each chunk starts in word: the chunks "b", "u", "tt", "er" start at 0, 1, 2 and 4.
    QList<qsizetype> offsets;

    Word(const QString &w, const QStringList &tokens, const std::optional<QStringList> &given)
        : word(w)
    {
        for (const QString &token : tokens) {
            qsizetype end = token.size();
            // All final digits are removed, but only the last one gives the stress; a token
            // without a digit has stress 0.
            while (end > 0 && _isStressDigit(token.at(end - 1)))
                --end;
            symbols.append(token.left(end));
            stresses.append(!token.isEmpty() && _isStressDigit(token.back()) ? token.back().unicode() - u'0' : 0);
        }
        // Chunks that do not pair with the tokens cannot say which letters
        // spell which token; such a word is treated as unaligned.
        aligned = given && given->size() == tokens.size();
        // An unaligned word still gets one empty chunk per token, so chunks.at(i) stays valid for
        // each token.
        chunks = aligned ? *given : QStringList(tokens.size(), QString());
        qsizetype offset = 0;
        for (const QString &chunk : std::as_const(chunks)) {
            offsets.append(offset);
            offset += chunk.size();
        }
    }

    qsizetype size() const { return symbols.size(); }
    // Rules ask about i - 1 or i + 3 without checking the ends; the lookups below answer such
    // positions with empty text, 0 or false.
    bool inside(qsizetype i) const { return i >= 0 && i < symbols.size(); }

    // The base symbol at i; empty outside the list.
    QString base(qsizetype i) const { return inside(i) ? symbols.at(i) : QString(); }
    int stress(qsizetype i) const { return inside(i) ? stresses.at(i) : 0; }
    bool vowel(qsizetype i) const { return inside(i) && _arpabetVowels().contains(symbols.at(i)); }
    QString chunk(qsizetype i) const { return inside(i) ? chunks.at(i) : QString(); }
    QString letters(qsizetype i) const { return inside(i) ? vowelLettersOf(chunks.at(i)) : QString(); }

    QString before(qsizetype i) const { return aligned && inside(i) ? word.left(offsets.at(i)) : QString(); }

    QString after(qsizetype i) const
    {
        return aligned && inside(i) ? word.mid(offsets.at(i) + chunks.at(i).size()) : QString();
    }

    // No value means that no vowel follows, which callers must tell apart from a following vowel
    // with stress 0.
    std::optional<int> nextVowelStress(qsizetype i) const
    {
        for (qsizetype j = i + 1; j < size(); ++j) {
            if (vowel(j))
                return stresses.at(j);
        }
        return std::nullopt;
    }

    // The base symbols after i are exactly these.
    bool endsWith(qsizetype i, std::initializer_list<const char16_t *> tail) const
    {
        // Comparing the lengths first also keeps symbols.at() in range below.
        if (size() - i - 1 != qsizetype(tail.size()))
            return false;
        qsizetype j = i + 1;
        for (const char16_t *symbol : tail) {
            if (symbols.at(j++) != QStringView(symbol))
                return false;
        }
        return true;
    }

    // Looks only at the tokens before i; whether i is itself a vowel is not tested.
    bool firstVowel(qsizetype i) const
    {
        for (qsizetype j = 0; j < i && j < size(); ++j) {
            if (vowel(j))
                return false;
        }
        return true;
    }

    // An unstressed "e" of a prefix be-, de-, re- or pre- before any vowel.
    bool weakPrefix(qsizetype i) const
    {
        return aligned && firstVowel(i) && letters(i) == u"e" &&
               _startsWithOneOf(word, {u"be", u"de", u"re", u"pre"}) && _oneOf(before(i), {u"b", u"d", u"r", u"pr"});
    }
};

// The conversion of one word: the rules, each reading the word and the
// phones emitted so far.
class Converter {
public:
    // Keeps a reference, so the Word has to outlive the Converter.
    explicit Converter(const Word &w)
        : m_w(w)
    {
    }

    QList<Phone2> run()
    {
        qsizetype i = 0;
        // Each handler returns 1 or 2, the number of tokens it used up, so the walk always moves
        // on.
        while (i < m_w.size())
            i += m_w.vowel(i) ? _vowel(i) : _consonant(i);
        // The order matters. _flap() looks for a plain "n" after a weak vowel, which _velars() may
        // turn into "ŋ", and it must see secondary stresses that _settleStress() may clear, since
        // a cleared one would allow a flap.
        _flap();
        _velars();
        _settleStress();
        return m_phones;
    }

private:
    const Word &m_w;
    QList<Phone2> m_phones;

    void _emit(const QString &symbol, int stress) { m_phones.append({symbol, stress}); }

    // Emits the vowel at i and returns how many tokens it consumed.
    int _vowel(qsizetype i)
    {
        const QString s = m_w.base(i);
        const int st = m_w.stress(i);
        const QString nx = m_w.base(i + 1);
        const QString nx2 = m_w.base(i + 2);
        const QString pv = m_w.base(i - 1);
        // The inside() test is needed because stress() also gives 0 past the end of the word.
        const bool nxWeak = m_w.inside(i + 1) && m_w.stress(i + 1) == 0;

        // V1: ER, absorbing a following R.
        if (s == u"ER") {
            if (st != 0)
                _emit(u"ɜː"_s, st);
            else
                _emit(u"ɚ"_s, 0);
            const int consumed = nx == u"R" ? 2 : 1;
            // The r is sounded again before a vowel, whether or not an R token was absorbed: HH
            // ER1 IY0 gives "h", "ɜː", "ɹ", "i".
            if (m_w.vowel(i + consumed))
                _emit(u"ɹ"_s, 0);
            return consumed;
        }
        // V2: AW R.
        if (nx == u"R" && s == u"AW") {
            _emit(u"aʊ"_s, st);
            _emit(u"ɚ"_s, 0);
            if (m_w.vowel(i + 2))
                _emit(u"ɹ"_s, 0);
            return 2;
        }
        // V3: r-coloured vowels, split again when a vowel follows the R.
        if (nx == u"R" && _oneOf(s, {u"AA", u"AO", u"IH", u"IY", u"EH", u"UH", u"UW", u"AY"})) {
            // merged is one phone for a syllable that ends in r; plain leaves the r to open the
            // next one. S T AA1 R ends in "ɑːɹ", while S T AA1 R IY0 gives "ɑː", "ɹ", "i".
            const bool vowelFollows = m_w.vowel(i + 2);
            QString merged;
            QString plain;
            if (s == u"AA") {
                merged = u"ɑːɹ"_s;
                plain = u"ɑː"_s;
            } else if (s == u"AO") {
                plain = _northOrForce(i, vowelFollows);
                merged = plain + u"ɹ"_s;
            } else if (s == u"IH" || s == u"IY") {
                merged = u"ɪɹ"_s;
                // Stressed and spelled e, as in "hero", it becomes "iə"; spelled i, as in
                // "spirit", it stays "ɪ".
                plain = st != 0 && _oneOf(m_w.letters(i), {u"e", u"eo"}) ? u"iə"_s : u"ɪ"_s;
            } else if (s == u"EH") {
                const QString r = m_w.chunk(i + 1);
                // A double r may lie in one chunk or be divided between two, so both neighbours of
                // the boundary are checked. It separates "marry", with "æ", from "Mary", with "ɛ".
                const bool doubled =
                    (r + m_w.after(i + 1)).startsWith(u"rr") || (m_w.chunk(i).endsWith(u'r') && r.startsWith(u'r'));
                merged = u"ɛɹ"_s;
                plain = m_w.letters(i) == u"a" && doubled ? u"æ"_s : u"ɛ"_s;
            } else if (s == u"UH" || s == u"UW") {
                merged = plain = u"ʊɹ"_s;
            } else { // AY
                merged = u"aɪɚ"_s;
                // These endings are added to a stem that ends in the r sound, so "firing" keeps
                // "aɪɚ" before its "ɹ", while "virus", with "us" after the r, gets "aɪ".
                const bool suffix =
                    _oneOf(m_w.after(i + 1), {u"ing", u"ings", u"ingly", u"able", u"y", u"er", u"ers", u"est"});
                plain = !m_w.aligned || suffix ? u"aɪɚ"_s : u"aɪ"_s;
            }
            if (vowelFollows) {
                _emit(plain, st);
                _emit(u"ɹ"_s, 0);
            } else {
                _emit(merged, st);
            }
            return 2;
        }
        // V4-V6: AY before a weak ER or AH.
        if (s == u"AY" && nx == u"ER" && nxWeak && m_w.aligned && m_w.chunk(i + 1) == u"er" && m_w.chunk(i) != u"i") {
            _emit(u"aɪ"_s, st);
            return 1;
        }
        if (s == u"AY" && nx == u"ER" && nxWeak) {
            _emit(u"aɪɚ"_s, st);
            if (m_w.vowel(i + 2))
                _emit(u"ɹ"_s, 0);
            return 2;
        }
        if (s == u"AY" && nx == u"AH" && nxWeak) {
            _emit(u"aɪə"_s, st);
            return 2;
        }
        // V7: IY before a weak AH.
        if (s == u"IY" && nx == u"AH" && nxWeak && !m_w.weakPrefix(i)) {
            // Here only the IY is used up and the AH is reduced on its own turn, as in "period"
            // (IY0 AH0 D). "champion" (IY0 AH0 N) fails the test and gets the single phone "iə".
            if (st != 1 && (_oneOf(nx2, {u"L", u"D", u"T"}) || (nx2 == u"N" && m_w.base(i + 3) == u"S"))) {
                _emit(u"ɪ"_s, 0);
                return 1;
            }
            _emit(u"iə"_s, st);
            return 2;
        }
        // V8a: glottal t before a syllabic n, after a stressed vowel.
        if (st == 0 && s == u"AH" && nx == u"N" && pv == u"T" && nx2 != u"T" && m_phones.size() >= 2 &&
            m_phones.last().symbol == u"t") {
            const Phone2 &vowel = m_phones.at(m_phones.size() - 2);
            if (vowelSet().contains(vowel.symbol) && vowel.stress != 0) {
                m_phones.last().symbol = u"ʔ"_s;
                _emit(u"n̩"_s, 0);
                return 2;
            }
        }
        // V8b: a W between two weak AHs spelled with u.
        if (st == 0 && s == u"AH" && nx == u"W" && nx2 == u"AH" && m_w.stress(i + 2) == 0 &&
            (m_w.chunk(i) + m_w.chunk(i + 1)).contains(u'u')) {
            _emit(u"uː"_s, 0);
            return 2;
        }
        // V8c: syllabic l.
        if (st == 0 && s == u"AH" && nx == u"L" && i >= 1 && (!m_w.vowel(i + 2) || m_w.stress(i + 2) == 0)) {
            // In "family" the i stays a vowel and the L is emitted separately on the next step.
            if (m_w.letters(i) == u"i" && m_w.vowel(i + 2)) {
                _emit(u"ɪ"_s, 0);
                return 1;
            }
            // In "regular" (G Y AH0 L) the u may be in the chunk of the Y or of the AH, so both
            // are searched.
            if (pv == u"Y" && (m_w.chunk(i - 1) + m_w.chunk(i)).contains(u'u')) {
                _emit(u"ʊ"_s, 0);
                return 1;
            }
            _emit(u"əl"_s, 0);
            return 2;
        }
        // V8d, V8e: reduced vowels.
        if (st == 0 && (s == u"AH" || s == u"IH")) {
            _emit(_reduced(i), 0);
            return 1;
        }
        // A secondary stress on a final IY is treated as no stress. The phone's stress comes from
        // _unstressedIy(), which can return 2 for a prefix.
        if (s == u"IY" && (st == 0 || (st == 2 && i == m_w.size() - 1))) {
            m_phones.append(_unstressedIy(i));
            return 1;
        }
        // V8f: the weak a of ad-, acc-.
        if (st == 0 && s == u"AE" && i == 0 && _startsWithOneOf(m_w.word, {u"ad", u"acc"}) &&
            (nx == u"D" || nx == u"K")) {
            _emit(u"ɐ"_s, 0);
            return 1;
        }
        // V8g, V8h: the short open o.
        if ((s == u"AA" || s == u"AO") && m_w.letters(i) == u"a" && nx == u"N" &&
            (m_w.before(i).endsWith(u'w') || m_w.before(i).endsWith(u"qu"))) {
            _emit(u"ɔ"_s, st);
            return 1;
        }
        // "dog" is spelled o and gets the short vowel; "law" reads as "a" and goes on to the
        // table's "ɔː". An AO before R never gets this far, because V3 has returned.
        if (s == u"AO" && m_w.letters(i) == u"o") {
            _emit(u"ɔ"_s, st);
            return 1;
        }
        _emit(_vowelTable().value(s), st);
        return 1;
    }

    int _consonant(qsizetype i)
    {
        const QString s = m_w.base(i);
        const QString nx = m_w.base(i + 1);
        const QString pv = m_w.base(i - 1);
        // C1: Y before a weak AH after n or l reads as a centring vowel.
        if (s == u"Y" && nx == u"AH" && m_w.stress(i + 1) == 0 && (pv == u"N" || pv == u"L") &&
            m_w.base(i + 2) != u"L" && (!m_w.aligned || (m_w.chunk(i) + m_w.chunk(i + 1)).contains(u'i'))) {
            _emit(u"iə"_s, 0);
            return 2;
        }
        // An unknown symbol passes through as it is; convertWord() drops it later if phoneSet()
        // does not hold it.
        _emit(_consonantTable().value(s, s), 0);
        return 1;
    }

    // The reduced vowel of an unstressed AH or IH.
    QString _reduced(qsizetype i) const
    {
        // The first match decides, so the order below is part of the rule: endings and word
        // beginnings come before the general choice by letter. With no letters known, an AH that
        // passes these tests ends as "ə" and an IH as "ɪ".
        const QString s = m_w.base(i);
        const QString nx = m_w.base(i + 1);
        const QString nx2 = m_w.base(i + 2);
        const QString pv = m_w.base(i - 1);
        const QString letters = m_w.letters(i);

        if (s == u"IH" && nx == u"NG")
            return u"ɪ"_s;
        if (_inflection(i))
            return u"ᵻ"_s;
        if (s == u"AH") {
            if (pv == u"Y" && (m_w.chunk(i - 1) + m_w.chunk(i)).contains(u'u'))
                return u"ʊ"_s;
            if (i == 0 && m_w.word.startsWith(u'a'))
                return u"ɐ"_s;
            if (i == 0 && nx == u"N" && m_w.word.startsWith(u"un"))
                return u"ʌ"_s;
            // An a right after a prefix is treated like an a that opens the word, so "disagree"
            // gets the same "ɐ" as "about".
            if (letters == u"a" &&
                _oneOf(m_w.before(i), {u"dis", u"mis", u"un", u"in", u"re", u"non", u"over", u"pre"}) &&
                m_w.chunk(i).startsWith(u'a'))
                return u"ɐ"_s;
        }
        if (const std::optional<QString> first = _firstSyllable(i))
            return *first;
        const std::optional<int> nextStress = m_w.nextVowelStress(i);
        // An ex- at the start of the word has been settled by _firstSyllable(), so this meets an e
        // before x further in.
        if (letters == u"e" && (nx == u"K" || nx == u"G") && m_w.chunk(i + 1).startsWith(u'x') && nextStress &&
            *nextStress != 0)
            return u"ɛ"_s;
        if (_oneOf(letters, {u"i", u"ai", u"ui", u"y"}))
            return _weakI(i);
        if (letters == u"e")
            return _weakE(i);
        if (letters == u"a") {
            // The a of "village", "orange" and "palace" is heard as "ɪ", so these endings come
            // before the general "ə" for a.
            if (nx == u"JH")
                return u"ɪ"_s;
            if (nx == u"N" && nx2 == u"JH")
                return u"ɪ"_s;
            if (nx == u"S" && m_w.endsWith(i, {u"S"}) && m_w.word.endsWith(u"ace"))
                return u"ɪ"_s;
            if (s != u"IH")
                return u"ə"_s;
            if (nx == u"T" && m_w.endsWith(i, {u"T"}))
                return u"ə"_s;
            return u"ɪ"_s;
        }
        if (s == u"AH" && nx == u"M" && m_w.endsWith(i, {u"M"}) && m_w.word.endsWith(u"ome"))
            return u"ʌ"_s;
        // AH is finished here; what follows concerns IH alone, which turns to "ə" when spelled o,
        // u or ou.
        if (s != u"IH")
            return u"ə"_s;
        if (_oneOf(letters, {u"o", u"u", u"ou"}))
            return u"ə"_s;
        return u"ɪ"_s;
    }

    // The vowel of an -ed after t or d, or of an -es after a sibilant.
    bool _inflection(qsizetype i) const
    {
        if (i >= m_w.size() - 1)
            return false;
        // Known letters must include an e, which separates "wanted" from "candid", where the same
        // D AH0 D is spelled with an i. An unaligned word is judged by its sounds alone.
        if (m_w.aligned && !(m_w.chunk(i) + m_w.chunk(i + 1)).contains(u'e'))
            return false;
        const QString nx = m_w.base(i + 1);
        const QString pv = m_w.base(i - 1);
        if (nx == u"D" && (pv == u"T" || pv == u"D") &&
            (m_w.endsWith(i, {u"D"}) || m_w.endsWith(i, {u"D", u"L", u"IY"})))
            return true;
        return nx == u"Z" && _oneOf(pv, {u"S", u"Z", u"SH", u"ZH", u"CH", u"JH"}) && m_w.endsWith(i, {u"Z"});
    }

    // The first vowel of the word before a stressed one: e-, be-, de-, di-.
    std::optional<QString> _firstSyllable(qsizetype i) const
    {
        // Needs the spelling and a later stressed vowel; otherwise the general rules of _reduced()
        // decide.
        const std::optional<int> nextStress = m_w.nextVowelStress(i);
        if (!m_w.aligned || !m_w.firstVowel(i) || !nextStress || *nextStress == 0)
            return std::nullopt;
        const QString &word = m_w.word;
        if (i == 0 && word.startsWith(u'e')) {
            if (word.startsWith(u"ex"))
                return u"ɛ"_s;
            // "elect" leaves here with "ɪ", since l is not among n, m and s. Of the rest, "enough"
            // (a vowel next) and "essential" (a doubled letter) also get "ɪ", while "estate" gets
            // "ɛ". The size tests guard the at() calls.
            if (word.size() < 2 || !QStringView(u"nms").contains(word.at(1)))
                return u"ɪ"_s;
            if (word.size() < 3 || _isVowelLetter(word.at(2)) || word.at(2) == word.at(1))
                return u"ɪ"_s;
            return u"ɛ"_s;
        }
        if (m_w.weakPrefix(i)) {
            if (word.startsWith(u"pre"))
                return u"ɪ"_s;
            // "return" and "decide" take "ᵻ" here. For be-, the next letter decides: "become" and
            // "begin" take "ɪ", "belong" takes "ᵻ".
            if (!word.startsWith(u"be") || word.size() < 3)
                return u"ᵻ"_s;
            if (word.at(2) == u'c' || word.at(2) == u'g')
                return u"ɪ"_s;
            return u"ᵻ"_s;
        }
        // Wants a single consonant other than s and then a vowel: "divide" matches, while
        // "discuss" and "digress" do not and fall through to _weakI().
        if (m_w.letters(i) == u"i" && word.startsWith(u"di") && word.size() > 3 && !_isVowelLetter(word.at(2)) &&
            word.at(2) != u's' && _isVowelLetter(word.at(3)))
            return u"ᵻ"_s;
        return std::nullopt;
    }

    // An unstressed AH or IH spelled e.
    QString _weakE(qsizetype i) const
    {
        const QString nx = m_w.base(i + 1);
        const QString pv = m_w.base(i - 1);
        // The consonant before the ending -et decides: "tablet" gets "ə", "secret" gets "ᵻ" and
        // "market" gets "ɪ".
        if (nx == u"T" && (m_w.endsWith(i, {u"T"}) || m_w.endsWith(i, {u"T", u"S"}))) {
            if (pv == u"L")
                return u"ə"_s;
            if (pv == u"R")
                return u"ᵻ"_s;
            return u"ɪ"_s;
        }
        if (nx == u"S" && (m_w.endsWith(i, {u"S", u"T"}) || m_w.endsWith(i, {u"S", u"T", u"L", u"IY"})))
            return u"ɪ"_s;
        if (nx == u"JH")
            return u"ɪ"_s;
        if (nx == u"K" && m_w.base(i + 2) == u"T")
            return u"ɛ"_s;
        // An -ed after t or d was already taken by _inflection(), so this is for words such as
        // "naked".
        if (nx == u"D" && m_w.endsWith(i, {u"D"}))
            return u"ɪ"_s;
        return u"ə"_s;
    }

    // An unstressed AH or IH spelled i, ai, ui or y.
    QString _weakI(qsizetype i) const
    {
        const QString nx = m_w.base(i + 1);
        const QString nx2 = m_w.base(i + 2);
        const QString pv = m_w.base(i - 1);
        // The following sounds pick out common endings: "beautiful" takes "i" here, then
        // "ability", "possible", "modify" and "favorite" each match one of the tests for "ᵻ".
        // Anything else is "ɪ".
        if (nx == u"F" && nx2 == u"AH" && m_w.base(i + 3) == u"L")
            return u"i"_s;
        if (nx == u"T" && nx2 == u"IY")
            return u"ᵻ"_s;
        if (nx == u"B" && (nx2 == u"AH" || nx2 == u"L"))
            return u"ᵻ"_s;
        if (nx == u"F" && nx2 == u"AY")
            return u"ᵻ"_s;
        if (nx == u"T" && m_w.endsWith(i, {u"T"}) && (pv == u"R" || pv == u"ER") && m_w.word.endsWith(u"ite"))
            return u"ᵻ"_s;
        return u"ɪ"_s;
    }

    Phone2 _unstressedIy(qsizetype i) const
    {
        // Covers "happy" and also "cities" and "carried", where the ending adds a single Z or D.
        if (i == m_w.size() - 1 || m_w.endsWith(i, {u"Z"}) || m_w.endsWith(i, {u"D"}))
            return {u"i"_s, 0};
        // "carrying" keeps the "i" of "carry" before -ing; elsewhere before a vowel, as in
        // "radio", it is "ɪ".
        if (m_w.vowel(i + 1)) {
            if (m_w.base(i + 1) == u"IH" && m_w.base(i + 2) == u"NG")
                return {u"i"_s, 0};
            return {u"ɪ"_s, 0};
        }
        if (m_w.weakPrefix(i)) {
            // "rebuild", with the primary stress next, gets the weak vowel. In "reproduce" (IY0,
            // then AH0) the prefix gains a secondary stress instead.
            if (m_w.nextVowelStress(i) == 1)
                return {u"ᵻ"_s, 0};
            return {u"iː"_s, 2};
        }
        return {u"ɪ"_s, 0};
    }

    // The vowel of AO before R: "ɔː" as in north or "oː" as in force.
    QString _northOrForce(qsizetype i, bool vowelFollows) const
    {
        if (!m_w.aligned)
            return u"ɔː"_s;
        const QString letters = m_w.letters(i);
        if (_oneOf(letters, {u"oa", u"oo", u"ou"}))
            return u"oː"_s;
        if (letters != u"o")
            return u"ɔː"_s;
        const QString chunk = m_w.chunk(i);
        // What follows the o, whether the r sits in the vowel's chunk or in the next one: "o" and
        // "or" in "story" both give "ry". tail then drops the r and leaves "y".
        const QString rest = chunk.mid(chunk.indexOf(u'o') + 1) + m_w.after(i);
        const QString tail = rest.size() < 2 ? QString() : rest.mid(1);
        if (vowelFollows) {
            // With a vowel after the R, "sorry" leaves the tail "ry" and gets "ɔː", while "story"
            // leaves "y" and gets "oː". A tail on neither list, such as "est" in "forest", stays
            // "ɔː".
            if (tail.startsWith(u'r'))
                return u"ɔː"_s;
            if (_oneOf(tail, {u"y", u"ies", u"ied", u"a", u"as", u"ah", u"er", u"ers"}) ||
                _startsWithOneOf(tail, {u"ia", u"io", u"iu", u"ing", u"age"}))
                return u"oː"_s;
            return u"ɔː"_s;
        }
        // Here the R closes the syllable: "before" has the tail "e" and gets "oː", as does "port"
        // through the p and t test, while "north" falls through to "ɔː".
        if (tail.startsWith(u'e'))
            return u"oː"_s;
        if (m_w.before(i).endsWith(u'p') && tail.startsWith(u't'))
            return u"oː"_s;
        // Looked for anywhere in the word, so "enforced" is found through "forc".
        for (const char16_t *stem :
             {u"forc", u"ford", u"sword", u"worn", u"torn", u"sworn", u"borne", u"shorn", u"pork", u"divorc"}) {
            if (m_w.word.contains(QStringView(stem)))
                return u"oː"_s;
        }
        return u"ɔː"_s;
    }

    // t between vowels becomes a flap when the vowel after it is weak (or a
    // word-final "oʊ"), but not in a weak vowel before n, as in "button".
    void _flap()
    {
        const QSet<QString> &vowels = vowelSet();
        const qsizetype n = m_phones.size();
        // Starts at 1 and stops before the last phone because a flap needs a neighbour on both
        // sides.
        for (qsizetype i = 1; i + 1 < n; ++i) {
            if (m_phones.at(i).symbol != u"t")
                continue;
            const Phone2 &prev = m_phones.at(i - 1);
            const Phone2 &next = m_phones.at(i + 1);
            // "n̩" and "əl" are excluded by name, whatever vowelSet() says of them.
            if (!(vowels.contains(prev.symbol) || prev.symbol == u"ɹ") || prev.symbol == u"n̩" || prev.symbol == u"əl")
                continue;
            if (!vowels.contains(next.symbol) || next.symbol == u"n̩")
                continue;
            // "potato" (T OW2) is flapped in spite of the secondary stress, and so is its plural
            // with a final "z".
            const bool finalO =
                next.symbol == u"oʊ" && (i + 2 == n || (i + 3 == n && m_phones.at(i + 2).symbol == u"z"));
            if (next.stress != 0 && !finalO)
                continue;
            if ((next.symbol == u"ə" || next.symbol == u"ɚ") && i + 2 < n && m_phones.at(i + 2).symbol == u"n")
                continue;
            m_phones[i].symbol = u"ɾ"_s;
        }
    }

    void _velars()
    {
        for (qsizetype i = 0; i + 1 < m_phones.size(); ++i) {
            const QString &next = m_phones.at(i + 1).symbol;
            // Works on phones, so an N token before K, as in "income", is caught here, while an NG
            // token is "ŋ" from the start.
            if (m_phones.at(i).symbol == u"n" && (next == u"k" || next == u"ɡ"))
                m_phones[i].symbol = u"ŋ"_s;
        }
    }

    // Only the last primary stress stays; a secondary right next to it is
    // dropped.
    void _settleStress()
    {
        // Only vowels are collected, so "next to" below means the neighbouring vowel, however many
        // consonants lie between.
        QList<qsizetype> vowels;
        for (qsizetype i = 0; i < m_phones.size(); ++i) {
            if (vowelSet().contains(m_phones.at(i).symbol))
                vowels.append(i);
        }
        qsizetype lastPrimary = -1;
        for (qsizetype v : std::as_const(vowels)) {
            // Each new primary demotes the one before it: 1, 0, 1 becomes 2, 0, 1.
            if (m_phones.at(v).stress == 1) {
                if (lastPrimary >= 0)
                    m_phones[lastPrimary].stress = 2;
                lastPrimary = v;
            }
        }
        // Runs after the demotion so that it also sees the new secondaries: 1, 1 first becomes 2,
        // 1 and then 0, 1.
        for (qsizetype k = 0; k < vowels.size(); ++k) {
            if (m_phones.at(vowels.at(k)).stress != 2)
                continue;
            const bool primaryBefore = k > 0 && m_phones.at(vowels.at(k - 1)).stress == 1;
            const bool primaryAfter = k + 1 < vowels.size() && m_phones.at(vowels.at(k + 1)).stress == 1;
            if (primaryBefore || primaryAfter)
                m_phones[vowels.at(k)].stress = 0;
        }
    }
};

} // namespace

// Keeps the order and drops the rest, so "ough" gives "ou". Only lower-case letters match.
QString vowelLettersOf(const QString &s)
{
    QString letters;
    for (QChar c : s) {
        if (_isVowelLetter(c))
            letters.append(c);
    }
    return letters;
}

PhoneList convertWord(const QString &word, const QStringList &tokens, const std::optional<QStringList> &chunks)
{
    // A named local, since the Converter below only refers to it.
    const Word w(word, tokens, chunks);
    PhoneList phones;
    for (const Phone2 &phone : Converter(w).run()) {
        // Symbols outside phoneSet() are dropped without a report, so the result can be shorter
        // than the converted list, or empty.
        if (phoneSet().contains(phone.symbol))
            phones.append(Phone{phone.symbol, phone.stress});
    }
    return phones;
}
