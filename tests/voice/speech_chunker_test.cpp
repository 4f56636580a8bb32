/*
 * Tests the two text steps around speech synthesis: cutting a note into chunks to speak, and
 * placing the spoken words back on the written text with start and end times. Both report
 * positions as offsets into the text they were given, with the end exclusive. Tables of cases
 * drive the shared checks, and helpers turn results into strings or string lists so that a whole
 * result is compared at once. The separate chunking tests cover long notes whose expected cuts
 * follow from a weight limit of 130 per chunk.
 */
#include "app/voice/speech_chunker.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The chunk texts of note, after checking that every chunk is the slice of
// the note its offsets name and that chunks come in text order.
QStringList _chunkTexts(const QString &note)
{
    QStringList texts;
    // Starts at 0, so the first chunk is also checked for a negative start. Later starts may lie
    // beyond the previous end, because trimmed blanks and dropped punctuation leave gaps, but
    // chunks may not overlap.
    int previousEnd = 0;
    for (const SpeechChunk &chunk : splitSpeechChunks(note)) {
        // An exact slice means the chunker may trim or drop text but not rewrite it: a highlight
        // set from the offsets covers just what is spoken.
        EXPECT_EQ(chunk.text, note.mid(chunk.start, chunk.end - chunk.start));
        EXPECT_GE(chunk.start, previousEnd);
        previousEnd = chunk.end;
        texts.append(chunk.text);
    }
    return texts;
}

// One note and the chunk texts expected from it, in order. The name becomes part of the test's
// name, so it must be unique in its table and hold only letters, digits and underscores.
struct ChunkCase {
    const char *name;
    QString note;
    QStringList chunks;
};

// Empty fixture that only carries the parameter. The table's tests run under the prefix Cases/,
// which keeps them apart from the plain tests below that use the same suite name.
class SplitSpeechChunks : public testing::TestWithParam<ChunkCase> {};

TEST_P(SplitSpeechChunks, CutsAsExpected)
{
    // The merging cases rest on weights: an ideograph counts 2, a letter or mark 1, a blank 0. One
    // short neighbour is enough for a merge: "Twelve." (7) joins the sentence of 24 before it. The
    // limit of 130 still wins: "Yes." weighs 4 and the sentence after it 13 * 9 + 11 = 128,
    // together 132, so they stay apart. A paragraph break also keeps "Hi." and "Yo." apart,
    // however short they are.
    EXPECT_EQ(_chunkTexts(GetParam().note), GetParam().chunks);
}

