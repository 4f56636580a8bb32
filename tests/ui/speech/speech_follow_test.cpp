/*
 * Checks how the sentence and word being read aloud are located in the text on screen. A
 * SpeechProgress is matched against Markdown blocks or memo blocks, and the result is a block
 * index with a sentence range and a word range inside that block's text. Further tests cover the
 * two steps towards the display: turning spoken offsets into displayed ones where formulas are
 * left out of the speech, and choosing the scroll position. The tests need no widget, because the
 * functions work on plain values.
 */
#include "app/ui/speech/speech_follow.h"

#include "app/data/markdown/markdown_blocks.h"
#include "app/ui/editors/read_aloud_follower.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// The word's offsets count from the start of the sentence as spoken, including leading spaces or a
// list marker, and point at its first occurrence. A word that is not in the sentence gives a start
// of -1, which the "absent" row uses on purpose. The default count of 3 keeps the sentence tint
// on; a count of 1 turns it off.
SpeechProgress spoken(const QString &sentence, const QString &word = {}, int count = 3)
{
    SpeechProgress progress;
    progress.noteUuid = u"n"_s;
    progress.sentenceIndex = 1;
    progress.sentenceCount = count;
    progress.sentenceText = sentence;
    progress.word = word;
    if (!word.isEmpty()) {
        progress.wordStart = int(sentence.indexOf(word));
        progress.wordEnd = progress.wordStart + int(word.size());
    }
    return progress;
}

// "block:start-end/wordStart-wordEnd" or "none".
QString describe(const std::optional<SpokenBlock> &match)
{
    // Turning the match into one string lets a table row state its whole expectation and makes a
    // failure readable. "untinted" is added only when the sentence itself is not to be coloured.
    if (!match)
        return u"none"_s;
    const SpokenRange &r = match->range;
    return u"%1:%2-%3/%4-%5%6"_s.arg(match->block)
        .arg(r.start)
        .arg(r.end)
        .arg(r.wordStart)
        .arg(r.wordEnd)
        .arg(r.showSentenceTint ? u""_s : u" untinted"_s);
}

TEST(SpeechFollow, MarkdownSentencesAreFoundInTheFirstBlockThatHoldsThem)
{
    // The blocks are numbered from 0: title, paragraph, bullet, numbered entry, code, table,
    // broken paragraph, and last the lone "Second one.". That sentence occurs in blocks 1 and 7,
    // so it shows that the first match wins.
    const QString markdown = u"# Title\n\n"
                             u"First **bold** words here. Second one.\n\n"
                             u"- list item text\n"
                             u"3. numbered entry\n\n"
                             u"```\ncode sentence\n```\n\n"
                             u"| cell sentence |\n|---|\n| x |\n\n"
                             u"Broken across\na line here.\n\n"
                             u"Second one.\n"_s;
    const QList<MdBlock> blocks = parseMarkdownBlocks(markdown);
    // Ranges refer to the block's text without markup or list marker. In "• list item text" the
    // word item starts at 7 in the spoken sentence; without the two marker characters it becomes
    // 5-9. For "  Second one.  " the word starts at 9, minus 2 spaces is 7, plus the sentence
    // start 23 gives 30. Case is ignored, a line break matches a space, and a word that is empty
    // or not found leaves an empty range at the sentence start.
    const struct {
        const char16_t *sentence;
        const char16_t *word;
        const char16_t *expected;
    } rows[] = {
        {u"First bold words here.", u"bold", u"1:0-22/6-10"},
        {u"  Second one.  ", u"one", u"1:23-34/30-33"}, // first block holding it
        {u"• list item text", u"item", u"2:0-14/5-9"},
        {u"3. numbered entry", u"entry", u"3:0-14/9-14"},
        {u"3) numbered entry", u"", u"3:0-14/0-0"},
        {u"FIRST BOLD WORDS HERE.", u"", u"1:0-22/0-0"},
        {u"broken across a line here.", u"line", u"6:0-26/16-20"},
        {u"code sentence", u"", u"none"},
        {u"cell sentence", u"", u"none"},
        {u"First bold words here.", u"absent", u"1:0-22/0-0"},
        {u"   ", u"", u"none"},
    };
    for (const auto &row : rows) {
        const QString sentence = QString::fromUtf16(row.sentence);
        EXPECT_EQ(describe(matchMarkdownSpeech(blocks, spoken(sentence, QString::fromUtf16(row.word)))),
                  QString::fromUtf16(row.expected))
            << sentence.toStdString();
    }
}

