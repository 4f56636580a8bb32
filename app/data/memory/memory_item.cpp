/*
 * Translates between memory card values and their stored names, gives the interface texts of a
 * kind, and builds a card from a database row. The stored names and the shown texts of a kind come
 * from a single table function, which the naming, parsing and label functions all consult. Reading
 * is lenient about kind, status and pinned, which fall back to defaults, but fails as a whole when
 * the required integer columns are not usable.
 */
#include "app/data/memory/memory_item.h"

#include "app/common/tr.h"
#include "app/data/memory/memory_row.h"
#include "app/data/store/row_values.h"

using namespace Qt::StringLiterals;

namespace {

// What a kind is stored as and what the interface calls it, in Chinese and
// English: its short label, the title of its section and the hint of its
// input.
struct KindTexts {
    // The stored name does not depend on the interface language. Changing it would make cards
    // already stored under the old name read as knowledge.
    QString name;
    QString zhLabel;
    QString enLabel;
    QString zhTitle;
    QString enTitle;
    QString zhHint;
    QString enHint;
};

KindTexts _kindTexts(MemoryItemKind kind)
{
    switch (kind) {
    case MemoryItemKind::Principle:
        return {u"principle"_s,
                u"标准"_s,
                u"Principle"_s,
                u"标准与方法"_s,
                u"Principles & Methods"_s,
                u"记录你做事的判断尺子、风格偏好、流程或忌讳"_s,
                u"Record your judgment criteria, style preferences, workflows, or pitfalls to avoid"_s};
    case MemoryItemKind::Example:
        return {u"example"_s,
                u"示例"_s,
                u"Example"_s,
                u"典型示例"_s,
                u"Examples"_s,
                u"贴一段最能代表你水准和口味的样本，告诉 Agent 照这个味儿来"_s,
                u"Paste a representative sample showing your quality bar and taste for Agents to follow"_s};
    // Knowledge leaves the switch and shares the return below it, so the function also has a
    // result for a value outside the enumeration. Without a default label the compiler can warn
    // when a new kind is not handled.
    case MemoryItemKind::Knowledge:
        break;
    }
    return {u"knowledge"_s,
            u"认知"_s,
            u"Knowledge"_s,
            u"认知与背景"_s,
            u"Knowledge & Context"_s,
            u"记录你在这个领域的观点、知识基线或阶段性结论"_s,
            u"Record your views, knowledge baseline, or key conclusions in this area"_s};
}

} // namespace

QString memoryItemKindName(MemoryItemKind kind)
{
    return _kindTexts(kind).name;
}

MemoryItemKind memoryItemKindFromName(const QString &name)
{
    // Just the kinds other than the fallback are looked for, and the comparison is exact:
    // "Example" with a capital reads as knowledge. A new kind must join this list to be read back.
    for (const MemoryItemKind kind : {MemoryItemKind::Principle, MemoryItemKind::Example}) {
        if (name == _kindTexts(kind).name)
            return kind;
    }
    return MemoryItemKind::Knowledge;
}

QString memoryItemKindLabel(MemoryItemKind kind)
{
    const KindTexts texts = _kindTexts(kind);
    return trPair(texts.zhLabel, texts.enLabel);
}

QString memoryItemKindSectionTitle(MemoryItemKind kind)
{
    const KindTexts texts = _kindTexts(kind);
    return trPair(texts.zhTitle, texts.enTitle);
}

QString memoryItemKindHint(MemoryItemKind kind)
{
    const KindTexts texts = _kindTexts(kind);
    return trPair(texts.zhHint, texts.enHint);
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
    // Active is the result after the switch, the same fallback that reading a name uses.
    case MemoryItemStatus::Active:
        break;
    }
    return u"active"_s;
}

MemoryItemStatus memoryItemStatusFromName(const QString &name)
{
    // These names must match the ones written by memoryItemStatusName, or a stored status would
    // come back as active.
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
    // This check has to come first, since the reading of updated_at below relies on it. Its error
    // is passed on unchanged.
    if (Result<void> check = MemoryRow::checkRequired(row, u"记忆条目"_s, u"memory item"_s); !check)
        return check.error();
    MemoryItem item;
    item.uuid = RowValues::text(row, u"uuid"_s);
    item.sceneUuid = RowValues::text(row, u"scene_uuid"_s);
    item.kind = memoryItemKindFromName(RowValues::text(row, u"kind"_s));
    item.title = RowValues::text(row, u"title"_s);
    item.content = RowValues::text(row, u"content"_s);
    item.rationale = RowValues::text(row, u"rationale"_s);
    item.source = RowValues::textOr(row, u"source"_s, u"user"_s);
    item.sourceNoteUuid = RowValues::text(row, u"source_note_uuid"_s);
    item.status = memoryItemStatusFromName(RowValues::text(row, u"status"_s));
    item.supersededBy = RowValues::text(row, u"superseded_by"_s);
    const QVariant pinned = row.value(u"pinned"_s);
    // Compared as a number, so 1, 1.0 and the text "1" all read as pinned, while NULL, 0 and text
    // that is no number read as not pinned.
    item.pinned = !RowValues::isAbsent(pinned) && pinned.toDouble() != 0.0;
    // The dereference holds because checkRequired has already found an integer in this column.
    item.updatedAt = *RowValues::integer(row.value(u"updated_at"_s));
    return item;
}