// Sentences of 18 weight units or more are never merged, so the cases that
// test where a sentence ends use sentences at least that long.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitSpeechChunks,
    testing::Values(ChunkCase{"Empty", u""_s, {}}, ChunkCase{"NothingSpeakable", u" -- … !\n***"_s, {}},
                    ChunkCase{"TwoLongSentences",
                              u"  The first sentence is long enough. The second one is long too!  "_s,
                              {u"The first sentence is long enough."_s, u"The second one is long too!"_s}},
                    ChunkCase{"AbbreviationsDoNotCutAndShortSentencesMerge",
                              u"See fig. 2 now. It is no. 5 here."_s,
                              {u"See fig. 2 now. It is no. 5 here."_s}},
                    ChunkCase{"InnerDotOfEgAndIe",
                              u"Some fruit, e.g. apples, is sweet. Other fruit, i.e. lemons, is sour."_s,
                              {u"Some fruit, e.g. apples, is sweet."_s, u"Other fruit, i.e. lemons, is sour."_s}},
                    ChunkCase{"DecimalPointNeverCuts",
                              u"The value was 3.14 in the end. We wrote it down at once."_s,
                              {u"The value was 3.14 in the end."_s, u"We wrote it down at once."_s}},
                    ChunkCase{"EllipsisCutsOnlyAtItsLastDotBeforeABlank",
                              u"We waited and waited... Then the bus finally came. It came...slowly around the bend."_s,
                              {u"We waited and waited..."_s, u"Then the bus finally came."_s,
                               u"It came...slowly around the bend."_s}},
                    ChunkCase{"UpperCaseInitialDoesNotCut",
                              u"John F. Kennedy spoke to the nation. It was a long and cold night."_s,
                              {u"John F. Kennedy spoke to the nation."_s, u"It was a long and cold night."_s}},
                    ChunkCase{"LowerCaseSingleLetterCuts",
                              u"We now move on to plan b. The other plan failed badly."_s,
                              {u"We now move on to plan b."_s, u"The other plan failed badly."_s}},
                    ChunkCase{"ClosingQuotesStayWithTheirSentence",
                              u"他说：“今天的天气非常好。”我们一起去公园散步吧。"_s,
                              {u"他说：“今天的天气非常好。”"_s, u"我们一起去公园散步吧。"_s}},
                    ChunkCase{"ClosingBracketAfterQuestionMark",
                              u"(Is this the right answer to it?) Nobody in the room knew."_s,
                              {u"(Is this the right answer to it?)"_s, u"Nobody in the room knew."_s}},
                    ChunkCase{"NoMergeAcrossParagraphs", u"Hi.\nYo."_s, {u"Hi."_s, u"Yo."_s}},
                    ChunkCase{"PunctuationOnlyChunkDroppedButKeptInsideAMerge",
                              u"Hi! --- ! Yo.\n---\nBye."_s,
                              {u"Hi! --- ! Yo."_s, u"Bye."_s}},
                    ChunkCase{"CarriageReturnTrimmedAsBlank",
                              u"The first line is right here.\r\nThe second line is right here.\r\n"_s,
                              {u"The first line is right here."_s, u"The second line is right here."_s}},
                    ChunkCase{"ShortSentencesMergeInARow", u"One. Two. Three. Four."_s, {u"One. Two. Three. Four."_s}},
                    ChunkCase{"ShortSentenceJoinsTheLongOneBeforeIt",
                              u"One two three four five six. Seven eight nine ten eleven. Twelve."_s,
                              {u"One two three four five six."_s, u"Seven eight nine ten eleven. Twelve."_s}},
                    ChunkCase{"NoMergeBeyondTheLimit",
                              u"Yes. "_s + u"abcdefghi "_s.repeated(13) + u"abcdefghij."_s,
                              {u"Yes."_s, u"abcdefghi "_s.repeated(13) + u"abcdefghij."_s}},
                    // The dropped marks between two short sentences weigh 140: merged,
                    // the chunk would pass the limit.
                    ChunkCase{"NoMergeWhenTheTextBetweenPassesTheLimit",
                              u"Hi! "_s + u"! "_s.repeated(140) + u"Yo."_s,
                              {u"Hi!"_s, u"Yo."_s}}),
    [](const testing::TestParamInfo<ChunkCase> &info) { return std::string(info.param.name); });

