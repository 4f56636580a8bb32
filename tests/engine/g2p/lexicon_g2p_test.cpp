/*
 * Drives the reading of a text, from raw characters to phone ids and word spans, against small
 * tables that a fixture writes to a temporary folder. The usual order is to write the folder, load
 * it, tokenize, and compare the phones and spans rendered as text. Several tests also look into
 * the lexicon and the cache, because the source stored with a cached word tells which step
 * answered: dictionary, ending, model or spelling. The cache outlives a call to tokenize, so tests
 * that edit tables or cache work on their own object, not on the one the parameterized cases
 * share.
 */
#include "app/engine/g2p/lexicon_g2p.h"

#include "app/common/app_error.h"
#include "app/engine/text/word_limits.h"
#include "tests/engine/oov_fixture.h"
#include "tests/engine/phonemizer_fixture.h"
#include "tests/engine/token_description.h"
#include "tests/support/qt_printers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Words the tokenizer cases need beyond the default fixture.
PhonemizerFixture::Options _extraWords()
{
    PhonemizerFixture::Options options;
    // The read row has ɛ while the case ExceptionBeforeLexicon expects iː, so that case can tell
    // which table answered.
    options.append[u"lexicon.tsv"_s] = u"course\tk ˈɔː s\n"
                                       u"twenty\tt w ˈɛ n t i\n"
                                       u"four\tf ˈɔː ɹ\n"
                                       u"don't\td ˈoʊ n t\n"
                                       u"read\tɹ ˈɛ d\n"
                                       u"it\tˈɪ t\n"_s;
    // A phrase row of a single word, with a reading unlike the lexicon's. SingleWordIsNeverAPhrase
    // depends on it: hello must still come out as h ə l oʊ1.
    options.append[u"phrases.tsv"_s] = u"hello\tu\tə\n"_s;
    return options;
}

LexiconG2P _loaded(const PhonemizerFixture::Options &options = _extraWords())
{
    // The folder is removed when dir leaves scope, so the returned object must answer from memory
    // and cannot go back to its files.
    QTemporaryDir dir;
    // An ASSERT would not compile here, since it returns without a value; a failure is recorded
    // and the function goes on.
    EXPECT_TRUE(dir.isValid());
    LexiconG2P g2p;
    g2p.load(PhonemizerFixture::write(dir.path(), options));
    return g2p;
}

using TokenDescription::phones;
using TokenDescription::spans;

struct TokenizeCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // or underscores.
    const char *name;
    QString text;
    // Symbols separated by blanks. A digit after a phone is its stress in English words (1
    // primary, 2 secondary) and its tone in Han words.
    QString phones;
    // Each word with its half-open range of positions in the id list. Position 0 is <bos>, so the
    // four phones of hello take 1 to 4, written [1,5), <sp> is 5 and world starts at 6.
    QString spans;
};

class Tokenize : public testing::TestWithParam<TokenizeCase> {
protected:
    // Loaded once on first use and shared by all cases in the process. Words cached by one case
    // are still there for the next, so no case may change the tables or the cache.
    static LexiconG2P &g2p()
    {
        static LexiconG2P loaded = _loaded();
        return loaded;
    }
};

TEST_P(Tokenize, GivesPhonesAndSpans)
{
    const TokenizedText tokens = g2p().tokenize(GetParam().text);
    EXPECT_EQ(phones(tokens), GetParam().phones);
    EXPECT_EQ(spans(tokens), GetParam().spans);
}

