/*
 * Splits a text into plain and marked-up runs with one regular expression. parseInline() walks the
 * matches from left to right, turns each into a run by the group that captured, and fills the gaps
 * between them with plain runs. For "a **b** c" that gives "a " at 0, "b" at 4 and " c" at 7.
 */
#include "app/data/inline_markdown.h"

#include "app/common/ecma_regex.h"
#include "app/common/trim_text.h"

namespace {

// Alternatives by group: 1 formula, 2 bold (may span lines), 3 italic,
// 4 code, 5/6 link text and target, 7 strike-through. The earliest match
// wins, and at one position the first alternative that fits.
const EcmaRegex &_inlineRe()
{
    // A dollar next to another neither opens nor closes a formula, so "$$x$$" stays plain.
    static const EcmaRegex re(QStringLiteral(
        R"((?<![\\$])\$([^$\n]+?)\$(?!\$)|\*\*([^*]+)\*\*|\*([^*\n]+)\*|`([^`\n]+)`|\[([^\]]+)\]\(([^)]+)\)|~~([^~\n]+)~~)"));
    return re;
}

QString _unescape(QStringView text)
{
    return text.toString().replace(QStringLiteral("\\$"), QStringLiteral("$"));
}

InlineRun _plainRun(QStringView source, qsizetype from, qsizetype to)
{
    return InlineRun{.text = _unescape(source.sliced(from, to - from)), .start = from};
}

// Takes the body as it stands: unlike in plain runs, a "\$" inside bold or code keeps its
// backslash.
InlineRun _markupRun(const QRegularExpressionMatch &m)
{
    const qsizetype at = m.capturedStart(0);
    if (m.hasCaptured(1)) {
        const QString formula = m.captured(1);
        // start must point at the first character left after trimming: "$ x$" matched at 4 has one
        // leading space, so it starts at 4 + 1 + 1 = 6.
        qsizetype leading = 0;
        while (leading < formula.size() && isTrimSpace(formula.at(leading)))
            ++leading;
        return InlineRun{.text = trimText(formula), .start = at + 1 + leading, .math = true};
    }
    if (m.hasCaptured(2))
        return InlineRun{.text = m.captured(2), .start = at + 2, .bold = true};
    if (m.hasCaptured(3))
        return InlineRun{.text = m.captured(3), .start = at + 1, .italic = true};
    if (m.hasCaptured(4))
        return InlineRun{.text = m.captured(4), .start = at + 1, .code = true};
    if (m.hasCaptured(5))
        return InlineRun{.text = m.captured(5), .start = at + 1, .link = m.captured(6)};
    return InlineRun{.text = m.captured(7), .start = at + 2, .strike = true};
}

} // namespace

QList<InlineRun> parseInline(const QString &text)
{
    QList<InlineRun> runs;
    qsizetype cursor = 0;
    // cursor is the end of the last match; adjacent matches leave no gap and so no empty run.
    for (const QRegularExpressionMatch &m : _inlineRe().globalMatch(text)) {
        if (cursor < m.capturedStart(0))
            runs.append(_plainRun(text, cursor, m.capturedStart(0)));
        runs.append(_markupRun(m));
        cursor = m.capturedEnd(0);
    }
    if (cursor < text.size())
        runs.append(_plainRun(text, cursor, text.size()));
    return runs;
}
