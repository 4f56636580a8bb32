#pragma once

#include "app/agents/mcp_target.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

// Which coding agents were found on this machine and whether any of them
// already runs the application's MCP server.
struct AgentConnectionSummary {
    QStringList detectedNames; // in target order
    bool anyInstalled = false;

    // Agents exist but none is connected yet: worth a hint.
    bool shouldNudge() const { return !anyInstalled && !detectedNames.isEmpty(); }
};

// Registration of the application's MCP server (the script
// "tessaline_mcp.py" beside the database, run with python3) as the entry
// "tessaline" of each agent's configuration file. Every other entry and
// setting of those files stays: JSON members keep their order, TOML text
// outside the section keeps every byte. Files are rewritten through
// AgentFile (backup ".tqbak" of the previous text, permissions kept, atomic,
// symbolic links refused).
//
// Nothing is cached: every call reads HOME and the files afresh. Failures of
// the writing operations throw AppError.
namespace McpInstaller {

// The shipped script, installed beside the application library.
QString scriptAssetPath();

// Copies the script asset to root/"tessaline_mcp.py" when missing or
// different and makes it executable; yields its path.
QString installScript(const QString &root, const QString &assetPath);
// installScript into the store's folder with the shipped asset.
QCoro::Task<QString> ensureScriptInstalled();

// Never fails: read or parse problems read as missing with
// "解析失败："/"Parse failed: " and the cause.
QCoro::Task<McpInspection> inspect(McpTarget target, QString scriptPath);
QCoro::Task<QList<McpInspection>> inspectAll(QList<McpTarget> targets, QString scriptPath);

// Writes the entry, creating the file and its folders when missing. A file
// that cannot be parsed is left as it was.
QCoro::Task<> install(McpTarget target, QString scriptPath);
// Installs every target not installed, in order; stops at the first
// failure. Yields how many were installed.
QCoro::Task<int> installAll(QList<McpInspection> inspections, QString scriptPath);
// Removes the entry; nothing happens without a file.
QCoro::Task<> uninstall(McpTarget target);

// Looks for the agents' files and folders under HOME. Never fails.
QCoro::Task<AgentConnectionSummary> detectConnectionSummary();

} // namespace McpInstaller