// Some results depend on what the small tables lack. The letters table gives no phones for c, f,
// x, y or z, so the caf of café is spelled as the lone eɪ1 of its a, and xyz yields nothing, not
// even a pause. In x2024 the x vanishes the same way and twenty starts right at 1. Removing a
// hyphen glues its neighbours into one lookup: a-lot becomes alot, which is no phrase and is
// spelled. The third tone of 你 turns into 2 before 好, as Mandarin requires.
INSTANTIATE_TEST_SUITE_P(
    Cases, Tokenize,
    testing::Values(TokenizeCase{"Empty", u""_s, u"<bos> <eos>"_s, u""_s},
                    TokenizeCase{"RepeatedMarkCollapses", u"!!!"_s, u"<bos> ! <eos>"_s, u""_s},
                    TokenizeCase{"TwoWords", u"hello world"_s, u"<bos> h ə l oʊ1 <sp> w ɜː1 l d <eos>"_s,
                                 u"hello[1,5) world[6,10)"_s},
                    TokenizeCase{"CommaInsteadOfPause", u"Hello, world."_s, u"<bos> h ə l oʊ1 , w ɜː1 l d . <eos>"_s,
                                 u"hello[1,5) world[6,10)"_s},
                    TokenizeCase{"HyphenJoins", u"hello-world"_s, u"<bos> h ə l oʊ1 w ɜː1 l d <eos>"_s,
                                 u"helloworld[1,9)"_s},
                    TokenizeCase{"HyphenAfterBlankJoinsNothing", u"hello -world"_s,
                                 u"<bos> h ə l oʊ1 <sp> w ɜː1 l d <eos>"_s, u"hello[1,5) world[6,10)"_s},
                    TokenizeCase{"HyphenBeforeBlankJoinsNothing", u"hello- world"_s,
                                 u"<bos> h ə l oʊ1 <sp> w ɜː1 l d <eos>"_s, u"hello[1,5) world[6,10)"_s},
                    TokenizeCase{"DigitRunBecomesNumberWords", u"x2024"_s,
                                 u"<bos> t w ɛ1 n t i <sp> t w ɛ1 n t i <sp> f ɔː1 ɹ <eos>"_s,
                                 u"twenty[1,7) twenty[8,14) four[15,18)"_s},
                    TokenizeCase{"SpelledWordStressesItsLastLetter", u"\uE000NASA\uE001"_s,
                                 u"<bos> ɛ2 n eɪ2 ɛ2 s eɪ1 <eos>"_s, u"nasa[1,7)"_s},
                    TokenizeCase{"CurlyApostrophe", u"don’t"_s, u"<bos> d oʊ1 n t <eos>"_s, u"don't[1,5)"_s},
                    TokenizeCase{"StraightApostrophe", u"don't"_s, u"<bos> d oʊ1 n t <eos>"_s, u"don't[1,5)"_s},
                    TokenizeCase{"LetterOutsideAToZIsItsOwnToken", u"café"_s, u"<bos> eɪ1 <eos>"_s, u"caf[1,2)"_s},
                    TokenizeCase{"HanSyllables", u"你好"_s, u"<bos> n i2 <sp> x ɑu3 <eos>"_s, u"你[1,3) 好[4,6)"_s},
                    TokenizeCase{"EnglishThenHan", u"hello你好"_s, u"<bos> h ə l oʊ1 <sp> n i2 <sp> x ɑu3 <eos>"_s,
                                 u"hello[1,5) 你[6,8) 好[9,11)"_s},
                    TokenizeCase{"PauseBetweenHanWordsOnly", u"中国人好"_s,
                                 u"<bos> ʈ͡ʂ ʊŋ1 k uo2 ʐ ən2 <sp> x ɑu3 <eos>"_s, u"中[1,3) 国[3,5) 人[5,7) 好[8,10)"_s},
                    TokenizeCase{"NothingToSay", u"xyz"_s, u"<bos> <eos>"_s, u""_s},
                    TokenizeCase{"ExceptionBeforeLexicon", u"read"_s, u"<bos> ɹ iː1 d <eos>"_s, u"read[1,4)"_s},
                    TokenizeCase{"SingleWordIsNeverAPhrase", u"hello"_s, u"<bos> h ə l oʊ1 <eos>"_s, u"hello[1,5)"_s},
                    TokenizeCase{"PhraseWithOneListPerWord", u"of course"_s, u"<bos> ə v <sp> k ɔː1 s <eos>"_s,
                                 u"of[1,3) course[4,7)"_s},
                    TokenizeCase{"WholePhraseIsOneSpan", u"a lot"_s, u"<bos> ə1 l ɑː t <eos>"_s, u"a lot[1,5)"_s},
                    TokenizeCase{"NoPhraseAcrossAHyphen", u"a-lot"_s, u"<bos> eɪ1 <eos>"_s, u"alot[1,2)"_s},
                    TokenizeCase{"FunctionWordBeforeAVowel", u"the apple"_s, u"<bos> ð ɪ <sp> æ1 p ə l <eos>"_s,
                                 u"the[1,3) apple[4,8)"_s},
                    TokenizeCase{"FlappedTBetweenWords", u"it apple"_s, u"<bos> ɪ1 ɾ <sp> æ1 p ə l <eos>"_s,
                                 u"it[1,3) apple[4,8)"_s},
                    TokenizeCase{"DerivedPlural", u"apples"_s, u"<bos> æ1 p ə l z <eos>"_s, u"apples[1,6)"_s}),
    [](const testing::TestParamInfo<TokenizeCase> &info) { return std::string(info.param.name); });

