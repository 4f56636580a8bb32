/*
 * Loads phonemizer tables from folders written by PhonemizerFixture and checks what they hold
 * afterwards. A test describes its folder with options that replace, extend, leave out or spoil
 * single files; _load writes the folder, calls loadFrom and turns an AppError into its message.
 * Tables are inspected after failed loads too, because rows read before the error stay. Together
 * the tests fix the row format, the order in which several files are read, and the rule that a
 * load adds to what is already there.
 */
#include "app/engine/g2p/g2p_tables.h"

#include "app/common/app_error.h"
#include "tests/engine/phonemizer_fixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A text that does not parse fails the test but still returns an empty list, so the error result
// is never dereferenced. EXPECT is used because the ASSERT macros do not compile in a function
// that returns a value.
PhoneList _phones(const QString &text)
{
    const Result<PhoneList> phones = parsePhones(text);
    EXPECT_TRUE(phones.ok()) << text.toStdString();
    return phones.ok() ? *phones : PhoneList{};
}

// Loads a fixture folder changed by options; the message of a failed load,
// empty when it succeeded.
QString _load(G2pTables &tables, const PhonemizerFixture::Options &options)
{
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    PhonemizerFixture::write(dir.path(), options);
    try {
        tables.loadFrom(dir.path());
    } catch (const AppError &error) {
        return error.message();
    }
    return {};
}

TEST(G2pTables, StartsEmpty)
{
    const G2pTables tables;
    EXPECT_TRUE(tables.exceptions.isEmpty());
    EXPECT_TRUE(tables.phrases.isEmpty());
    EXPECT_TRUE(tables.chat.isEmpty());
    // The starting length is one even without phrases, and a load without the phrase file leaves
    // it there.
    EXPECT_EQ(tables.maxPhraseWords, 1);
}

TEST(G2pTables, LoadsEverySevenTables)
{
    G2pTables tables;
    ASSERT_EQ(_load(tables, {}), QString());

    EXPECT_EQ(tables.exceptions.value(u"read"_s), _phones(u"ɹ ˈiː d"_s));
    // The last field is the optional strong form: the has one, while of has none and must give
    // nullopt rather than an empty phone list.
    EXPECT_EQ(tables.functionWords.value(u"the"_s), (FunctionWord{u"u"_s, _phones(u"ð ə"_s), _phones(u"ð ˈiː"_s)}));
    EXPECT_EQ(tables.functionWords.value(u"of"_s), (FunctionWord{u"u"_s, _phones(u"ə v"_s), std::nullopt}));
    // phones holds one list for each piece of the phrase, and the pieces need not match the words
    // in number: a lot is two words in one piece. maxPhraseWords counts the words of the key, so
    // both entries give 2.
    EXPECT_EQ(tables.phrases.value(u"of course"_s),
              (PhraseEntry{u"s"_s, {_phones(u"ə v"_s), _phones(u"k ˈɔː s"_s)}, std::nullopt}));
    EXPECT_EQ(tables.phrases.value(u"a lot"_s),
              (PhraseEntry{u"u"_s, {_phones(u"ə l ˈɑː t"_s)}, _phones(u"ˈeɪ l ˈɑː t"_s)}));
    EXPECT_EQ(tables.maxPhraseWords, 2);
    EXPECT_EQ(tables.letters.value(u"b"_s), _phones(u"b ˈiː"_s));
    EXPECT_EQ(tables.units.value(u"km"_s), (UnitWord{u"kilometer"_s, u"kilometers"_s}));
    EXPECT_EQ(tables.unitsCased.value(u"MB"_s), (UnitWord{u"megabyte"_s, u"megabytes"_s}));
    // A unit stored with its case stays out of the other table, so mb in lower case is not found
    // there.
    EXPECT_FALSE(tables.units.contains(u"mb"_s));
    EXPECT_EQ(tables.abbreviations.value(u"mr"_s), (Abbreviation{u"title"_s, u"mister"_s}));
    EXPECT_EQ(tables.chat.value(u"btw"_s), (ChatEntry{u"by the way"_s, true}));
    EXPECT_EQ(tables.chat.value(u"lol"_s), (ChatEntry{u"-"_s, false}));
    EXPECT_EQ(tables.chat.value(u"omg"_s), (ChatEntry{u"*omg"_s, false}));
}

