/*
 * Decides whether the sidebar offers to connect detected agents, and puts the names to show into
 * DesktopHomeState. refresh() first consults the two stored preferences and, if they allow the
 * hint, awaits the detector and hands the filtered names to the state. The dismiss methods clear
 * those names and write the preference that the next refresh() reads.
 */
#include "app/ui/shell/sidebar_agent_hint.h"

#include "app/common/clock.h"
#include "app/common/log_categories.h"
#include "app/common/preferences.h"
#include "app/common/tr.h"
#include "app/ui/home/desktop_home_state.h"
#include "app/ui/widgets/screen_guard.h"

#include <QDateTime>

const QString SidebarAgentHint::neverKey = QStringLiteral("agent_nudge_never");
const QString SidebarAgentHint::dismissedDayKey = QStringLiteral("agent_nudge_dismissed_day");

namespace {

QString _today()
{
    return SidebarAgentHint::todayStamp(Clock::instance().nowMs());
}

// One or two names are listed in full. For A, B and C the Chinese text gives the total, 3, while
// the English one counts the rest: "A, B & 1 more".
QString _joinedNames(const QStringList &names)
{
    const QString separator = trPair(QStringLiteral("、"), QStringLiteral(", "));
    if (names.size() <= 2)
        return names.join(separator);
    const QString firstTwo = names.mid(0, 2).join(separator);
    // arg() binds to the literal alone, before the names are joined on, so a "%1" inside a name is
    // left untouched.
    return trPair(firstTwo + QStringLiteral(" 等 %1 个 Agent").arg(names.size()),
                  firstTwo + QStringLiteral(" & %1 more").arg(names.size() - 2));
}

} // namespace

QString SidebarAgentHint::todayStamp(qint64 nowMs)
{
    const QDate date = QDateTime::fromMSecsSinceEpoch(nowMs).date();
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

bool SidebarAgentHint::mayShowOn(const QString &today)
{
    if (Preferences::getString(neverKey) == QStringLiteral("true"))
        return false;
    // Compared for equality, so a dismissal lapses as soon as the local date changes, with nothing
    // to clean up.
    return Preferences::getString(dismissedDayKey) != today;
}

QStringList SidebarAgentHint::namesToShow(const AgentConnectionSummary &summary)
{
    return summary.shouldNudge() ? summary.detectedNames : QStringList();
}

QString SidebarAgentHint::cardText(const QStringList &names)
{
    const QString joined = _joinedNames(names);
    return trPair(QStringLiteral("检测到 ") + joined + QStringLiteral("，连上后可共用你的笔记与记忆"),
                  QStringLiteral("Detected ") + joined + QStringLiteral(". Connect to share your notes & memory."));
}

QCoro::Task<> SidebarAgentHint::refresh(DesktopHomeState &state, Detector detect)
{
    // Taken before the first suspension: the state may be destroyed while detection runs, so after
    // the co_await it is reached through the guard and no longer through the reference.
    ScreenGuard screen(&state);
    if (!mayShowOn(_today())) {
        state.setDetectedAgents(QStringList());
        co_return;
    }
    if (!detect)
        detect = &McpInstaller::detectConnectionSummary;
    AgentConnectionSummary summary;
    try {
        summary = co_await detect();
    } catch (const std::exception &error) {
        // Detection is a background courtesy: a failure keeps the hint as it was.
        qCWarning(lcUi) << "looking for coding agents failed:" << error.what();
        co_return;
    }
    if (DesktopHomeState *shown = screen.get())
        shown->setDetectedAgents(namesToShow(summary));
}

void SidebarAgentHint::dismissToday(DesktopHomeState &state)
{
    state.setDetectedAgents({});
    Preferences::setString(dismissedDayKey, _today());
}

void SidebarAgentHint::dismissForever(DesktopHomeState &state)
{
    state.setDetectedAgents({});
    Preferences::setString(neverKey, QStringLiteral("true"));
}