TEST(LexiconG2P, EmptyBeforeLoad)
{
    LexiconG2P g2p;
    const TokenizedText tokens = g2p.tokenize(u"hello, world"_s);
    // Without tables both words fall silent, but the comma needs no table and stays.
    EXPECT_EQ(phones(tokens), u"<bos> , <eos>"_s);
    // Emptiness is about spoken words, not ids: three ids are present here.
    EXPECT_TRUE(tokens.isEmpty());
    // Ids 1 and 2 are <bos> and <eos>; they frame even a text that says nothing.
    EXPECT_EQ(tokens.ids.first(), 1);
    EXPECT_EQ(tokens.ids.last(), 2);
}

TEST(LexiconG2P, LoadsLexiconRowsAsWritten)
{
    PhonemizerFixture::Options options;
    // Five of the eight rows do not add a key of their own: no tab, no word, no phones, the
    // unknown phone qq, and the second hello, which replaces the first. A lone carriage return
    // ends a row as well, otherwise the spaced row would be lost in the one before it.
    options.replace[u"lexicon.tsv"_s] = u"hello\th ə l ˈoʊ\r\n"
                                        u"no tab here\n"
                                        u"\tw ˈɜː l d\n"
                                        u"empty\t\n"
                                        u"bad\tb ˈæ qq\n"
                                        u"Apple\tˈæ p ə l\n"
                                        u"hello\th ɛ l ˈoʊ\r"
                                        u" spaced \tˈæ\n"_s;
    QTemporaryDir dir;
    const QString folder = PhonemizerFixture::write(dir.path(), options);
    LexiconG2P g2p;
    // Entries already in the lexicon survive a load, whereas cached answers are dropped, since
    // they may no longer match the new tables.
    g2p.lexicon.insert(u"kept"_s, {Phone{u"k"_s, 0}});
    g2p.cache.insert(u"stale"_s, {{}, u"empty"_s});

    // The file or its folder may be named.
    g2p.load(folder + u"/lexicon.tsv"_s);
    const QStringList keys = {u" spaced "_s, u"Apple"_s, u"hello"_s, u"kept"_s};
    QStringList loaded = g2p.lexicon.keys();
    // Sorting gives a fixed order to compare: blank, then upper case, then lower case.
    loaded.sort();
    EXPECT_EQ(loaded, keys);
    EXPECT_EQ(g2p.lexicon.value(u"hello"_s), parsePhones(u"h ɛ l ˈoʊ"_s).value());
    EXPECT_TRUE(g2p.cache.isEmpty());
    // Naming the lexicon file still loads the other tables beside it.
    EXPECT_TRUE(g2p.zh.ready());
    EXPECT_TRUE(g2p.unitPattern.has_value());

    // Keys are stored as written but looked up in lower case.
    EXPECT_EQ(phones(g2p.tokenize(u"Apple"_s)), u"<bos> eɪ1 <eos>"_s);

    LexiconG2P byFolder;
    byFolder.load(folder);
    // The same keys as above without kept, which was put in by hand.
    EXPECT_EQ(byFolder.lexicon.size(), 3);
}