TEST(G2pTables, RowReaderRules)
{
    struct Case {
        const char *name;
        QString file;
        QString content;
        std::function<void(const G2pTables &)> check;
    };
    const std::vector<Case> cases = {
        {"comments and empty lines add nothing", u"exceptions.tsv"_s, u"# comment\tp\n\n   \n  # indented\tp\n"_s,
         [](const G2pTables &t) { EXPECT_TRUE(t.exceptions.isEmpty()); }},
        {"trailing TAB gives three cells", u"function_words.tsv"_s, u"and\tu\tə n d\t\n"_s,
         [](const G2pTables &t) {
             EXPECT_EQ(t.functionWords.value(u"and"_s), (FunctionWord{u"u"_s, _phones(u"ə n d"_s), std::nullopt}));
         }},
        {"empty strong cell means no strong form", u"function_words.tsv"_s, u"and\tu\tə n d\t\tx\n"_s,
         [](const G2pTables &t) { EXPECT_EQ(t.functionWords.value(u"and"_s).strong, std::nullopt); }},
        {"short rows ignored, extra cells ignored", u"exceptions.tsv"_s, u"lone\nword\tp\textra\n"_s,
         [](const G2pTables &t) {
             EXPECT_EQ(t.exceptions.keys(), QStringList{u"word"_s});
             EXPECT_EQ(t.exceptions.value(u"word"_s), _phones(u"p"_s));
         }},
        {"later row replaces", u"letters.tsv"_s, u"a\tˈæ\na\tˈeɪ\n"_s,
         [](const G2pTables &t) { EXPECT_EQ(t.letters.value(u"a"_s), _phones(u"ˈeɪ"_s)); }},
        {"cells and lines trimmed, CR LF and CR ends", u"abbreviations.tsv"_s,
         u" dr \t title \t doctor \r\nvs\tplain\tversus\rno\tnumber\tnumber"_s,
         [](const G2pTables &t) {
             EXPECT_EQ(t.abbreviations.value(u"dr"_s), (Abbreviation{u"title"_s, u"doctor"_s}));
             EXPECT_EQ(t.abbreviations.value(u"vs"_s), (Abbreviation{u"plain"_s, u"versus"_s}));
             // The third entry, no, proves that a bare CR ended the line before it and that the
             // last line needs no line end.
             EXPECT_EQ(t.abbreviations.size(), 3);
         }},
        {"phrase pieces trimmed, longest phrase counted", u"phrases.tsv"_s,
         u"as a matter of fact\tu\tə z|ə|m ˈæ t ɚ|ə v|f ˈæ k t\n"_s,
         [](const G2pTables &t) {
             // Five words and five pieces, so both numbers are 5; the spaces inside m ˈæ t ɚ
             // separate phones, not pieces.
             EXPECT_EQ(t.phrases.value(u"as a matter of fact"_s).phones.size(), 5);
             EXPECT_EQ(t.maxPhraseWords, 5);
         }},
        {"phrases of more than the most words skipped", u"phrases.tsv"_s,
         u"a "_s.repeated(kMaxPhraseWords - 1) + u"b\tu\tə\n"_s + u"a "_s.repeated(kMaxPhraseWords) + u"c\tu\tə\n"_s,
         [](const G2pTables &t) {
             // The first key is kMaxPhraseWords - 1 times a and then b, exactly at the limit. The
             // second has one word more and neither enters the table nor raises maxPhraseWords.
             EXPECT_EQ(t.phrases.keys(), QStringList{u"a "_s.repeated(kMaxPhraseWords - 1) + u"b"_s});
             EXPECT_EQ(t.maxPhraseWords, kMaxPhraseWords);
         }},
        {"phrase keys as written", u"phrases.tsv"_s, u"Of Course\ts\tə v | k ɔː s\n"_s,
         [](const G2pTables &t) { EXPECT_EQ(t.phrases.keys(), QStringList{u"Of Course"_s}); }},
        {"unit flag must be exactly 1", u"units.tsv"_s, u"KM\tkilometer\tkilometers\tyes\nGB\tgig\tgigs\t1\n"_s,
         [](const G2pTables &t) {
             // The flag yes does not count, so KM is stored under a lower-case key; GB with the
             // flag 1 keeps its case.
             EXPECT_EQ(t.units.keys(), QStringList{u"km"_s});
             EXPECT_EQ(t.unitsCased.keys(), QStringList{u"GB"_s});
         }},
        {"chat flag must be exactly 1", u"chat.tsv"_s, u"idk\tI don't know\t0\n"_s,
         [](const G2pTables &t) {
             EXPECT_EQ(t.chat.value(u"idk"_s), (ChatEntry{u"I don't know"_s, false}));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        G2pTables tables;
        PhonemizerFixture::Options options;
        // Swaps the whole file, so the fixture's own rows can't add to the table under test; the
        // other files stay as they are.
        options.replace[c.file] = c.content;
        ASSERT_EQ(_load(tables, options), QString());
        c.check(tables);
    }
}

// The first bad row stops the load with an exception, and nothing is rolled back. The cases show
// the order: exceptions come before function words, then phrases, letters and units. Moving a file
// in that order changes which tables are filled after a failure.
TEST(G2pTables, BadPhonesEndTheLoad)
{
    struct Case {
        const char *name;
        PhonemizerFixture::Options options;
        QString message;
        std::function<void(const G2pTables &)> check;
    };
    // The options of a case are filled in after its assignment, because the assignment sets them
    // to empty ones.
    std::vector<Case> cases(4);
    cases[0] = {
        "unknown symbol: earlier rows stay, the rest is not read", {}, u"g 不在音素表内"_s, [](const G2pTables &t) {
            // The plain letter g in the second row is a different character from the phone ɡ, so
            // the row is refused and later is not reached.
            EXPECT_EQ(t.exceptions.keys(), QStringList{u"good"_s});
            EXPECT_TRUE(t.functionWords.isEmpty()) << "later files are not read";
            EXPECT_TRUE(t.chat.isEmpty());
        }};
    cases[0].options.replace[u"exceptions.tsv"_s] = u"good\tp\nbad\tg\nlater\tp\n"_s;
    cases[1] = {"stress mark on a consonant in a phrase piece", {}, u"重音标在辅音 k 上"_s, [](const G2pTables &t) {
                    EXPECT_EQ(t.functionWords.size(), 2);
                    EXPECT_TRUE(t.letters.isEmpty());
                }};
    cases[1].options.append[u"phrases.tsv"_s] = u"at all\tu\tə t | ˈk ɔː l\n"_s;
    cases[2] = {"bad stressed form of a function word", {}, u"<sp> 不在音素表内"_s, [](const G2pTables &t) {
                    // The weak form t ə parses, yet the row adds nothing: an entry is stored when
                    // both of its forms are good.
                    EXPECT_FALSE(t.functionWords.contains(u"to"_s));
                }};
    cases[2].options.replace[u"function_words.tsv"_s] = u"to\tu\tt ə\tt <sp>\n"_s;
    cases[3] = {"bad letter after good ones", {}, u"Q 不在音素表内"_s, [](const G2pTables &t) {
                    EXPECT_EQ(t.letters.value(u"z"_s), _phones(u"z ˈɛ d"_s));
                    EXPECT_TRUE(t.units.isEmpty());
                }};
    cases[3].options.append[u"letters.tsv"_s] = u"z\tz ˈɛ d\nq\tQ\n"_s;

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        G2pTables tables;
        EXPECT_EQ(_load(tables, c.options), c.message);
        c.check(tables);
    }
}

TEST(G2pTables, MissingFilesLeaveTablesEmpty)
{
    G2pTables tables;
    PhonemizerFixture::Options options;
    options.omit = {u"exceptions.tsv"_s, u"function_words.tsv"_s, u"phrases.tsv"_s,
                    u"letters.tsv"_s,    u"units.tsv"_s,          u"abbreviations.tsv"_s};
    ASSERT_EQ(_load(tables, options), QString());
    EXPECT_TRUE(tables.exceptions.isEmpty());
    EXPECT_TRUE(tables.phrases.isEmpty());
    EXPECT_TRUE(tables.units.isEmpty());
    EXPECT_TRUE(tables.unitsCased.isEmpty());
    EXPECT_EQ(tables.maxPhraseWords, 1);
    EXPECT_EQ(tables.chat.size(), 3) << "the file that is there is still read";

    G2pTables none;
    // A folder that does not exist counts as one whose files are all missing: no error, and empty
    // tables.
    EXPECT_NO_THROW(none.loadFrom(u"/nonexistent/phonemizer"_s));
    EXPECT_TRUE(none.chat.isEmpty());
}

TEST(G2pTables, UnreadableFileEndsTheLoad)
{
    G2pTables tables;
    PhonemizerFixture::Options options;
    options.unreadable = {u"letters.tsv"_s};
    const QString message = _load(tables, options);
    EXPECT_TRUE(message.contains(u"letters.tsv"_s)) << message.toStdString();
    // Phrases are read before letters and are complete; units come after and stay empty.
    EXPECT_EQ(tables.phrases.size(), 2);
    EXPECT_TRUE(tables.units.isEmpty());
}

TEST(G2pTables, LoadingAddsAndReloadingChangesNothing)
{
    QTemporaryDir first;
    QTemporaryDir second;
    PhonemizerFixture::write(first.path());
    PhonemizerFixture::Options options;
    options.replace[u"chat.tsv"_s] = u"brb\tbe right back\nbtw\tby the way\n"_s;
    PhonemizerFixture::write(second.path(), options);

    G2pTables once;
    once.loadFrom(first.path());
    G2pTables twice;
    // Entries are found by key, so reading the same folder again overwrites them with equal ones.
    twice.loadFrom(first.path());
    twice.loadFrom(first.path());
    EXPECT_EQ(twice.exceptions, once.exceptions);
    EXPECT_EQ(twice.functionWords, once.functionWords);
    EXPECT_EQ(twice.phrases, once.phrases);
    EXPECT_EQ(twice.units, once.units);
    EXPECT_EQ(twice.chat, once.chat);
    EXPECT_EQ(twice.maxPhraseWords, once.maxPhraseWords);

    twice.loadFrom(second.path());
    EXPECT_TRUE(twice.chat.contains(u"lol"_s)) << "nothing is removed";
    EXPECT_TRUE(twice.chat.contains(u"brb"_s));
    // The whole entry is replaced: the new row has no flag cell, which gives false instead of
    // keeping the earlier true.
    EXPECT_EQ(twice.chat.value(u"btw"_s), (ChatEntry{u"by the way"_s, false})) << "the later row replaces";
}

} // namespace
