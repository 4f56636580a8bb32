#pragma once

#include "app/agents/memory_source.h"
#include "app/data/memory/memory_scene.h"

#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// The task description the user pastes into an outside agent so that it
// distils the user's local rules, memory files and conversations into
// pending memory cards through the MCP server. Sources are only tested for
// existence here, never opened.
namespace MemoryBootstrap {

// The nine well-known sources under HOME (none without HOME), in a fixed
// order, then the library entry (always present). Never fails.
QCoro::Task<QList<DetectedMemorySource>> scanLocalSources();

// The prompt in the interface language: which sources to read, how to
// write cards, and the closing questions. Reads nothing but its arguments.
QString buildPrompt(const QList<MemoryScene> &scenes, const QString &extraNotes,
                    const std::optional<MemoryScene> &focusScene, const QList<DetectedMemorySource> &selected);

} // namespace MemoryBootstrap
