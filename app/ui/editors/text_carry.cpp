#include "app/ui/editors/text_carry.h"

#include "app/common/common_ends.h"

#include <QHash>
#include <QStringView>
#include <algorithm>
#include <optional>
#include <vector>

namespace {

// How far the comparisons go before they give up on two texts: edits
// (inserted or removed lines, then characters within differing lines).
constexpr qsizetype _maxLineEdits = 1000;
constexpr qsizetype _maxCharEdits = 600;

using Tokens = std::vector<int>;
using Run = TextCarry::Run;

// The matching runs of a and b in token positions, in order, by the
// shortest edit script (Myers); none when more than maxEdits edits are
// needed.
std::optional<QList<Run>> _matches(const Tokens &a, const Tokens &b, qsizetype maxEdits)
{
    const qsizetype n = qsizetype(a.size());
    const qsizetype m = qsizetype(b.size());
    const qsizetype most = std::min(n + m, maxEdits);
    const qsizetype offset = most + 1;
    std::vector<qsizetype> v(size_t(2 * most + 3), 0);
    // trace[d]: v before step d, for the diagonals -d … d.
    std::vector<std::vector<qsizetype>> trace;
    for (qsizetype d = 0; d <= most; ++d) {
        trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
        for (qsizetype k = -d; k <= d; k += 2) {
            qsizetype x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1]
                                                                                         : v[offset + k - 1] + 1;
            qsizetype y = x - k;
            while (x < n && y < m && a[size_t(x)] == b[size_t(y)]) {
                ++x;
                ++y;
            }
            v[offset + k] = x;
            if (x < n || y < m)
                continue;
            // Walk back through the steps, collecting the diagonals.
            QList<Run> runs;
            qsizetype atX = n;
            qsizetype atY = m;
            for (qsizetype step = d; step > 0; --step) {
                const std::vector<qsizetype> &before = trace[size_t(step)];
                auto at = [&](qsizetype diagonal) { return before[size_t(diagonal + step)]; };
                const qsizetype diagonal = atX - atY;
                const bool down = diagonal == -step || (diagonal != step && at(diagonal - 1) < at(diagonal + 1));
                const qsizetype fromDiagonal = down ? diagonal + 1 : diagonal - 1;
                const qsizetype fromX = at(fromDiagonal);
                const qsizetype startX = down ? fromX : fromX + 1;
                if (atX > startX)
                    runs.append({startX, startX - diagonal, atX - startX});
                atX = fromX;
                atY = fromX - fromDiagonal;
            }
            if (atX > 0)
                runs.append({0, 0, atX});
            std::reverse(runs.begin(), runs.end());
            return runs;
        }
    }
    return std::nullopt;
}

// The lines of text, each with its line break.
QList<QStringView> _lines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype end = text.indexOf(u'\n', start);
        const qsizetype stop = end < 0 ? text.size() : end + 1;
        lines.append(text.mid(start, stop - start));
        start = stop;
    }
    return lines;
}

Tokens _chars(QStringView text)
{
    Tokens tokens;
    tokens.reserve(size_t(text.size()));
    for (const QChar c : text)
        tokens.push_back(c.unicode());
    return tokens;
}

// The unchanged runs of before and after, both starting at base; appended
// to into in order.
void _compare(QStringView before, QStringView after, qsizetype baseBefore, qsizetype baseAfter, QList<Run> &into)
{
    const QList<QStringView> oldLines = _lines(before);
    const QList<QStringView> newLines = _lines(after);
    QHash<QStringView, int> ids;
    auto tokensOf = [&ids](const QList<QStringView> &lines) {
        Tokens tokens;
        tokens.reserve(size_t(lines.size()));
        for (const QStringView line : lines) {
            auto found = ids.constFind(line);
            if (found == ids.cend())
                found = ids.insert(line, int(ids.size()));
            tokens.push_back(found.value());
        }
        return tokens;
    };
    const Tokens oldTokens = tokensOf(oldLines);
    const Tokens newTokens = tokensOf(newLines);
    const std::optional<QList<Run>> lineRuns = _matches(oldTokens, newTokens, _maxLineEdits);
    QList<Run> runs = lineRuns.value_or(QList<Run>());
    // A sentinel run at the ends closes the last stretch of changed lines.
    runs.append({oldLines.size(), newLines.size(), 0});

    std::vector<qsizetype> oldStarts{0};
    for (const QStringView line : oldLines)
        oldStarts.push_back(oldStarts.back() + line.size());
    std::vector<qsizetype> newStarts{0};
    for (const QStringView line : newLines)
        newStarts.push_back(newStarts.back() + line.size());

    qsizetype oldLine = 0;
    qsizetype newLine = 0;
    for (const Run &run : std::as_const(runs)) {
        // The lines that differ before this run, compared by character.
        const qsizetype oldFrom = oldStarts[size_t(oldLine)];
        const qsizetype newFrom = newStarts[size_t(newLine)];
        const QStringView oldPart = before.mid(oldFrom, oldStarts[size_t(run.before)] - oldFrom);
        const QStringView newPart = after.mid(newFrom, newStarts[size_t(run.after)] - newFrom);
        if (!oldPart.isEmpty() && !newPart.isEmpty()) {
            if (const std::optional<QList<Run>> chars = _matches(_chars(oldPart), _chars(newPart), _maxCharEdits)) {
                for (const Run &c : *chars)
                    into.append({baseBefore + oldFrom + c.before, baseAfter + newFrom + c.after, c.length});
            }
        }
        if (run.length > 0) {
            const qsizetype oldAt = oldStarts[size_t(run.before)];
            const qsizetype newAt = newStarts[size_t(run.after)];
            into.append({baseBefore + oldAt, baseAfter + newAt, oldStarts[size_t(run.before + run.length)] - oldAt});
        }
        oldLine = run.before + run.length;
        newLine = run.after + run.length;
    }
}

} // namespace

TextCarry::TextCarry(const QString &before, const QString &after)
    : m_beforeLength(before.size())
    , m_afterLength(after.size())
{
    const auto [prefix, suffix] = commonEnds(before, after);
    if (prefix > 0)
        m_runs.append({0, 0, prefix});
    const QStringView oldMiddle = QStringView(before).mid(prefix, before.size() - prefix - suffix);
    const QStringView newMiddle = QStringView(after).mid(prefix, after.size() - prefix - suffix);
    if (!oldMiddle.isEmpty() && !newMiddle.isEmpty())
        _compare(oldMiddle, newMiddle, prefix, prefix, m_runs);
    if (suffix > 0)
        m_runs.append({before.size() - suffix, after.size() - suffix, suffix});
}

qsizetype TextCarry::map(qsizetype offset) const
{
    offset = std::clamp<qsizetype>(offset, 0, m_beforeLength);
    if (offset == 0)
        return 0;
    const qsizetype character = offset - 1;
    // The first run that ends after the character before the offset.
    const auto run = std::upper_bound(m_runs.begin(), m_runs.end(), character,
                                      [](qsizetype c, const Run &r) { return c < r.before + r.length; });
    if (run != m_runs.end() && run->before <= character)
        return run->after + (character - run->before) + 1;
    // A changed character: the end of its span's new text.
    return run == m_runs.end() ? m_afterLength : run->after;
}
