/*
 * Finds the sentence being read aloud, and the word within it, in the blocks of a view. Both match
 * functions clean the sentence with spokenSentence(), take the first block whose text holds it and
 * let rangeFor() look for the word. Markdown is searched without its formulas, so those offsets
 * must pass through speechToDisplayOffset() before they fit the displayed text; memo offsets fit
 * the block's text directly. Offsets count UTF-16 code units throughout, which is why lower-casing
 * here must keep lengths.
 */
#include "app/ui/speech/speech_follow.h"

#include "app/common/ecma_regex.h"
#include "app/common/trim_text.h"

#include <algorithm>

namespace {

// Lower case one code unit at a time, so offsets stay those of the text.
QString lowerUnits(const QString &text)
{
    QString lower = text;
    // QString::toLower() can turn one character into two, as with the dotted capital I, and would
    // shift all offsets behind it.
    for (QChar &c : lower)
        c = c.toLower();
    return lower;
}

QString normalizeWs(const QString &text)
{
    static const EcmaRegex blanks(QStringLiteral("\\s+"));
    return trimText(blanks.replaceAll(text, [](const QRegularExpressionMatch &) { return QStringLiteral(" "); }));
}

// The sentence as the views search for it: trimmed, one leading list mark
// (the marks the plain text of memos and documents gives list items)
// removed. lengthBefore / lengthAfter: the lengths around the removal.
struct Sentence {
    QString s3;
    int lengthBefore = 0;
    int lengthAfter = 0;
};

std::optional<Sentence> spokenSentence(const SpeechProgress &progress)
{
    if (progress.preparing)
        return std::nullopt;
    const QString s1 = trimText(progress.sentenceText);
    if (s1.isEmpty())
        return std::nullopt;
    // The mark counts only with a blank after it: "1. Buy milk" loses its first three units, while
    // "1.5 litres" stays whole.
    static const EcmaRegex listMark(QStringLiteral("^(?:[•☑☐]\\s+|\\d+[.)]\\s+)"));
    QString s2 = s1;
    const QRegularExpressionMatch mark = listMark.match(s1);
    if (mark.hasMatch())
        s2 = s1.mid(mark.capturedEnd());
    const QString s3 = trimText(s2);
    if (s3.isEmpty())
        return std::nullopt;
    // For "1. Buy milk" the lengths are 11 and 8; rangeFor() uses the difference to move word
    // offsets back by 3.
    return Sentence{s3, int(s1.size()), int(s2.size())};
}

// The range of the sentence at (start, end) of text, with the word when it
// is found inside it.
SpokenRange rangeFor(const QString &text, const Sentence &sentence, const SpeechProgress &progress, int start, int end)
{
    // Starts with an empty word range, so each early return below still marks the sentence.
    SpokenRange range{progress.sentenceIndex, progress.sentenceCount >= 2, start, end, start, start};
    if (!(0 <= progress.wordStart && progress.wordStart < progress.wordEnd && progress.wordEnd <= progress.sentenceText.size()))
        return range;
    const QString word =
        trimText(progress.sentenceText.mid(progress.wordStart, progress.wordEnd - progress.wordStart));
    if (word.isEmpty())
        return range;
    // The word's offset counts from the sentence with its list mark. For "milk" at 7 in "1. Buy
    // milk" this gives 7 + 8 - 11 = 4, its place in "Buy milk".
    const int expected =
        std::clamp(progress.wordStart + sentence.lengthAfter - sentence.lengthBefore, 0, int(sentence.s3.size()));
    // Starting near the expected place, with two units of slack, avoids marking an earlier
    // occurrence of the same word.
    const int from = std::clamp(start + expected - 2, start, end);
    int c = int(text.indexOf(word, from));
    if (c < 0 || c >= end)
        c = int(lowerUnits(text).indexOf(lowerUnits(word), start));
    // A hit that reaches past the sentence's end is dropped, leaving no word marked.
    if (c >= start && c + word.size() <= end) {
        range.wordStart = c;
        range.wordEnd = c + int(word.size());
    }
    return range;
}

bool searchedInMarkdown(MdType type)
{
    switch (type) {
    case MdType::code:
    case MdType::hr:
    case MdType::image:
    case MdType::table:
    case MdType::math:
        return false;
    default:
        return true;
    }
}

} // namespace

QString markdownSpeechText(const QList<InlineRun> &runs)
{
    QString text;
    for (const InlineRun &run : runs) {
        if (!run.math)
            text += run.text;
    }
    return text;
}

