/*
 * Pins the phone inventory and the text format that reads it. Symbols have fixed ids, phones are a
 * subset of the symbols, and vowels, meaning whatever may bear stress, are a subset of the phones.
 * parsePhones relies on both subsets: a piece must be a phone, and a marked piece must also be a
 * vowel.
 */
#include "app/engine/g2p/phone_set.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(PhoneSet, IdsFollowTheFixedSymbolOrder)
{
    struct Case {
        QString symbol;
        int id;
    };
    // Samples spread over the table, so an inserted or moved symbol shifts at least the last id,
    // 137.
    const std::vector<Case> cases = {
        {u"<pad>"_s, 0},   {u"<bos>"_s, 1},   {u"<eos>"_s, 2},   {u"<sp>"_s, 3},           {u"<unk>"_s, 4},
        {u","_s, 5},       {u"\""_s, 11},     {u"\u2014"_s, 15}, {u"\u2026"_s, 16},        {u"p"_s, 17},
        {u"\u0261"_s, 22}, {u"\u0294"_s, 42}, {u"ə"_s, 43},      {u"\u1D7B"_s, 46},        {u"n\u0329"_s, 75},
        {u"kʰ"_s, 76},     {u"\u0290"_s, 88}, {u"ai"_s, 89},     {u"\u014B\u030D"_s, 127}, {u"ʊŋ"_s, 137},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.symbol.toStdString());
        // Checked first because value() gives 0 for a missing key, which is also the id of <pad>.
        ASSERT_TRUE(symbolIds().contains(c.symbol));
        EXPECT_EQ(symbolIds().value(c.symbol), c.id);
        EXPECT_EQ(symbolTable().at(c.id), c.symbol);
    }
    EXPECT_EQ(symbolIds().size(), 138);
    EXPECT_FALSE(symbolIds().contains(u"g"_s)) << "the plain letter is not the IPA ɡ";
}

TEST(PhoneSet, SubsetsHoldPhonesAndStressBearers)
{
    // The first 17 symbols, ids 0 to 16, are not phones, which leaves 138 - 17 = 121.
    EXPECT_EQ(phoneSet().size(), 121);
    EXPECT_EQ(vowelSet().size(), 82);
    for (const QString &symbol : symbolTable().mid(0, 17))
        EXPECT_FALSE(phoneSet().contains(symbol)) << symbol.toStdString();
    EXPECT_TRUE(QSet<QString>(vowelSet()).subtract(phoneSet()).isEmpty()) << "every vowel is a phone";

    struct Case {
        QString symbol;
        bool phone;
        bool vowel;
    };
    // Syllabic consonants such as n̩ count as vowels here because they can carry stress.
    const std::vector<Case> cases = {
        {u"p"_s, true, false},     {u"tʃ"_s, true, false},  {u"æ"_s, true, true},   {u"n̩"_s, true, true},
        {u"kʰ"_s, true, false},    {u"ʈ͡ʂʰ"_s, true, false}, {u"ai"_s, true, true},  {u"ɻ̩"_s, true, true},
        {u"<sp>"_s, false, false}, {u"ɥ"_s, false, false},  {u"g"_s, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.symbol.toStdString());
        EXPECT_EQ(phoneSet().contains(c.symbol), c.phone);
        EXPECT_EQ(vowelSet().contains(c.symbol), c.vowel);
    }
}

TEST(Phone, EqualityHashAndTextForm)
{
    EXPECT_EQ((Phone{u"æ"_s, 1}), (Phone{u"æ"_s, 1}));
    EXPECT_NE((Phone{u"æ"_s, 1}), (Phone{u"æ"_s, 2}));
    EXPECT_NE((Phone{u"æ"_s, 1}), (Phone{u"ɛ"_s, 1}));
    EXPECT_EQ(qHash(Phone{u"æ"_s, 1}), qHash(Phone{u"æ"_s, 1}));
    // Stress is part of the identity: the repeated pair collapses, but the unstressed æ stays
    // separate, leaving two.
    EXPECT_EQ((QSet<Phone>{{u"æ"_s, 1}, {u"æ"_s, 1}, {u"æ"_s, 0}}.size()), 2);

    EXPECT_EQ((Phone{u"æ"_s, 1}).toString(), u"ˈæ"_s);
    EXPECT_EQ((Phone{u"ɪ"_s, 2}).toString(), u"ˌɪ"_s);
    EXPECT_EQ((Phone{u"p"_s, 0}).toString(), u"p"_s);
    EXPECT_EQ((Phone{u"ai"_s, 3}).toString(), u"ai"_s) << "tones have no mark";
}

// "sym:stress" for each phone, or the error message.
QString _parsed(const QString &text)
{
    const Result<PhoneList> phones = parsePhones(text);
    if (!phones)
        return u"error: "_s + phones.error().message;
    QStringList parts;
    for (const Phone &phone : *phones)
        parts.append(phone.symbol + u':' + QString::number(phone.stress));
    return parts.join(u' ');
}

TEST(ParsePhones, ReadsMarksAndRejectsBadPieces)
{
    struct Case {
        const char *name;
        QString text;
        QString expected;
    };
    // Text is split on spaces only, so a tab stays inside its piece. One leading mark is taken
    // off, and the rest must be a phone: "ˈˈæ" leaves "ˈæ", which is not. A mark with nothing
    // after it is skipped without an error. Parsing reports the first bad piece, so in "p x9 ˈl"
    // the stressed consonant is not mentioned.
    const std::vector<Case> cases = {
        {"primary stress first", u"ˈæ p ə l"_s, u"æ:1 p:0 ə:0 l:0"_s},
        {"primary stress last", u"h ə l ˈoʊ"_s, u"h:0 ə:0 l:0 oʊ:1"_s},
        {"secondary stress", u"ˌɪ n"_s, u"ɪ:2 n:0"_s},
        {"mark on a consonant", u"h ə ˈl oʊ"_s, u"error: 重音标在辅音 l 上"_s},
        {"runs of spaces", u"  p   b "_s, u"p:0 b:0"_s},
        {"a lone mark", u"ˈ"_s, u""_s},
        {"empty text", u""_s, u""_s},
        {"stressed consonant", u"ˈp"_s, u"error: 重音标在辅音 p 上"_s},
        {"ASCII g", u"g"_s, u"error: g 不在音素表内"_s},
        {"stressed Mandarin final", u"ˈai"_s, u"ai:1"_s},
        {"multi-character symbol kept whole", u"t͡ɕʰ ˌaɪɚ"_s, u"t͡ɕʰ:0 aɪɚ:2"_s},
        {"only one mark is read", u"ˈˈæ"_s, u"error: ˈæ 不在音素表内"_s},
        {"first bad piece reported", u"p x9 ˈl"_s, u"error: x9 不在音素表内"_s},
        {"special symbol is no phone", u"<sp>"_s, u"error: <sp> 不在音素表内"_s},
        {"only spaces separate", u"p\tb"_s, u"error: p\tb 不在音素表内"_s},
        {"lone surrogate", QString(QChar(0xD800)), u"error: "_s + QChar(0xD800) + u" 不在音素表内"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(_parsed(c.text), c.expected);
    }
    // _parsed shows only the message, so the error code is checked separately.
    EXPECT_EQ(parsePhones(u"g"_s).error().code, kPhoneFormatError);
}

} // namespace
