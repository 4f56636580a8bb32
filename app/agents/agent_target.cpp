/*
 * Lists the agents' global rule files under HOME and shortens their paths for display.
 */
#include "app/agents/agent_target.h"

#include "app/agents/home_folder.h"
#include "app/common/tr.h"

#include <QDir>

using namespace Qt::StringLiterals;

QString AgentTarget::display() const
{
    return homeRelativeDisplay(path);
}

QList<AgentTarget> defaultTargets()
{
    const QString home = homeFolder();
    // QDir takes an empty path as the current directory, so without this return the targets would
    // be relative to wherever the application runs.
    if (home.isEmpty())
        return {};
    const QDir dir(home);
    return {
        {u"Codex"_s, dir.filePath(u".codex/AGENTS.md"_s)},
        {u"Claude Code"_s, dir.filePath(u".claude/CLAUDE.md"_s)},
        {u"Gemini / Antigravity"_s, dir.filePath(u".gemini/GEMINI.md"_s)},
        {u"OpenCode"_s, dir.filePath(u".config/opencode/AGENTS.md"_s)},
        {trPair(u"共享 agents"_s, u"Shared agents"_s), dir.filePath(u".agents/AGENTS.md"_s)},
    };
}
