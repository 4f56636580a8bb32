/*
 * Checks the Chinese converter stage by stage: reading its tables, cutting text into words,
 * turning words into pinyin syllables, splitting those into phones and changing tones. Several
 * tests take a converter from _loaded, which writes fixture tables to a temporary folder and loads
 * them. Others put entries straight into the converter's maps, so one stage can be tried without
 * preparing files. Where whole syllables matter, _describe flattens them to strings that read well
 * in a failed comparison.
 */
#include "app/engine/g2p/zh_g2p.h"

#include "app/common/app_error.h"
#include "tests/engine/phonemizer_fixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The converter loaded from the default fixture folder.
ZhG2P _loaded(const PhonemizerFixture::Options &options = {})
{
    // The folder is deleted when this function returns, so the converter may not go back to its
    // files after load.
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    PhonemizerFixture::write(dir.path(), options);
    ZhG2P zh;
    zh.load(dir.path());
    return zh;
}

// One line per syllable: "text pinyin phones" with each phone's tone after
// its symbol, and "*" before the text of a word's first syllable; words other
// than the syllable's text are shown as "text/word".
QStringList _describe(const QList<ZhSyllable> &syllables)
{
    QStringList lines;
    for (const ZhSyllable &s : syllables) {
        QStringList phones;
        // A stress of 0 is left out, so zhong1 shows as an initial without a digit, then ʊŋ1.
        for (const Phone &phone : s.phones)
            phones.append(phone.stress == 0 ? phone.symbol : phone.symbol + QString::number(phone.stress));
        QString line = s.wordStart ? u"*"_s : QString();
        line += s.text;
        if (s.word != s.text)
            line += u'/' + s.word;
        lines.append(line + u' ' + s.pinyin + u' ' + phones.join(u' '));
    }
    return lines;
}

TEST(ZhG2P, LoadsTheThreeTables)
{
    const ZhG2P zh = _loaded();
    EXPECT_TRUE(zh.ready());
    EXPECT_EQ(zh.chars.value(u"卅"_s), u"san1 shi2"_s);
    EXPECT_EQ(zh.phrases.value(u"中国人"_s), u"zhong1 guo2 ren2"_s);
    EXPECT_EQ(zh.pinyin.value(u"zhong"_s), u"ʈ͡ʂʊŋ"_s);
    // Each phrase key adds itself and every shorter beginning: 中华人民 gives 中, 中华, 中华人 and 中华人民. The
    // whole set is compared, which also catches surplus entries.
    const QSet<QString> expected = {u"中"_s,     u"中国"_s,     u"中国人"_s, u"中华"_s,
                                    u"中华人"_s, u"中华人民"_s, u"一"_s,     u"一个"_s};
    EXPECT_EQ(zh.prefixes, expected);
}

TEST(ZhG2P, TableLinesTakenAsTheyAre)
{
    PhonemizerFixture::Options options;
    // The text mixes \r\n, a lone \r and \n, and its last line has no line end. The line without a
    // tab and the one with an empty key must leave no entry, while an empty value after a tab
    // still makes one.
    options.replace[u"zh_chars.tsv"_s] = u"中\tzhong1 \r\n 国\tguo2\rno tab\n\tyi1\n#\tsharp1\n中\tzhong4\n甲\t"_s;
    const ZhG2P zh = _loaded(options);
    const QHash<QString, QString> expected = {
        {u"中"_s, u"zhong4"_s}, // a later line replaces
        {u" 国"_s, u"guo2"_s},  // no trimming of keys
        {u"#"_s, u"sharp1"_s},  // no comment lines
        {u"甲"_s, u""_s},
    };
    EXPECT_EQ(zh.chars, expected);
}

