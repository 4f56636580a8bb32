/*
 * Translates the kinds and statuses of memory cards to and from their stored names, supplies the
 * texts shown for each kind, and builds a card from a database row. Stored names are fixed
 * strings, while the shown texts come in Chinese and English pairs. Unknown names fall back on a
 * default, but a row that fails the check of required columns gives an error instead of a card.
 */
#include "app/data/memory_item.h"

#include "app/common/tr.h"
#include "app/data/memory_row.h"
#include "app/data/row_values.h"

using namespace Qt::StringLiterals;

QString memoryItemKindName(MemoryItemKind kind)
{
    // There is no default case, so a compiler can warn when a new kind is not handled. Knowledge
    // leaves the switch for the final return, which also covers a value outside the enumeration.
    switch (kind) {
    case MemoryItemKind::Principle:
        return u"principle"_s;
    case MemoryItemKind::Example:
        return u"example"_s;
    case MemoryItemKind::Knowledge:
        break;
    }
    return u"knowledge"_s;
}

// The comparison is exact, so "Principle" with a capital reads as Knowledge, just as an empty name
// does.
MemoryItemKind memoryItemKindFromName(const QString &name)
{
    if (name == u"principle"_s)
        return MemoryItemKind::Principle;
    if (name == u"example"_s)
        return MemoryItemKind::Example;
    return MemoryItemKind::Knowledge;
}

QString memoryItemKindLabel(MemoryItemKind kind)
{
    switch (kind) {
    case MemoryItemKind::Principle:
        return trPair(u"标准"_s, u"Principle"_s);
    case MemoryItemKind::Example:
        return trPair(u"示例"_s, u"Example"_s);
    case MemoryItemKind::Knowledge:
        break;
    }
    return trPair(u"认知"_s, u"Knowledge"_s);
}

QString memoryItemKindSectionTitle(MemoryItemKind kind)
{
    switch (kind) {
    case MemoryItemKind::Principle:
        return trPair(u"标准与方法"_s, u"Principles & Methods"_s);
    case MemoryItemKind::Example:
        return trPair(u"典型示例"_s, u"Examples"_s);
    case MemoryItemKind::Knowledge:
        break;
    }
    return trPair(u"认知与背景"_s, u"Knowledge & Context"_s);
}

QString memoryItemKindHint(MemoryItemKind kind)
{
    switch (kind) {
    case MemoryItemKind::Principle:
        return trPair(u"记录你做事的判断尺子、风格偏好、流程或忌讳"_s,
                      u"Record your judgment criteria, style preferences, workflows, or pitfalls to avoid"_s);
    case MemoryItemKind::Example:
        return trPair(u"贴一段最能代表你水准和口味的样本，告诉 Agent 照这个味儿来"_s,
                      u"Paste a representative sample showing your quality bar and taste for Agents to follow"_s);
    case MemoryItemKind::Knowledge:
        break;
    }
    return trPair(u"记录你在这个领域的观点、知识基线或阶段性结论"_s,
                  u"Record your views, knowledge baseline, or key conclusions in this area"_s);
}

QString memoryItemStatusName(MemoryItemStatus status)
{
    switch (status) {
    case MemoryItemStatus::Pending:
        return u"pending"_s;
    case MemoryItemStatus::Superseded:
        return u"superseded"_s;
    case MemoryItemStatus::Archived:
        return u"archived"_s;
    case MemoryItemStatus::Active:
        break;
    }
    return u"active"_s;
}

// Must know every name that memoryItemStatusName writes: one missing here would read back as
// Active, and an archived card would show up as a current one.
MemoryItemStatus memoryItemStatusFromName(const QString &name)
{
    if (name == u"pending"_s)
        return MemoryItemStatus::Pending;
    if (name == u"superseded"_s)
        return MemoryItemStatus::Superseded;
    if (name == u"archived"_s)
        return MemoryItemStatus::Archived;
    return MemoryItemStatus::Active;
}

Result<MemoryItem> MemoryItem::fromRow(const QVariantMap &row)
{
    // Comes before any field is read, because the read of updated_at below relies on it.
    if (Result<void> check = MemoryRow::checkRequired(row, u"记忆条目"_s, u"memory item"_s); !check)
        return check.error();
    MemoryItem item;
    item.uuid = RowValues::text(row, u"uuid"_s);
    item.sceneUuid = RowValues::text(row, u"scene_uuid"_s);
    item.kind = memoryItemKindFromName(RowValues::text(row, u"kind"_s));
    item.title = RowValues::text(row, u"title"_s);
    item.content = RowValues::text(row, u"content"_s);
    item.rationale = RowValues::text(row, u"rationale"_s);
    // A row without a source counts as written by the user.
    item.source = RowValues::textOr(row, u"source"_s, u"user"_s);
    item.sourceNoteUuid = RowValues::text(row, u"source_note_uuid"_s);
    item.status = memoryItemStatusFromName(RowValues::text(row, u"status"_s));
    item.supersededBy = RowValues::text(row, u"superseded_by"_s);
    const QVariant pinned = row.value(u"pinned"_s);
    // Any number other than zero pins the card, so 1 and 2 both do; text that is not a number
    // converts to 0 and does not.
    item.pinned = !RowValues::isAbsent(pinned) && pinned.toDouble() != 0.0;
    // Dereferenced without a test, so the check above must have refused a row whose updated_at
    // gives no integer.
    item.updatedAt = *RowValues::integer(row.value(u"updated_at"_s));
    return item;
}
