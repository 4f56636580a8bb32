/*
 * Decides what the persona stage offers, without drawing it. Chips come from the active memory
 * cards or, when there are none, from the profile's tagline plus an add chip. Tile clicks and
 * widths map to small structs and keep no state. Only the tilt has state: pointer events set a
 * target, and repeated calls of tick move the current value toward it.
 */
#include "app/ui/persona/persona_stage_rules.h"

#include <QTextBoundaryFinder>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype _chipTitleLength = 10;
constexpr qsizetype _maxChips = 3;
constexpr qsizetype _keywordChips = 2;

} // namespace

QString orbitChipLabel(const QString &title)
{
    // Counted in characters as the reader sees them: an emoji, a flag or a
    // letter with its accents is one, and a cut never splits one.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, title);
    qsizetype count = 0;
    while (graphemes.toNextBoundary() != -1) {
        if (++count == _chipTitleLength) {
            // With exactly ten graphemes the tenth boundary is the end, so the title comes back
            // whole; an eleventh gives ten plus "…".
            const qsizetype cut = graphemes.position();
            return cut < title.size() ? title.left(cut) + u"…"_s : title;
        }
    }
    return title;
}

QList<OrbitChipData> resolveOrbitChips(const QList<MemoryItem> &activeItems, const MbtiProfile *profile)
{
    QList<OrbitChipData> chips;
    if (!activeItems.isEmpty()) {
        QList<MemoryItem> sorted = activeItems;
        // Stable, so cards alike in pinned and updatedAt keep the order they came in.
        std::stable_sort(sorted.begin(), sorted.end(), [](const MemoryItem &a, const MemoryItem &b) {
            if (a.pinned != b.pinned)
                return a.pinned;
            return a.updatedAt > b.updatedAt;
        });
        for (const MemoryItem &item : sorted.first(std::min(_maxChips, sorted.size())))
            chips.append({orbitChipLabel(item.title), true, OrbitChipAction::EditItem, item});
        return chips;
    }
    if (profile) {
        for (const QString &part : profile->tagline().split(u'·')) {
            const QString keyword = part.trimmed();
            // Blank pieces don't count toward the two: "A··B" still gives A and B.
            if (keyword.isEmpty())
                continue;
            chips.append({keyword, true, OrbitChipAction::PickMbti});
            if (chips.size() == _keywordChips)
                break;
        }
    }
    chips.append({u"+ 写第一条记忆"_s, false, OrbitChipAction::AddItem});
    return chips;
}

TileClick tileClick(MemoryItemKind kind, int count, std::optional<MemoryItemKind> activeFilter)
{
    // Checked first, so an empty tile adds a card even while its kind is the active filter.
    if (count <= 0)
        return {TileClick::Action::AddItem, kind};
    if (activeFilter == kind)
        return {TileClick::Action::Filter, std::nullopt};
    return {TileClick::Action::Filter, kind};
}

PersonaStageLayout PersonaStageLayout::forWidth(int width)
{
    if (width >= wideFrom)
        return {true, 348, 296, 24};
    return {false, 540, 270, 18};
}

bool PersonaTilt::pointerMoved(QPointF position, QSizeF size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    // Maps 0…width to -1…1: x 300 of 400 gives 0.5, and positions outside stop at the ends.
    m_target = {std::clamp(2 * position.x() / size.width() - 1, -1.0, 1.0),
                std::clamp(2 * position.y() / size.height() - 1, -1.0, 1.0)};
    m_hovering = true;
    return true;
}

void PersonaTilt::pointerLeft()
{
    m_target = {};
    m_hovering = false;
}

void PersonaTilt::tick()
{
    // The gap shrinks to 0.915 of itself per call: from 0 toward 1 it goes 0.085, then about
    // 0.163.
    m_current += (m_target - m_current) * easing;
}