TEST(LexiconG2P, LoadFailures)
{
    QTemporaryDir dir;
    PhonemizerFixture::Options noLexicon;
    // The lexicon is the one table here whose absence makes load throw.
    noLexicon.omit << u"lexicon.tsv"_s;
    LexiconG2P missing;
    // Each write gets a subfolder of its own, so files of one setup cannot leak into the next.
    EXPECT_THROW(missing.load(PhonemizerFixture::write(dir.path() + u"/a"_s, noLexicon)), AppError);

    PhonemizerFixture::Options badTable;
    // The unknown phone qq is fatal in the exceptions table, while in the lexicon it only costs
    // the row.
    badTable.replace[u"exceptions.tsv"_s] = u"read\tɹ ˈqq d\n"_s;
    LexiconG2P bad;
    EXPECT_THROW(bad.load(PhonemizerFixture::write(dir.path() + u"/b"_s, badTable)), AppError);

    // Optional parts may be missing: the rest still works.
    PhonemizerFixture::Options sparse;
    sparse.omit << u"zh_chars.tsv"_s << u"units.tsv"_s << u"phrases.tsv"_s;
    LexiconG2P partial;
    partial.load(PhonemizerFixture::write(dir.path() + u"/c"_s, sparse));
    EXPECT_FALSE(partial.zh.ready());
    // Without the Han tables 你好 leaves neither phones nor a pause behind.
    EXPECT_EQ(phones(partial.tokenize(u"hello你好"_s)), u"<bos> h ə l oʊ1 <eos>"_s);
}

TEST(LexiconG2P, CachesEveryLookupIncludingFailures)
{
    LexiconG2P g2p = _loaded();
    g2p.tokenize(u"hello apples xyz"_s);
    EXPECT_EQ(g2p.cache.value(u"hello"_s).source, u"dictionary"_s);
    // The lexicon has apple but not apples, so the plural is derived and cached under the full
    // word.
    EXPECT_EQ(g2p.cache.value(u"apples"_s).source, u"ending"_s);
    // A failed word is stored too, with no phones and the source empty, which spares a repeated
    // search through all the steps.
    EXPECT_EQ(g2p.cache.value(u"xyz"_s), (LexiconG2P::CachedWord{{}, u"empty"_s}));

    // A later answer comes from the cache, not from the tables.
    g2p.cache[u"xyz"_s] = {parsePhones(u"z ˈɪ p"_s).value(), u"dictionary"_s};
    EXPECT_EQ(phones(g2p.tokenize(u"xyz"_s)), u"<bos> z ɪ1 p <eos>"_s);
}

TEST(LexiconG2P, SpelledWordWithoutLettersTableFallsThrough)
{
    PhonemizerFixture::Options options = _extraWords();
    // An empty letters table leaves the speller with nothing to say for any letter.
    options.replace[u"letters.tsv"_s] = QString();
    LexiconG2P g2p = _loaded(options);
    const TokenizedText tokens = g2p.tokenize(u"\uE000NASA\uE001 world"_s);
    // The silent word takes no position, so world starts directly after <bos>.
    EXPECT_EQ(spans(tokens), u"world[1,5)"_s);
    EXPECT_EQ(g2p.cache.value(u"nasa"_s).source, u"empty"_s);

    // A marker that opens no complete spelled word is accepted quietly.
    EXPECT_EQ(spans(g2p.tokenize(u"\uE000 world \uE001\uE0001\uE001"_s)), u"world[1,5)"_s);
}

TEST(LexiconG2P, DerivedWordsSettleTheirStress)
{
    PhonemizerFixture::Options options;
    // The texts below do not ask for hellos or apples. They are the inflected forms that let hello
    // and apple count as parts of a compound, by the rule the morphology tests check.
    options.append[u"lexicon.tsv"_s] = u"hellos\th ə l ˈoʊ z\n"
                                       u"apples\tˈæ p ə l z\n"
                                       u"twotone\tt ˈuː t ˈoʊ n\n"_s;
    LexiconG2P g2p = _loaded(options);

    // Compound: the secondary stress of the right part, next to the primary
    // one, is dropped.
    EXPECT_EQ(phones(g2p.tokenize(u"helloapple"_s)), u"<bos> h ə l oʊ1 æ p ə l <eos>"_s);
    // Only the last primary stress stays; the one before it becomes
    // secondary and then, beside the primary, unstressed.
    EXPECT_EQ(phones(g2p.tokenize(u"twotones"_s)), u"<bos> t uː t oʊ1 n z <eos>"_s);
    EXPECT_EQ(g2p.cache.value(u"twotones"_s).source, u"ending"_s);
}

