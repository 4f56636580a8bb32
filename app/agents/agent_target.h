#pragma once

#include <QList>
#include <QString>
#include <optional>

// One coding agent's global rule file.
struct AgentTarget {
    QString name; // shown to the user
    QString path; // absolute

    // path with the home folder shown as "~".
    QString display() const;
};

// synced: the file holds exactly the normalised rules; different: it holds
// other text; missing: no file, or reading it failed.
enum class RuleStatus { Synced, Different, Missing };

struct RuleInspection {
    AgentTarget target;
    RuleStatus status = RuleStatus::Missing;
    std::optional<QString> error; // only when reading failed
};

// Codex, Claude Code, Gemini / Antigravity, OpenCode and the shared
// ~/.agents/AGENTS.md under HOME; none without a home folder. The last name
// is taken in the interface language when the list is built.
QList<AgentTarget> defaultTargets();