TEST(SpeechFollow, PreparingValuesAndSingleSentencesMarkLess)
{
    const QList<MdBlock> blocks = parseMarkdownBlocks(u"Only one sentence."_s);
    SpeechProgress preparing = spoken(u"Only one sentence."_s);
    // The text would match, but while speech is still being prepared nothing may be marked.
    preparing.preparing = true;
    EXPECT_EQ(matchMarkdownSpeech(blocks, preparing), std::nullopt);
    // If the note has a single sentence, tinting it would colour everything, so only the word at
    // 5-8 is marked. The sentence range 0-18 is still reported.
    EXPECT_EQ(describe(matchMarkdownSpeech(blocks, spoken(u"Only one sentence."_s, u"one"_s, 1))),
              u"0:0-18/5-8 untinted"_s);
}

TEST(SpeechFollow, MemoSentencesAreFoundInBlockTextWithoutTheCollapsedFallback)
{
    // The image at 0 and the audio block at 4 have no text set, but they keep their places: the
    // first text block is reported as index 1. Unlike in Markdown, "across lines" does not match
    // text with a line break between the words, so line breaks inside a memo block are
    // significant.
    QList<DocBlock> blocks(5);
    blocks[0].kind = BlockKind::Image;
    blocks[1].text = u"Buy milk. Call mum."_s;
    blocks[2].kind = BlockKind::Bullet;
    blocks[2].text = u"list entry"_s;
    blocks[3].text = u"across\nlines"_s;
    blocks[4].kind = BlockKind::Audio;
    const struct {
        const char16_t *sentence;
        const char16_t *word;
        const char16_t *expected;
    } rows[] = {
        {u"Call mum.", u"mum", u"1:10-19/15-18"},
        {u"call MUM.", u"", u"1:10-19/10-10"},
        {u"• list entry", u"entry", u"2:0-10/5-10"},
        {u"across lines", u"", u"none"},
    };
    for (const auto &row : rows) {
        const QString sentence = QString::fromUtf16(row.sentence);
        EXPECT_EQ(describe(matchMemoSpeech(blocks, spoken(sentence, QString::fromUtf16(row.word)))),
                  QString::fromUtf16(row.expected))
            << sentence.toStdString();
    }
}

TEST(SpeechFollow, SpokenOffsetsSkipFormulasOnScreen)
{
    // "a $x$ b": runs "a ", formula, " b": spoken text "a  b".
    const QList<InlineRun> runs = parseInline(u"a $x$ b"_s);
    // The formula is silent but takes one position on screen, so the spoken text has 4 characters
    // and the displayed one 5. Spoken offset 2 therefore fits both sides of the formula, and the
    // last argument decides: as the end of a range it stays at 2, as a start it moves to 3. This
    // keeps the formula out of both neighbouring ranges.
    EXPECT_EQ(markdownSpeechText(runs), u"a  b"_s);
    EXPECT_EQ(speechToDisplayOffset(runs, 0, false), 0);
    EXPECT_EQ(speechToDisplayOffset(runs, 2, true), 2);  // end before the formula
    EXPECT_EQ(speechToDisplayOffset(runs, 2, false), 3); // start after it
    EXPECT_EQ(speechToDisplayOffset(runs, 4, true), 5);
}

TEST(SpeechFollow, ScrollTargetPutsTheBlockAThirdDown)
{
    // In the first case the target lies 160 before the first argument: 1000 - 160 = 840. The other
    // two cases reach the limits: 50 - 160 is negative and becomes 0, and 4900 - 160 = 4740 is cut
    // to the last argument, 4500.
    EXPECT_EQ(ReadAloudFollower::scrollTarget(1000, 100, 600, 5000), 840);
    EXPECT_EQ(ReadAloudFollower::scrollTarget(50, 100, 600, 5000), 0);
    EXPECT_EQ(ReadAloudFollower::scrollTarget(4900, 100, 600, 4500), 4500);
}

} // namespace