// With no mark or blank to cut at, the limit alone decides: 65 ideographs of weight 2 make exactly
// 130, so a chunk may reach the limit but not pass it.
TEST(SplitSpeechChunks, ChineseWithoutPunctuationIsCutEvery65Ideographs)
{
    const QString note = QString(300, u'天');
    const QList<SpeechChunk> chunks = splitSpeechChunks(note);
    // Stops the test here on a wrong count, since the at() calls below need five chunks.
    ASSERT_EQ(chunks.size(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(chunks.at(i).text.size(), 65) << i;
    // What is left after four full chunks: 300 - 4 * 65 = 40. The end at 300 shows that no
    // ideograph was lost at the tail.
    EXPECT_EQ(chunks.at(4).text.size(), 40);
    EXPECT_EQ(chunks.at(4).end, 300);
}

TEST(SplitSpeechChunks, ChineseWithCommasIsPackedClauseByClause)
{
    // Each clause weighs 19; six of them fit into 130, a seventh does not.
    const QString clause = QString(9, u'天') + u"，"_s;
    const QString note = clause.repeated(20);
    // Six clauses weigh 114 and seven 133. Twenty clauses therefore give three chunks of six and a
    // rest of two; that rest (38) is not joined to the chunk before it, as 114 + 38 passes the
    // limit.
    const QStringList expected = {clause.repeated(6), clause.repeated(6), clause.repeated(6), clause.repeated(2)};
    EXPECT_EQ(_chunkTexts(note), expected);
}

// Covers both ways of cutting one sentence that is over the limit: at blanks when it has no
// commas, and after commas when it has them.
TEST(SplitSpeechChunks, LongEnglishSentenceIsCutAtClausesThenAtBlanks)
{
    // No clause break: pieces end at the last blank before the limit.
    const QString word = u"abcdefghi"_s; // 9 units + 1 blank each
    QStringList words;
    for (int i = 0; i < 30; ++i)
        words.append(word);
    const QString note = words.join(u' ') + u'.';
    const QStringList chunks = _chunkTexts(note);
    ASSERT_EQ(chunks.size(), 3);
    // Blanks weigh nothing, so 14 words weigh 126 and a fifteenth would make 135. Counting the
    // blanks would end the piece earlier. The blank at each cut belongs to neither piece, which is
    // why the expected texts are joined without a trailing one.
    EXPECT_EQ(chunks.at(0), QStringList(words.mid(0, 14)).join(u' '));
    EXPECT_EQ(chunks.at(1), QStringList(words.mid(14, 14)).join(u' '));
    EXPECT_EQ(chunks.at(2), QStringList(words.mid(28)).join(u' ') + u'.');

    // With commas: clauses are packed greedily and keep their commas.
    const QString clause = u"one two three four five six seven eight nine,"_s; // weight 37
    // The clauses follow each other with no blank after the comma, so a comma alone is enough to
    // cut at. Three clauses weigh 111 and four 148, which puts the cut after the third; the fourth
    // then takes "end." along for a weight of 41.
    const QString withCommas = clause.repeated(4) + u" end."_s;
    const QStringList packed = _chunkTexts(withCommas);
    ASSERT_EQ(packed.size(), 2);
    EXPECT_EQ(packed.at(0), clause.repeated(3));
    EXPECT_EQ(packed.at(1), clause + u" end."_s);
}

// The emoji is one character but two UTF-16 units, so "Then" starts at 36 where a count of
// characters would give 35. QString::indexOf counts units as well, which makes it a fair measure
// here. The first chunk starts at 0, so the emoji stays in it although it is not a letter.
TEST(SplitSpeechChunks, OffsetsCountUtf16Units)
{
    const QString note = u"😀 Emoji first sentence is here ok. Then the next one comes."_s;
    const QList<SpeechChunk> chunks = splitSpeechChunks(note);
    ASSERT_EQ(chunks.size(), 2);
    EXPECT_EQ(chunks.at(0).start, 0);
    EXPECT_EQ(chunks.at(1).start, note.indexOf(u"Then"_s));
}

// Word spans as the front end writes them: text and id range.
QList<WordSpan> _spans(std::initializer_list<WordSpan> spans)
{
    return QList<WordSpan>(spans);
}

// Writes each timing as text@start-end:startMs-endMs, joined by blanks; no timings give an empty
// string. Each arg() fills the lowest marker left, including one brought in by the word's text, so
// the table's texts must not contain a percent sign followed by a digit.
QString _describe(const QList<SpeechWordTiming> &timings)
{
    QStringList parts;
    for (const SpeechWordTiming &t : timings) {
        parts.append(u"%1@%2-%3:%4-%5"_s.arg(t.text).arg(t.start).arg(t.end).arg(t.startMs).arg(t.endMs));
    }
    return parts.join(u' ');
}

// One call of buildWordTimings and its result as _describe writes it. The name follows the same
// rule as in ChunkCase.
struct TimingCase {
    const char *name;
    QString text;
    // Frames for each phone id, indexed by id, with the boundary and blank ids included. An empty
    // list or a sum of zero makes the words share the audio length by weight instead.
    QList<int> durations;
    // Spoken words with id ranges whose end is exclusive: "hello" at 1 to 5 covers ids 1, 2, 3 and
    // 4.
    QList<WordSpan> words;
    // Length of the audio in seconds; 0 means unknown, and the frame times are then used unscaled.
    double durationSec;
    double frameSec;
    QString expected;
};

class BuildWordTimings : public testing::TestWithParam<TimingCase> {};

TEST_P(BuildWordTimings, PlacesWords)
{
    const TimingCase &c = GetParam();
    EXPECT_EQ(_describe(buildWordTimings(c.text, c.durations, c.words, c.durationSec, c.frameSec)), c.expected);
}

// ids of "hello world": <bos> h ə l oʊ <sp> w ɜː l d <eos>
const QList<WordSpan> kHelloWorld = _spans({{u"hello"_s, 1, 5}, {u"world"_s, 6, 10}});
// Ten frames for each sounding phone and none for the ids at both ends and between the words. At
// 0.01 s a frame each word lasts 4 * 10 * 10 = 400 ms, 800 ms in all; an audio length of 1.6 s
// doubles every time.
const QList<int> kTenFrames = {0, 10, 10, 10, 10, 0, 10, 10, 10, 10, 0};

// Times come from frames where there are any: an id range without ids still gets 40 ms, and a
// blank key uses up its frames but yields no timing, so "now" starts at 200. Without frames, "hi"
// and "there" share 700 ms as 2 to 5 letters, giving 200 and 500. Several spoken words can fall on
// one written token: the four words of "2,024" become one timing from 200 to 600. A key not found
// in the text ahead falls on the next token, as the ideographs at offset 36 do.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildWordTimings,
    testing::Values(TimingCase{"NoWords", u"hello"_s, kTenFrames, {}, 1.0, 0.01, u""_s},
                    TimingCase{"EmptyText", u""_s, kTenFrames, kHelloWorld, 1.0, 0.01, u""_s},
                    TimingCase{"FramesWithoutAudioLength", u"Hello, world!"_s, kTenFrames, kHelloWorld, 0, 0.01,
                               u"Hello@0-5:0-400 world@7-12:400-800"_s},
                    TimingCase{"FramesStretchedToAudioLength", u"Hello, world!"_s, kTenFrames, kHelloWorld, 1.6, 0.01,
                               u"Hello@0-5:0-800 world@7-12:800-1600"_s},
                    TimingCase{"NegativeFrameCountsCountZero",
                               u"hello world"_s,
                               {0, 10, 10, 10, 10, -50, 10, 10, 10, 10, 0},
                               kHelloWorld,
                               0,
                               0.01,
                               u"hello@0-5:0-400 world@6-11:400-800"_s},
                    TimingCase{"EmptyPhoneRangeLasts40Ms",
                               u"a b"_s,
                               {0, 10, 0, 10, 0},
                               _spans({{u"a"_s, 1, 2}, {u"b"_s, 2, 2}}),
                               0,
                               0.01,
                               u"a@0-1:0-100 b@2-3:100-140"_s},
                    TimingCase{"NoDurationsShareByWeight",
                               u"hi there"_s,
                               {},
                               _spans({{u"hi"_s, 1, 3}, {u"there"_s, 4, 8}}),
                               0.7,
                               0.01,
                               u"hi@0-2:0-200 there@3-8:200-700"_s},
                    TimingCase{"ZeroFramesShareByWeight",
                               u"hi there"_s,
                               {0, 0, 0},
                               _spans({{u"hi"_s, 1, 3}, {u"there"_s, 4, 8}}),
                               0.7,
                               0.01,
                               u"hi@0-2:0-200 there@3-8:200-700"_s},
                    TimingCase{"NoDurationsNoLength",
                               u"hi there"_s,
                               {},
                               _spans({{u"hi"_s, 1, 3}, {u"there"_s, 4, 8}}),
                               0,
                               0.01,
                               u"hi@0-2:0-0 there@3-8:0-0"_s},
                    TimingCase{"NumberWordsFallOnTheWrittenNumber",
                               u"I have 2,024 apples."_s,
                               {0, 10, 0, 10, 0, 10, 0, 10, 0, 10, 0, 10, 0},
                               _spans({{u"i"_s, 1, 2},
                                       {u"have"_s, 3, 4},
                                       {u"two"_s, 5, 6},
                                       {u"thousand"_s, 7, 8},
                                       {u"twenty"_s, 9, 10},
                                       {u"four"_s, 11, 12}}),
                               0,
                               0.01,
                               u"I@0-1:0-100 have@2-6:100-200 2,024@7-12:200-600"_s},
                    TimingCase{"WordAfterANumberIsFoundAgain",
                               u"2 apples"_s,
                               {0, 10, 0, 10, 0},
                               _spans({{u"two"_s, 1, 2}, {u"apples"_s, 3, 4}}),
                               0,
                               0.01,
                               u"2@0-1:0-100 apples@2-8:100-200"_s},
                    TimingCase{"CurlyApostropheMatchesStraightKey",
                               u"Don’t go"_s,
                               {0, 10, 0, 10, 0},
                               _spans({{u"don't"_s, 1, 2}, {u"go"_s, 3, 4}}),
                               0,
                               0.01,
                               u"Don’t@0-5:0-100 go@6-8:100-200"_s},
                    TimingCase{"HanSyllables",
                               u"你好，世界"_s,
                               {0, 5, 5, 5, 5, 0, 5, 5, 5, 5, 0},
                               _spans({{u"你"_s, 1, 3}, {u"好"_s, 3, 5}, {u"世"_s, 6, 8}, {u"界"_s, 8, 10}}),
                               0,
                               0.01,
                               u"你@0-1:0-100 好@1-2:100-200 世@3-4:200-300 界@4-5:300-400"_s},
                    TimingCase{"HyphenJoinedGroupFallsOnItsToken",
                               u"A well-known fact"_s,
                               {0, 10, 0, 10, 0, 10, 0},
                               _spans({{u"a"_s, 1, 2}, {u"wellknown"_s, 3, 4}, {u"fact"_s, 5, 6}}),
                               0,
                               0.01,
                               u"A@0-1:0-100 well-known@2-12:100-200 fact@13-17:200-300"_s},
                    // An ideograph key must start inside the 36-unit window; it may end past it.
                    TimingCase{"HanKeyStartingInsideTheWindow",
                               u"x"_s.repeated(35) + u"中国"_s,
                               {},
                               _spans({{u"中国"_s, 1, 3}}),
                               0,
                               0.01,
                               u"中国@35-37:0-0"_s},
                    TimingCase{"HanKeyBeyondTheWindowFallsOnTheToken",
                               u"x"_s.repeated(36) + u"中国"_s,
                               {},
                               _spans({{u"中国"_s, 1, 3}}),
                               0,
                               0.01,
                               u"x"_s.repeated(36) + u"@0-36:0-0"_s},
                    TimingCase{"BlankKeyGetsNoTiming",
                               u"go now"_s,
                               {0, 10, 0, 10, 0, 10, 0},
                               _spans({{u"go"_s, 1, 2}, {u" "_s, 3, 4}, {u"now"_s, 5, 6}}),
                               0,
                               0.01,
                               u"go@0-2:0-100 now@3-6:200-300"_s}),
    [](const testing::TestParamInfo<TimingCase> &info) { return std::string(info.param.name); });

} // namespace
