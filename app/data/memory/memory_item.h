#pragma once

#include "app/common/result.h"

#include <QString>
#include <QVariantMap>
#include <QtGlobal>

// What a memory card holds. Stored by name; an unknown or empty name reads as
// knowledge.
enum class MemoryItemKind { Knowledge, Principle, Example };

// Where a card stands. pending: proposed by an outside agent, awaiting the
// user; superseded: replaced by a newer card; archived: put aside by the
// user. Stored by name; an unknown or empty name reads as active.
enum class MemoryItemStatus { Active, Pending, Superseded, Archived };

// "knowledge", "principle", "example"
QString memoryItemKindName(MemoryItemKind kind);
MemoryItemKind memoryItemKindFromName(const QString &name);
// The kind's short label ("认知"/"Knowledge"), the title of its section
// ("认知与背景"/"Knowledge & Context") and the hint of its input, in the
// interface language.
QString memoryItemKindLabel(MemoryItemKind kind);
QString memoryItemKindSectionTitle(MemoryItemKind kind);
QString memoryItemKindHint(MemoryItemKind kind);

// "active", "pending", "superseded", "archived"
QString memoryItemStatusName(MemoryItemStatus status);
MemoryItemStatus memoryItemStatusFromName(const QString &name);

// One memory card as read from table memory_items. Text fields whose column
// is NULL read as empty text.
struct MemoryItem {
    QString uuid{};
    QString sceneUuid{};
    MemoryItemKind kind = MemoryItemKind::Knowledge;
    QString title{};
    QString content{};
    QString rationale{};
    QString source{};         // who wrote it: "user" (also when NULL) or an agent's name
    QString sourceNoteUuid{}; // the note the card was taken from, or empty
    MemoryItemStatus status = MemoryItemStatus::Active;
    // On a superseded card: the card that replaced it. On a pending card: the
    // live card it proposes to replace. Otherwise empty.
    QString supersededBy{};
    bool pinned = false;
    qint64 updatedAt = 0;

    // The card of a memory_items row (column name -> value; SQL NULL is a
    // null QVariant). Fails when created_at or updated_at is missing or not
    // an integer, or the id is not an integer.
    static Result<MemoryItem> fromRow(const QVariantMap &row);
};
