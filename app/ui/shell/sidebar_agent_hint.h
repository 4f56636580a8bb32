#pragma once

#include "app/agents/mcp_installer.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <qcoro/qcorotask.h>

class DesktopHomeState;

// The sidebar's hint that coding agents on this machine could be connected.
// The names to show live in DesktopHomeState::detectedAgents (empty hides the
// hint); this class decides them and stores the user's dismissals.
//
// Preferences: "agent_nudge_never" holds "true" once the user chose never to
// see the hint; "agent_nudge_dismissed_day" holds the local day (YYYY-MM-DD)
// on which it was hidden. Every failure is swallowed and leaves the hint as
// it was.
class SidebarAgentHint {
public:
    SidebarAgentHint() = delete;

    static const QString neverKey;
    static const QString dismissedDayKey;

    using Detector = std::function<QCoro::Task<AgentConnectionSummary>()>;

    // The local date of nowMs as "2026-03-07" (year padded to 4 digits).
    static QString todayStamp(qint64 nowMs);
    // Neither "never" nor hidden for that day.
    static bool mayShowOn(const QString &today);
    // The names to show for a detection result: its detected names when they
    // are worth a hint, else none.
    static QStringList namesToShow(const AgentConnectionSummary &summary);
    // The card's body: "Detected A, B. Connect …"; from three agents on, the
    // first two and how many more.
    static QString cardText(const QStringList &names);

    // Evaluates the hint (at start-up and after the settings dialog closed):
    // when it may show today, asks detect (McpInstaller by default) and
    // stores the names to show; otherwise hides it. Stops silently when the
    // screen went away meanwhile.
    static QCoro::Task<> refresh(DesktopHomeState &state, Detector detect = {});
    // Hide at once, then remember the day / remember for good.
    static void dismissToday(DesktopHomeState &state);
    static void dismissForever(DesktopHomeState &state);
};
