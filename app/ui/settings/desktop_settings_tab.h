#pragma once

// The pages of the settings dialog, in the order of its navigation column
// (the trash sits apart at the bottom).
enum class DesktopSettingsTab { General, Ai, Agent, Clipper, Sync, Trash };

// The sub-pages of the agent page: the rules text and the MCP connection.
enum class AgentPanelTab { Rules, Mcp };
