#pragma once

#include "app/common/result.h"

#include <QString>
#include <QVariantMap>

// Reading the columns of memory_scenes and memory_items rows. The outside
// MCP script writes these tables too, so a value may be missing or of an
// unexpected type.
namespace MemoryRow {

// Succeeds when the row's id (when present) and its created_at and updated_at
// are integers; otherwise an error naming the record (e.g. "记忆场景"/"memory
// scene"), the row's uuid and the column.
Result<void> checkRequired(const QVariantMap &row, const QString &recordZh, const QString &recordEn);

} // namespace MemoryRow