TEST(LexiconG2P, HomographsReadTheirSentence)
{
    PhonemizerFixture::Options options;
    // With no weights the bias alone decides when no rule applies: -1 gives lead its noun sense,
    // ɛ. The only sense of read has ɛ as well, so an iː for read cannot come from this table.
    options.replace[u"homographs.json"_s] = uR"({
      "pooled": {"bias": 0, "weights": {}},
      "plural_bases": ["lead"],
      "words": {
        "lead": {"senses": [{"id": "metal", "role": "n", "phones": "l ˈɛ d"},
                            {"id": "v", "role": "v", "phones": "l ˈiː d"}],
                 "model": {"kind": "noun-verb", "bias": -1, "weights": {}}},
        "read": {"senses": [{"id": "past", "role": "v", "phones": "ɹ ˈɛ d"}],
                 "model": {"kind": "noun-verb", "bias": 1, "weights": {}}}
      }
    })"_s;
    // Picks sense v, with iː, when the next word is "the"; the dashes leave the other columns
    // unused.
    options.replace[u"homograph_rules.tsv"_s] = u"lead\tv\tnext: the\t-\t-\t-\n"_s;
    options.append[u"lexicon.tsv"_s] = u"twenty\tt w ˈɛ n t i\nfour\tf ˈɔː ɹ\n"_s;
    LexiconG2P g2p = _loaded(options);

    // The rule looks at the next word of the whole text's word list, in
    // which a hyphen is no word and a digit run counts as its number words.
    EXPECT_EQ(phones(g2p.tokenize(u"hello-world lead the apple"_s)),
              u"<bos> h ə l oʊ1 w ɜː1 l d <sp> l iː1 d <sp> ð ɪ <sp> æ1 p ə l <eos>"_s);
    EXPECT_EQ(phones(g2p.tokenize(u"x2024 lead the apple"_s)),
              u"<bos> t w ɛ1 n t i <sp> t w ɛ1 n t i <sp> f ɔː1 ɹ <sp> l iː1 d <sp> ð ɪ <sp> æ1 p ə l <eos>"_s);
    // No rule matches before world, so the model's bias settles on the noun.
    EXPECT_EQ(phones(g2p.tokenize(u"lead world"_s)), u"<bos> l ɛ1 d <sp> w ɜː1 l d <eos>"_s);
    // Being listed in plural_bases lets leads take the sense chosen for lead, here iː by the rule,
    // and add the plural z.
    EXPECT_EQ(phones(g2p.tokenize(u"leads the apple"_s)), u"<bos> l iː1 d z <sp> ð ɪ <sp> æ1 p ə l <eos>"_s);
    // The exceptions table overrides the chooser.
    EXPECT_EQ(phones(g2p.tokenize(u"read"_s)), u"<bos> ɹ iː1 d <eos>"_s);
    // The reading depends on the neighbours, so a cached one would carry the first sentence's
    // choice into all later ones.
    EXPECT_FALSE(g2p.cache.contains(u"lead"_s));

    // Deep into a long text the chooser sees the same neighbours: after the
    // words the tokenizer has let go, and across the cut of a clause that
    // grew too long (the 1,024th word is "lead", its next word is cut off).
    for (int before : {1023, 3000}) {
        // With 1,023 words before it, lead is the last word ahead of the cut and "the" lies beyond
        // it; with 3,000 it is word 3,001, long after the early words are gone.
        const QString read = phones(g2p.tokenize(u"apple "_s.repeated(before) + u"lead the apple"_s));
        EXPECT_TRUE(read.contains(u"l iː1 d"_s) && !read.contains(u"l ɛ1 d"_s)) << before;
    }
}

