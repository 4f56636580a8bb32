#pragma once

#include "app/agents/agent_target.h"
#include "app/agents/mcp_target.h"

#include <QColor>
#include <QString>

// The texts and colours of the agent panel that follow from its state, in
// the interface language; the panel only places them.
namespace AgentPanelTexts {

// Colour of the rules-length warning and of the "Modified" and "Outdated"
// chips.
QColor amber();

// How the rules note measures: L lines (of the normalised, trimmed rules)
// and C characters (code points of the note as it is).
struct RulesSize {
    QString text; // "L 行 · C 字" / "L lines · C chars", or "Rules are empty"
    bool tooLong = false; // more than 150 lines: shown in amber with the warning
};
RulesSize rulesSize(const QString &rulesText);
QString tooLongWarning();

// A status chip: its text and whether it is amber (else accent when good,
// muted when missing).
struct Chip {
    QString text;
    enum class Tone { Good, Amber, Muted } tone = Tone::Muted;
};
Chip ruleChip(RuleStatus status);
Chip mcpChip(McpStatus status);

// The footers' lines for P rule files and M MCP files still to write.
QString rulesPendingLine(int pending);
QString mcpPendingLine(int pending);
QString publishedLine(int count);

} // namespace AgentPanelTexts
