#pragma once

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

// Registration of the application's MCP server with the coding agents.
namespace McpInstaller {

// Looks for the agents' configuration files under HOME. Never fails. For now
// no agent target is known yet, so the summary is always empty.
QCoro::Task<AgentConnectionSummary> detectConnectionSummary();

} // namespace McpInstaller
