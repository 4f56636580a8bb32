#pragma once

#include "app/agents/agent_target.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

// Copies the library's one rules note, whole, into the agents' rule files.
// The note is the only source: rule files are never read back into the
// library. Files are rewritten through AgentFile (backup ".tqbak" of
// different previous text, permissions kept, atomic, symbolic links
// refused). Failures of the writing operations throw AppError.
namespace RulesPublisher {

// Line feeds only, no trailing whitespace, exactly one final line feed
// (a blank text gives "\n").
QString normalize(const QString &rules);

// Never fails: a read failure reads as missing with its cause.
QCoro::Task<RuleInspection> inspect(AgentTarget target, QString rules);
QCoro::Task<QList<RuleInspection>> inspectAll(QList<AgentTarget> targets, QString rules);

// Writes the normalised rules, creating folders as needed. Blank rules are
// refused with InvalidArgumentError before anything is written.
QCoro::Task<> publish(AgentTarget target, QString rules);
// Publishes to every target not synced, in order; stops at the first
// failure. Yields how many were written.
QCoro::Task<int> publishAll(QList<RuleInspection> inspections, QString rules);

} // namespace RulesPublisher