TEST(LexiconG2P, OutOfVocabularyModelBeforeSpelling)
{
    QTemporaryDir dir;
    const QString folder = PhonemizerFixture::write(dir.path());
    // The model goes into the same folder and must be there before load reads it.
    OovFixture::write(folder, OovFixture::letterCopy(u"zip"_s, {u"Z"_s, u"IH1"_s, u"P"_s}, {1, 2, 3}));
    LexiconG2P g2p;
    g2p.load(folder);

    // The ending of zip's follows the voiceless p, hence s and not z. The source stays oov,
    // because the stem came from the model.
    EXPECT_EQ(phones(g2p.tokenize(u"zip zip's"_s)), u"<bos> z ɪ1 p <sp> z ɪ1 p s <eos>"_s);
    EXPECT_EQ(g2p.cache.value(u"zip"_s).source, u"oov"_s);
    EXPECT_EQ(g2p.cache.value(u"zip's"_s).source, u"oov"_s);
    // No letter of the model's alphabet: spelled instead.
    EXPECT_EQ(phones(g2p.tokenize(u"bb"_s)), u"<bos> b iː2 b iː1 <eos>"_s);
    EXPECT_EQ(g2p.cache.value(u"bb"_s).source, u"letters"_s);
}

TEST(LexiconG2P, WordsPastTheReadLimitAreSpelled)
{
    QTemporaryDir dir;
    PhonemizerFixture::Options options;
    // Without names for z, i and p the overlong word would end as empty instead of letters.
    options.append[u"letters.tsv"_s] = u"z\tz ˈiː\ni\tˈaɪ\np\tp ˈiː\n"_s;
    const QString folder = PhonemizerFixture::write(dir.path(), options);
    OovFixture::write(folder, OovFixture::letterCopy(u"zip"_s, {u"Z"_s, u"IH1"_s, u"P"_s}, {1, 2, 3}));
    LexiconG2P g2p;
    g2p.load(folder);

    // Twenty-two copies make 66 letters, enough only while the limit is no higher than that, since
    // left() returns a shorter text whole.
    const QString longest = u"zip"_s.repeated(22).left(kLongestReadWord);
    const QString tooLong = longest + u"i"_s;
    g2p.tokenize(longest + u" "_s + tooLong);
    EXPECT_EQ(g2p.cache.value(longest).source, u"oov"_s);
    EXPECT_EQ(g2p.cache.value(tooLong).source, u"letters"_s);
}

TEST(LexiconG2P, SymbolOutsideThePhoneSetIsUnknown)
{
    LexiconG2P g2p = _loaded();
    // Put straight into the map, because a lexicon row with an unknown phone is dropped on
    // loading.
    g2p.lexicon.insert(u"odd"_s, {Phone{u"ɑː"_s, 1}, Phone{u"?"_s, 0}});
    // The unknown phone becomes <unk> instead of being left out, so each phone still has one
    // position.
    EXPECT_EQ(phones(g2p.tokenize(u"odd world"_s)), u"<bos> ɑː1 <unk> <sp> w ɜː1 l d <eos>"_s);
}

TEST(LexiconG2P, SpansNeverCoverSpecialsOrPunctuation)
{
    LexiconG2P g2p = _loaded();
    const TokenizedText tokens =
        g2p.tokenize(u"\"Hello,\" said the world (of course) — 你好中国! A lot... xyz apples?"_s);
    // Starting from 0 lets a span at position 0 through the order check; it would then fail below,
    // because <bos> is no phone.
    int previousEnd = 0;
    for (const WordSpan &span : tokens.words) {
        // Equal is allowed: Han characters of one word touch, as in 中[1,3) 国[3,5).
        EXPECT_GE(span.start, previousEnd);
        EXPECT_LT(span.start, span.end);
        for (int i = span.start; i < span.end; ++i)
            EXPECT_TRUE(phoneSet().contains(symbolTable().at(tokens.ids.at(i)))) << span.text.toStdString();
        previousEnd = span.end;
    }
    EXPECT_EQ(tokens.ids.first(), 1);
    EXPECT_EQ(tokens.ids.last(), 2);
}

} // namespace
