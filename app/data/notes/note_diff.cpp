/*
 * Compares two versions of a text line by line, and two versions of a mind map node by node. Line
 * comparison builds a longest-common-subsequence table and walks it from the top, or falls back to
 * set membership when the table would be too large. Mind maps are parsed first, then each new
 * node's signature is looked up among those of the old map.
 */
#include "app/data/notes/note_diff.h"

#include "app/common/trim_text.h"
#include "app/data/notes/mind_map.h"

#include <QSet>
#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Above this many cells the alignment table would cost too much memory and
// time, and the texts are compared as sets instead.
constexpr qint64 maxAlignmentCells = 250000;

QStringList _diffLines(const QString &text)
{
    // Splitting an empty string would give one empty line, which would show up as a blank line
    // removed or added.
    if (text.isEmpty())
        return {};
    QString normalized = text;
    normalized.replace(u"\r\n"_s, u"\n"_s);
    return normalized.split(u'\n');
}

// Removed lines come first, then the whole new text in order. Position and repetition are ignored:
// a moved line counts as the same, and going from two copies of a line to one shows no removal.
QList<DiffLine> _setDiff(const QStringList &oldLines, const QStringList &newLines)
{
    const QSet<QString> oldSet(oldLines.begin(), oldLines.end());
    const QSet<QString> newSet(newLines.begin(), newLines.end());
    QList<DiffLine> diff;
    for (const QString &line : oldLines) {
        if (!newSet.contains(line))
            diff.append({DiffLineKind::Removed, line});
    }
    for (const QString &line : newLines)
        diff.append({oldSet.contains(line) ? DiffLineKind::Same : DiffLineKind::Added, line});
    return diff;
}

QList<DiffLine> _alignedDiff(const QStringList &oldLines, const QStringList &newLines)
{
    const qsizetype m = oldLines.size();
    const qsizetype n = newLines.size();
    // common[i][j]: length of the longest common subsequence of the old lines
    // from i and the new lines from j.
    std::vector<int> common(size_t((m + 1) * (n + 1)), 0);
    // The table is stored row by row. Its extra last row and column stay 0, standing for an
    // exhausted side.
    const auto at = [n](qsizetype i, qsizetype j) { return size_t(i * (n + 1) + j); };
    // Filled from the end, because each cell reads its neighbours at i + 1 and j + 1.
    for (qsizetype i = m - 1; i >= 0; --i) {
        for (qsizetype j = n - 1; j >= 0; --j) {
            common[at(i, j)] = oldLines[i] == newLines[j] ? common[at(i + 1, j + 1)] + 1
                                                          : std::max(common[at(i + 1, j)], common[at(i, j + 1)]);
        }
    }
    QList<DiffLine> diff;
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < m && j < n) {
        if (oldLines[i] == newLines[j]) {
            diff.append({DiffLineKind::Same, oldLines[i]});
            ++i;
            ++j;
        } else if (common[at(i + 1, j)] < common[at(i, j + 1)]) {
            diff.append({DiffLineKind::Added, newLines[j++]});
        } else {
            // Ties land here, so a replaced line shows its removal before its addition: "a"
            // against "b" gives a removed, then b added.
            diff.append({DiffLineKind::Removed, oldLines[i++]});
        }
    }
    for (; i < m; ++i)
        diff.append({DiffLineKind::Removed, oldLines[i]});
    for (; j < n; ++j)
        diff.append({DiffLineKind::Added, newLines[j]});
    return diff;
}

QString _signature(const MindMapNode &node)
{
    // Depth, title and link identify a node, not its id, so a node that shifts among its siblings
    // is not reported as new.
    return QString::number(node.depth) + u'|' + node.title + u'|' + node.linkTarget.value_or(QString());
}

void _collectSignatures(const MindMapNode &node, QSet<QString> &into)
{
    into.insert(_signature(node));
    for (const MindMapNode &child : node.children)
        _collectSignatures(child, into);
}

void _collectNew(const MindMapNode &node, const QSet<QString> *known, QStringList &into)
{
    if (!known || !known->contains(_signature(node)))
        into.append(node.id);
    for (const MindMapNode &child : node.children)
        _collectNew(child, known, into);
}

} // namespace

QList<DiffLine> computeLineDiff(const QString &oldText, const QString &newText)
{
    const QStringList oldLines = _diffLines(oldText);
    const QStringList newLines = _diffLines(newText);
    // 500 by 500 lines is exactly 250000 and is still aligned; 501 by 500 is not. The product is
    // widened to 64 bits before the comparison.
    if (qint64(oldLines.size()) * qint64(newLines.size()) > maxAlignmentCells)
        return _setDiff(oldLines, newLines);
    return _alignedDiff(oldLines, newLines);
}

QStringList diffMindMapNodes(const QString &oldMarkdown, const QString &newMarkdown)
{
    const MindMapNode newRoot = parseMindMapMarkdown(newMarkdown);
    QStringList ids;
    // With no earlier map every branch is new, but the root itself is left out. Otherwise the root
    // is compared too, and a changed title reports "0".
    if (trimText(oldMarkdown).isEmpty()) {
        for (const MindMapNode &child : newRoot.children)
            _collectNew(child, nullptr, ids);
        return ids;
    }
    QSet<QString> known;
    _collectSignatures(parseMindMapMarkdown(oldMarkdown), known);
    _collectNew(newRoot, &known, ids);
    return ids;
}
