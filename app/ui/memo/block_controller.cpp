/*
 * Keeps a block's bold ranges in step with its text and cuts the text into runs to draw. In the
 * controller, setValue() takes in each new text: it shifts the ranges against the previous text,
 * stores the value and then calls the listener. styledRuns() merges two per-character flag lists,
 * one from the ranges and one from the tag pattern, so bold and tag may overlap freely.
 */
#include "app/ui/memo/block_controller.h"

#include "app/common/common_ends.h"
#include "app/common/ecma_regex.h"
#include "app/data/notes/note.h"

bool isTextBlockKind(BlockKind kind)
{
    return kind == BlockKind::Text || isListBlockKind(kind);
}

bool isListBlockKind(BlockKind kind)
{
    return kind == BlockKind::Todo || kind == BlockKind::Bullet || kind == BlockKind::Ordered;
}

QList<BoldRange> shiftBoldRanges(const QList<BoldRange> &ranges, const QString &before, const QString &after)
{
    const CommonEnds ends = commonEnds(before, after);
    const qsizetype prefix = ends.prefix;
    const qsizetype oldEnd = before.size() - ends.suffix;
    const qsizetype delta = after.size() - before.size();

    // With bold 1 to 3 in "abcd", typing X after "ab" gives prefix 2, oldEnd 2 and delta 1: 1
    // stays, 3 becomes 4, and the bold grows over the X.
    const auto map = [&](qsizetype x) {
        const qsizetype moved = x <= prefix ? x : x < oldEnd ? prefix : x + delta;
        return std::clamp<qsizetype>(moved, 0, after.size());
    };
    QList<BoldRange> shifted;
    for (const BoldRange &range : ranges) {
        const BoldRange next{map(range.start), map(range.end)};
        if (next.start < next.end)
            shifted.append(next);
    }
    return shifted;
}

QList<bool> boldFlagsOf(const QString &text, const QList<BoldRange> &ranges)
{
    QList<bool> flags(text.size(), false);
    for (const BoldRange &range : ranges) {
        for (qsizetype i = std::max<qsizetype>(0, range.start); i < std::min(range.end, text.size()); ++i)
            flags[i] = true;
    }
    return flags;
}

QList<bool> tagFlagsOf(const QString &text)
{
    QList<bool> flags(text.size(), false);
    for (const QRegularExpressionMatch &m : Note::tagPattern().globalMatch(text)) {
        for (qsizetype i = m.capturedStart(0); i < m.capturedEnd(0); ++i)
            flags[i] = true;
    }
    return flags;
}

QList<StyledRun> styledRuns(const QString &text, const QList<BoldRange> &ranges)
{
    const QList<bool> bold = boldFlagsOf(text, ranges);
    const QList<bool> tag = tagFlagsOf(text);
    QList<StyledRun> runs;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A change in either flag starts a new run. "a #b" with bold 0 to 3 gives three: "a "
        // bold, "#" bold and tag, "b" tag only.
        if (!runs.isEmpty() && runs.last().bold == bold[i] && runs.last().tag == tag[i])
            ++runs.last().length;
        else
            runs.append(StyledRun{i, 1, bold[i], tag[i]});
    }
    return runs;
}

BlockController::BlockController(const DocBlock &block)
    : kind(block.kind)
    , checked(block.checked)
    , image(block.image)
    , imgWidth(block.imgWidth)
    , imgAspect(block.imgAspect)
    , audio(block.audio)
    , audioMs(block.audioMs)
    , m_text(block.text)
    , m_last(block.text)
    , m_bold(block.bold)
{
}

void BlockController::setValue(const QString &text, const TextSelection &selection)
{
    if (text != m_last) {
        // The shift compares with the old text, so it must run before m_last is overwritten.
        if (!m_bold.isEmpty())
            m_bold = shiftBoldRanges(m_bold, m_last, text);
        m_last = text;
    }
    m_text = text;
    m_selection = selection;
    // Called last, so the listener reads the new text, selection and ranges together.
    if (m_listener)
        m_listener();
}

DocBlock BlockController::toBlock() const
{
    return DocBlock{
        .kind = kind,
        .checked = checked,
        .text = m_text,
        .bold = m_bold,
        .image = image,
        .imgWidth = imgWidth,
        .imgAspect = imgAspect,
        .audio = audio,
        .audioMs = audioMs,
    };
}