// Walks the runs with two counters, of which formulas advance only display. With runs "ab", a
// formula and "cd", offset 2 maps to 3 as a start, behind the formula, but to 2 as an end, before
// it.
int speechToDisplayOffset(const QList<InlineRun> &runs, int offset, bool atEnd)
{
    int spoken = 0;
    int display = 0;
    for (const InlineRun &run : runs) {
        if (run.math) {
            // Met when a formula comes first and the end offset is 0: the end then stays at 0.
            if (atEnd && spoken >= offset)
                return display + (offset - spoken);
            display += 1;
            continue;
        }
        const int length = int(run.text.size());
        if (offset < spoken + length || (atEnd && offset == spoken + length))
            return display + (offset - spoken);
        spoken += length;
        display += length;
    }
    // Reached when the offset is not inside any text run, such as a start behind a closing
    // formula; any excess is carried over.
    return display + std::max(0, offset - spoken);
}

std::optional<std::pair<int, int>> locateSpokenSentence(const QString &plain, const QString &s3, const QString &needle)
{
    if (const qsizetype at = plain.indexOf(s3); at >= 0)
        return std::pair{int(at), int(at + s3.size())};
    const QString lowerPlain = lowerUnits(plain);
    // Lower-casing keeps lengths, so an offset found here is valid in plain as it stands.
    if (const qsizetype at = lowerPlain.indexOf(lowerUnits(s3)); at >= 0)
        return std::pair{int(at), int(at + s3.size())};
    QString collapsed;
    // For each unit of collapsed, its index in plain. "a", space, line break, space, "b" collapses
    // to "a b" with sources 0, 1, 4, so a full match maps back to 0 up to 5.
    QList<int> sources;
    for (int i = 0; i < plain.size(); ++i) {
        if (plain[i].unicode() > 32) {
            collapsed += plain[i];
            sources.append(i);
            continue;
        }
        const int runStart = i;
        while (i + 1 < plain.size() && plain[i + 1].unicode() <= 32)
            ++i;
        // A leading run is dropped, since the needle is trimmed and never starts with a blank.
        if (runStart > 0) {
            collapsed += u' ';
            sources.append(runStart);
        }
    }
    const qsizetype k = lowerUnits(collapsed).indexOf(needle);
    // An empty needle would be found at once and make the index below fall before the match, hence
    // its own test.
    if (k < 0 || needle.isEmpty() || sources.size() < k + needle.size())
        return std::nullopt;
    return std::pair{sources[k], sources[k + needle.size() - 1] + 1};
}

std::optional<SpokenBlock> matchMarkdownSpeech(const QList<MdBlock> &blocks, const SpeechProgress &progress)
{
    const std::optional<Sentence> sentence = spokenSentence(progress);
    if (!sentence)
        return std::nullopt;
    // Computed once for all blocks; only the last of the three searches uses it.
    const QString needle = lowerUnits(normalizeWs(sentence->s3));
    if (needle.isEmpty())
        return std::nullopt;
    for (int i = 0; i < blocks.size(); ++i) {
        if (!searchedInMarkdown(blocks[i].type))
            continue;
        const QString plain = markdownSpeechText(parseInline(blocks[i].text));
        // A block made of formulas alone has no spoken text.
        if (plain.isEmpty())
            continue;
        const std::optional<std::pair<int, int>> found = locateSpokenSentence(plain, sentence->s3, needle);
        if (!found)
            continue;
        return SpokenBlock{i, rangeFor(plain, *sentence, progress, found->first, found->second)};
    }
    return std::nullopt;
}

std::optional<SpokenBlock> matchMemoSpeech(const QList<DocBlock> &blocks, const SpeechProgress &progress)
{
    const std::optional<Sentence> sentence = spokenSentence(progress);
    if (!sentence)
        return std::nullopt;
    const QString lowerSentence = lowerUnits(sentence->s3);
    for (int i = 0; i < blocks.size(); ++i) {
        const DocBlock &block = blocks[i];
        if (block.kind == BlockKind::Image || block.kind == BlockKind::Audio || block.text.isEmpty())
            continue;
        qsizetype at = block.text.indexOf(sentence->s3);
        // There is no third try with collapsed blanks as in Markdown, so blanks must agree exactly
        // with the block's text.
        if (at < 0)
            at = lowerUnits(block.text).indexOf(lowerSentence);
        if (at < 0)
            continue;
        const int start = int(at);
        const int end = std::clamp(start + int(sentence->s3.size()), start, int(block.text.size()));
        return SpokenBlock{i, rangeFor(block.text, *sentence, progress, start, end)};
    }
    return std::nullopt;
}
