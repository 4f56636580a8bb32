#pragma once

#include <QList>
#include <QString>
#include <optional>

// How an agent's configuration file holds its MCP servers: a JSON root
// object with "mcpServers", a JSON root object with "mcp" (OpenCode), or a
// TOML file with one section per server (Codex).
enum class McpClientFormat { JsonMcpServers, OpencodeJson, CodexToml };

// installed: the entry equals what the installer writes; outdated: an entry
// "tessaline" differs; missing: no entry, no file, or the file could not be
// read or parsed.
enum class McpStatus { Installed, Outdated, Missing };

// One coding agent's MCP configuration file.
struct McpTarget {
    QString id;         // short lower-case key
    QString name;       // shown to the user, the same in both languages
    QString configPath; // absolute
    McpClientFormat format = McpClientFormat::JsonMcpServers;

    // configPath with the home folder shown as "~".
    QString display() const;
};

struct McpInspection {
    McpTarget target;
    McpStatus status = McpStatus::Missing;
    std::optional<QString> error; // only when reading or parsing failed
};

// Claude Code, Cursor, Antigravity / Gemini, Codex and OpenCode, under
// homeOverride when given, else under HOME; none without a home folder.
QList<McpTarget> defaultMcpTargets(std::optional<QString> homeOverride = std::nullopt);