TEST(ZhG2P, MissingOrUnreadableTables)
{
    struct Case {
        const char *name;
        QStringList omit;
        bool ready;
    };
    // Phrases are optional, since text can still be read character by character. Losing either the
    // characters or the pinyin leaves the converter not ready.
    const std::vector<Case> cases = {
        {"all three", {}, true},
        {"no phrases", {u"zh_phrases.tsv"_s}, true},
        {"no characters", {u"zh_chars.tsv"_s}, false},
        {"no pinyin", {u"zh_pinyin.tsv"_s}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PhonemizerFixture::Options options;
        options.omit = c.omit;
        const ZhG2P zh = _loaded(options);
        EXPECT_EQ(zh.ready(), c.ready);
    }

    // A folder that does not exist is no error to load: the maps stay empty, and phonemize then
    // answers with an empty list.
    ZhG2P empty;
    EXPECT_NO_THROW(empty.load(u"/nonexistent/phonemizer"_s));
    EXPECT_FALSE(empty.ready());
    EXPECT_TRUE(empty.phonemize(u"中国"_s).isEmpty());

    QTemporaryDir dir;
    PhonemizerFixture::Options options;
    // A file that is there but cannot be read differs from a missing one: load throws. It does not
    // roll back, so the characters read before the phrases stay.
    options.unreadable = {u"zh_phrases.tsv"_s};
    PhonemizerFixture::write(dir.path(), options);
    ZhG2P zh;
    EXPECT_THROW(zh.load(dir.path()), AppError);
    EXPECT_FALSE(zh.chars.isEmpty()) << "files before the failure were read";
}

TEST(ZhG2P, LoadingAnotherFolderAdds)
{
    PhonemizerFixture::Options options;
    options.replace[u"zh_phrases.tsv"_s] = u"天天\ttian1 tian1\n"_s;
    options.omit = {u"zh_chars.tsv"_s};
    QTemporaryDir dir;
    PhonemizerFixture::write(dir.path(), options);

    ZhG2P zh = _loaded();
    zh.load(dir.path());
    EXPECT_TRUE(zh.phrases.contains(u"中国"_s));
    EXPECT_TRUE(zh.phrases.contains(u"天天"_s));
    EXPECT_TRUE(zh.prefixes.contains(u"中华人"_s));
    EXPECT_TRUE(zh.prefixes.contains(u"天"_s));
    EXPECT_TRUE(zh.chars.contains(u"中"_s)) << "a missing file leaves its map as it was";
}

// Every prefix of a phrase key is kept, so keys past the limit are skipped.
TEST(ZhG2P, PhraseKeysPastTheLimitAreSkipped)
{
    // One repeated character gives exactly one prefix per length, so the set's size equals the
    // limit. The second key is one character longer and must add neither a phrase nor a prefix.
    const QString longest = QString(kLongestZhPhrase, u'天');
    PhonemizerFixture::Options options;
    options.replace[u"zh_phrases.tsv"_s] = longest + u"\ttian1\n"_s + longest + u"人\tren2\n"_s;
    const ZhG2P zh = _loaded(options);
    EXPECT_EQ(zh.phrases.keys(), QStringList{longest});
    EXPECT_TRUE(zh.prefixes.contains(longest));
    EXPECT_EQ(zh.prefixes.size(), kLongestZhPhrase);
}

TEST(ZhG2P, IsHanCoversTheUnifiedIdeographs)
{
    EXPECT_FALSE(ZhG2P::isHan(0x4DFF));
    EXPECT_TRUE(ZhG2P::isHan(0x4E00));
    EXPECT_TRUE(ZhG2P::isHan(0x9FFF));
    EXPECT_FALSE(ZhG2P::isHan(0xA000));
    EXPECT_FALSE(ZhG2P::isHan(U'a'));
    EXPECT_FALSE(ZhG2P::isHan(0x20000)) << "extension B lies outside";
}

TEST(ZhG2P, CutsByForwardMaximumMatching)
{
    const ZhG2P zh = _loaded();
    struct Case {
        const char *name;
        QString text;
        QStringList words;
    };
    // A word grows while the text read so far begins some phrase. If phrases were passed on the
    // way, the word ends at the longest: 中国人民 gives 中国人 and 民. If none was, the whole stretch is
    // kept, so 中华好 gives 中华 and 好.
    const std::vector<Case> cases = {
        {"longest phrase wins", u"中国人"_s, {u"中国人"_s}},
        {"phrase then single character", u"中国好"_s, {u"中国"_s, u"好"_s}},
        {"character that starts no phrase", u"好中国"_s, {u"好"_s, u"中国"_s}},
        {"proper prefix of a long phrase, no shorter phrase", u"中华好"_s, {u"中华"_s, u"好"_s}},
        {"prefix that runs to the end", u"中华人"_s, {u"中华人"_s}},
        {"prefix of a phrase alone", u"中"_s, {u"中"_s}},
        {"whole long phrase", u"中华人民中国"_s, {u"中华人民"_s, u"中国"_s}},
        {"falls back to the last phrase seen", u"中国人民"_s, {u"中国人"_s, u"民"_s}},
        {"empty", u""_s, {}},
        {"non-Han code units one by one", u"a，"_s, {u"a"_s, u"，"_s}},
        {"lone surrogate", QString(QChar(0xD800)) + u"中国"_s, {QString(QChar(0xD800)), u"中国"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zh.cut(c.text), c.words);
    }
}

TEST(ZhG2P, CutOfLongTextStaysLinear)
{
    // Every position starts the prefix 中华 of a longer phrase that never
    // completes: each word must still stop after two characters.
    const ZhG2P zh = _loaded();
    // That is 50,000 characters. 中华中 begins no phrase, so the look ahead from each word ends
    // there, however much text follows.
    const QStringList words = zh.cut(u"中华"_s.repeated(25000));
    EXPECT_EQ(words.size(), 25000);
    EXPECT_EQ(words.back(), u"中华"_s);
}

TEST(ZhG2P, PhonemizesWordsIntoSyllables)
{
    const ZhG2P zh = _loaded();
    struct Case {
        const char *name;
        QString text;
        QStringList syllables;
    };
    // A word that is no phrase, such as 中华, is read character by character but stays one word in
    // the result. 卅 is read as the two syllables san1 shi2, which one character cannot share out,
    // so both carry the whole word and only the first is marked as its start.
    const std::vector<Case> cases = {
        {"phrase with one syllable per character",
         u"中国人"_s,
         {u"*中/中国人 zhong1 ʈ͡ʂ ʊŋ1"_s, u"国/中国人 guo2 k uo2"_s, u"人/中国人 ren2 ʐ ən2"_s}},
        {"first character starts no phrase: read from the characters",
         u"大中国"_s,
         {u"*大 da4 t ɑ4"_s, u"*中/中国 zhong1 ʈ͡ʂ ʊŋ1"_s, u"国/中国 guo2 k uo2"_s}},
        {"prefix word read character by character",
         u"中华好"_s,
         {u"*中/中华 zhong1 ʈ͡ʂ ʊŋ1"_s, u"华/中华 hua2 x wɑ2"_s, u"*好 hao3 x ɑu3"_s}},
        {"more syllables than characters: the whole word is the text",
         u"卅"_s,
         {u"*卅 san1 s an1"_s, u"卅 shi2 ʂ ɻ̩2"_s}},
        {"final without initial, neutral tone", u"去了"_s, {u"*去 qu4 t͡ɕʰ y4"_s, u"*了 le5 l ɤ5"_s}},
        {"initial without a symbol id is left out", u"月"_s, {u"*月 yue4 ɛ4"_s}},
        {"unknown character skipped", u"龘好"_s, {u"*好 hao3 x ɑu3"_s}},
        {"text that is not Han", u"中国abc，"_s, {u"*中/中国 zhong1 ʈ͡ʂ ʊŋ1"_s, u"国/中国 guo2 k uo2"_s}},
        {"empty", u""_s, {}},
        {"only punctuation", u"，。！"_s, {}},
        {"lone surrogate", QString(QChar(0xDC00)), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(_describe(zh.phonemize(c.text)), c.syllables);
    }
}

// The tone digit is taken off, the rest is looked up in the pinyin table, and the phone string
// found there is divided into an initial and one final, or else into a run of finals. The tone
// goes on the only final, or on the second of several.
TEST(ZhG2P, SplitsPinyinIntoInitialAndFinal)
{
    // Each case reads 甲 as "t3" (or the given syllable) with the given
    // phone string in the pinyin table.
    struct Case {
        const char *name;
        QString phones;
        QString syllable;
        QString expected; // "" when the syllable yields no phones
    };
    // In paiou, p is an initial but aiou is no single final, so p is dropped and the finals give
    // ai ou3. The 6 of t6 is not taken off, so no table entry matches; t0 loses its digit and
    // gives phones without a tone.
    const std::vector<Case> cases = {
        {"aspirated retroflex before its plain form", u"ʈ͡ʂʰu"_s, u"t3"_s, u"ʈ͡ʂʰ u3"_s},
        {"aspirated stop", u"tʰiɛn"_s, u"t3"_s, u"tʰ iɛn3"_s},
        {"glide initial", u"wo"_s, u"t3"_s, u"w o3"_s},
        {"a final alone", u"ai"_s, u"t3"_s, u"ai3"_s},
        {"two finals: tone on the second", u"aiou"_s, u"t3"_s, u"ai ou3"_s},
        {"three finals: tone on the second", u"aiouan"_s, u"t3"_s, u"ai ou3 an"_s},
        {"longest final first", u"iaŋ"_s, u"t3"_s, u"iaŋ3"_s},
        {"unknown units skipped", u"ai?ou"_s, u"t3"_s, u"ai ou3"_s},
        {"initial whose rest is no single final is dropped", u"paiou"_s, u"t3"_s, u"ai ou3"_s},
        {"nothing recognisable", u"???"_s, u"t3"_s, u""_s},
        {"no tone digit", u"wo"_s, u"t"_s, u"w o"_s},
        {"tone digit 0", u"wo"_s, u"t0"_s, u"w o"_s},
        {"a 6 is no tone digit", u"wo"_s, u"t6"_s, u""_s},
        {"no pinyin entry", u"wo"_s, u"x3"_s, u""_s},
        {"empty pinyin entry", u""_s, u"t3"_s, u""_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ZhG2P zh;
        zh.chars.insert(u"甲"_s, c.syllable);
        zh.pinyin.insert(u"t"_s, c.phones);
        const QList<ZhSyllable> syllables = zh.phonemize(u"甲"_s);
        QStringList phones;
        for (const ZhSyllable &s : syllables) {
            for (const Phone &phone : s.phones)
                phones.append(phone.stress == 0 ? phone.symbol : phone.symbol + QString::number(phone.stress));
        }
        EXPECT_EQ(phones.join(u' '), c.expected);
    }
}

TEST(ZhG2P, ChangesTonesOfYiBuAndThirdTones)
{
    ZhG2P zh = _loaded();
    zh.chars.insert(u"壹"_s, u"yi1"_s); // another character read yi1
    zh.chars.insert(u"乙"_s, u"da"_s);  // a syllable without tone digit
    struct Case {
        const char *name;
        QString text;
        QString tones; // the tone of each syllable after the changes
    };
    // Each rule looks at the next syllable's tone as the tables give it. 一不要 starts as 1 4 4: yi
    // sees the 4 of bu and becomes 2, then bu sees the 4 of yao and becomes 2. Had yi looked at
    // bu's changed tone, the rule for a fourth tone would not have applied.
    const std::vector<Case> cases = {
        {"yi before a fourth tone", u"一个"_s, u"2 4"_s},
        {"yi before a first tone", u"一天"_s, u"4 1"_s},
        {"yi across a word boundary", u"一去"_s, u"2 4"_s},
        {"yi before a third tone", u"一好"_s, u"4 3"_s},
        {"any character read yi1", u"壹天"_s, u"4 1"_s},
        {"yi before a toneless syllable", u"一乙"_s, u"4 0"_s},
        {"toneless syllable never changes", u"乙一"_s, u"0 1"_s},
        {"bu before a fourth tone", u"不要"_s, u"2 4"_s},
        {"bu before a third tone", u"不好"_s, u"4 3"_s},
        {"two third tones", u"你好"_s, u"2 3"_s},
        {"three third tones", u"我很好"_s, u"2 2 3"_s},
        {"rules read the tones before any change", u"一不要"_s, u"2 2 4"_s},
        {"yi before yi", u"一一"_s, u"4 1"_s},
        {"single syllable: yi", u"一"_s, u"1"_s},
        {"single syllable: bu", u"不"_s, u"4"_s},
        {"single syllable: third tone", u"好"_s, u"3"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList tones;
        for (const ZhSyllable &s : zh.phonemize(c.text)) {
            // One phone at most carries the syllable's tone and the others hold 0, so the largest
            // stress is the tone, and a toneless syllable gives 0.
            int tone = 0;
            for (const Phone &phone : s.phones)
                tone = std::max(tone, phone.stress);
            tones.append(QString::number(tone));
        }
        EXPECT_EQ(tones.join(u' '), c.tones);
    }

    // Only the tone changes: the syllable keeps the table's pinyin and the
    // initial keeps stress 0.
    EXPECT_EQ(_describe(zh.phonemize(u"一个"_s)), (QStringList{u"*一/一个 yi1 i2"_s, u"个/一个 ge4 k ɤ4"_s}));
    // Both characters start a word here, so the third-tone rule also reaches across word
    // boundaries.
    EXPECT_EQ(_describe(zh.phonemize(u"你好"_s)), (QStringList{u"*你 ni3 n i2"_s, u"*好 hao3 x ɑu3"_s}));
}

} // namespace
