/*
 * Lists the agents' MCP configuration files with the format each one uses, and shortens their
 * paths for display. The ids also select the trace folders in mcp_installer.cpp, so a new target
 * needs a branch there to be detected by more than its file.
 */
#include "app/agents/mcp_target.h"

#include "app/agents/home_folder.h"

#include <QDir>

using namespace Qt::StringLiterals;

QString McpTarget::display() const
{
    return homeRelativeDisplay(configPath);
}

QList<McpTarget> defaultMcpTargets(std::optional<QString> homeOverride)
{
    // An override that is present but empty still wins over HOME and gives no targets.
    const QString home = homeOverride.value_or(homeFolder());
    if (home.isEmpty())
        return {};
    const QDir dir(home);
    return {
        {u"claude"_s, u"Claude Code"_s, dir.filePath(u".claude.json"_s), McpClientFormat::JsonMcpServers},
        {u"cursor"_s, u"Cursor"_s, dir.filePath(u".cursor/mcp.json"_s), McpClientFormat::JsonMcpServers},
        {u"antigravity"_s, u"Antigravity / Gemini"_s, dir.filePath(u".gemini/antigravity/mcp_config.json"_s),
         McpClientFormat::JsonMcpServers},
        {u"codex"_s, u"Codex"_s, dir.filePath(u".codex/config.toml"_s), McpClientFormat::CodexToml},
        {u"opencode"_s, u"OpenCode"_s, dir.filePath(u".config/opencode/opencode.json"_s),
         McpClientFormat::OpencodeJson},
    };
}
