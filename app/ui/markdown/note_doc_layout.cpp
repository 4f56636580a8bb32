/*
 * Works out what a note's blocks need before they are drawn: which blocks show, their list
 * numbers, picture sizes and the styled runs of their text. The functions keep no layout state
 * between calls.
 */
#include "app/ui/markdown/note_doc_layout.h"

#include "app/ui/markdown/image_block_size.h"

#include "app/common/ecma_regex.h"
#include "app/common/trim_text.h"

#include <algorithm>

namespace NoteDocLayout {

QList<DocBlock> shownBlocks(const NoteDoc &doc)
{
    QList<DocBlock> blocks = doc.blocks();
    // Trailing blank text blocks are dropped, but one block always stays, and a blank one with a
    // bold range ends the trimming.
    while (blocks.size() > 1) {
        const DocBlock &last = blocks.last();
        if (last.kind != BlockKind::Text || !trimText(last.text).isEmpty() || !last.bold.isEmpty())
            break;
        blocks.removeLast();
    }
    return blocks;
}

QList<int> numbers(const QList<DocBlock> &blocks)
{
    QList<int> result;
    result.reserve(blocks.size());
    for (int i = 0; i < blocks.size(); ++i) {
        // Any other kind restarts the count: Ordered, Ordered, Text, Ordered gives 1, 2, 0, 1.
        if (blocks[i].kind != BlockKind::Ordered)
            result.append(0);
        else
            result.append(i > 0 && blocks[i - 1].kind == BlockKind::Ordered ? result[i - 1] + 1 : 1);
    }
    return result;
}

QSizeF pictureSize(double available, double imgWidth, double imgAspect, double fontSize, double lineHeight)
{
    if (available <= 0)
        return {};
    const double width = ImageBlockSize::boxWidth(available, imgWidth);
    // The height is capped at six text lines, 144 at font size 16 and line height 1.5; the width
    // stays as it was.
    return {width, std::min(ImageBlockSize::boxHeight(width, imgAspect), fontSize * lineHeight * 6)};
}

QList<Span> spans(const QString &text, const QList<BoldRange> &bold)
{
    if (text.isEmpty())
        return {Span{}};
    const int length = int(text.size());
    QList<bool> isBold(length, false);
    QList<bool> isTag(length, false);
    for (const BoldRange &range : bold) {
        // Ranges reaching outside the text are clamped, and a reversed one marks nothing.
        const int start = int(std::clamp<qsizetype>(range.start, 0, length));
        const int end = int(std::clamp<qsizetype>(range.end, 0, length));
        for (int i = start; i < end; ++i)
            isBold[i] = true;
    }
    static const EcmaRegex tag(QStringLiteral(u"#([^\\s#，。！？、,.!?]+)"));
    for (const QRegularExpressionMatch &match : tag.globalMatch(text)) {
        for (qsizetype i = match.capturedStart(); i < match.capturedEnd(); ++i)
            isTag[i] = true;
    }
    QList<Span> result;
    int start = 0;
    // Runs one step past the end to close the last span. "a #b" with the first letter bold gives
    // 0–1 bold, 1–2 plain and 2–4 tag.
    for (int i = 1; i <= length; ++i) {
        if (i == length || isBold[i] != isBold[start] || isTag[i] != isTag[start]) {
            result.append({start, i, isBold[start], isTag[start]});
            start = i;
        }
    }
    return result;
}

} // namespace NoteDocLayout
