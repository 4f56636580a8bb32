/*
 * Turns note counts, the current selection and timestamps into what the sidebar shows, without
 * touching a widget. The functions keep no state: the clock reading comes in as nowMs, so a result
 * depends on the arguments and, for texts, on the interface language. syncLabel builds on ago,
 * which steps through ever coarser units.
 */
#include "app/ui/home/sidebar_rules.h"

#include "app/common/tr.h"
#include "app/ui/theme/l10n.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 _minuteMs = 60 * 1000;
constexpr qint64 _hourMs = 60 * _minuteMs;
constexpr qint64 _dayMs = 24 * _hourMs;

} // namespace

QList<SidebarRules::NavEntry> SidebarRules::navEntries(const Counts &counts, const std::optional<NoteKind> &kindFilter,
                                                       bool spaceSelected, bool sceneSelected)
{
    QList<NavEntry> entries{
        {L10n::all(), std::nullopt, counts.all},
        {L10n::shining(), NoteKind::Memo, counts.memo},
        {L10n::articles(), NoteKind::Doc, counts.article},
    };
    if (counts.mindMap >= 1)
        entries.append({L10n::mindMaps(), NoteKind::Mindmap, counts.mindMap});
    // With a Space or a scene selected no entry is active, not even All, whose empty kind would
    // otherwise equal an empty filter.
    const bool navigationChosen = !spaceSelected && !sceneSelected;
    for (NavEntry &entry : entries)
        entry.active = navigationChosen && entry.kind == kindFilter;
    return entries;
}

bool SidebarRules::canDropNoteToStandalone(const Note &note)
{
    return note.kind == NoteKind::Doc && !note.projectUuid.isEmpty();
}

QString SidebarRules::ago(qint64 momentMs, qint64 nowMs)
{
    const qint64 elapsed = nowMs - momentMs;
    const qint64 minutes = elapsed / _minuteMs;
    if (minutes < 1)
        return trPair(QStringLiteral("刚刚"), QStringLiteral("Just now"));
    if (minutes < 60)
        return trPair(QStringLiteral("%1 分钟前"), QStringLiteral("%1m ago")).arg(minutes);
    // Integer division drops the remainder: 90 minutes give 1 hour, and 47 hours give 1 day.
    const qint64 hours = elapsed / _hourMs;
    if (hours >= 24)
        return trPair(QStringLiteral("%1 天前"), QStringLiteral("%1d ago")).arg(elapsed / _dayMs);
    return trPair(QStringLiteral("%1 小时前"), QStringLiteral("%1h ago")).arg(hours);
}

QString SidebarRules::syncLabel(const std::optional<qint64> &lastSyncAt, qint64 nowMs)
{
    if (!lastSyncAt)
        return trPair(QStringLiteral("局域网同步"), QStringLiteral("LAN Sync"));
    return L10n::sync() + QStringLiteral(" · ") + ago(*lastSyncAt, nowMs);
}

int SidebarRules::sectionRowsMaxHeight(int middleHeight)
{
    // A middle area of 400 gives 168; 200 gives 84, raised to 112; 600 gives 252, cut to 224.
    return std::clamp(int(std::lround(middleHeight * 0.42)), 112, 224);
}
