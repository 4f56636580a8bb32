#pragma once

#include "app/data/memory/memory_item.h"
#include "app/data/memory/memory_scene.h"

#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class NotesDb;

// What a new scene is made of.
struct NewMemoryScene {
    QString name{}; // trimmed; must not be blank
    QString summary{};
    QString icon = QStringLiteral("auto_awesome");
};

// The fields of a scene to change; absent ones are left alone.
struct MemorySceneUpdate {
    std::optional<QString> name{};    // written trimmed unless blank
    std::optional<QString> summary{}; // written trimmed, may become empty
    std::optional<QString> icon{};    // written trimmed unless blank
    std::optional<QString> mbti{};    // trimmed and upper-cased; blank empties it
    bool clearMbti = false;           // empties mbti whatever mbti says
};

// What a new card is made of.
struct NewMemoryItem {
    QString sceneUuid{};
    MemoryItemKind kind = MemoryItemKind::Knowledge;
    QString title{}; // trimmed; must not be blank
    QString content{};
    QString rationale{};
    bool pinned = false;
    std::optional<QString> sourceNoteUuid{};
};

// The fields of a card to change; absent ones are left alone.
struct MemoryItemUpdate {
    std::optional<QString> sceneUuid{}; // ignored when empty
    std::optional<MemoryItemKind> kind{};
    std::optional<QString> title{};     // written trimmed unless blank
    std::optional<QString> content{};   // written trimmed
    std::optional<QString> rationale{}; // written trimmed
    std::optional<MemoryItemStatus> status{};
    std::optional<QString> supersededBy{};
    std::optional<bool> pinned{};
};

// The card that replaces another.
struct MemoryItemReplacement {
    MemoryItemKind kind = MemoryItemKind::Knowledge;
    QString title{}; // trimmed; must not be blank
    QString content{};
    QString rationale{};
    bool pinned = false;
};

// What the user changed in a pending card before approving it; absent fields
// keep the agent's values.
struct MemoryItemApproval {
    std::optional<MemoryItemKind> kind{};
    std::optional<QString> title{}; // written trimmed unless blank
    std::optional<QString> content{};
    std::optional<QString> rationale{};
    std::optional<bool> pinned{};
};

// The personal memory: scenes and their cards in the notes database. Every
// write is a stamped local change (clock tick, write hook, revision + 1) that
// writes the stamp's time to updated_at and its clock text to hlc; a new row
// gets rev 1, a changed one rev + 1. Deleting only sets deleted_at: the row
// stays and synchronises.
//
// Call and await from the UI thread with the store open. Argument errors are
// InvalidArgumentError with a bilingual message; database failures propagate
// as AppError.
namespace MemoryStore {

// The live scenes by sort_order, then creation time, each with its numbers of
// live active and live pending cards. A row that cannot be read (the outside
// script writes this table too) is left out rather than hiding the others.
QCoro::Task<QList<MemoryScene>> listMemoryScenes(NotesDb &db);

// The live cards of a scene: pending first, then active, superseded, any
// other status; pinned cards first within each, then the most recently
// updated. Without includeInactive only active and pending cards. Rows that
// cannot be read are left out.
QCoro::Task<QList<MemoryItem>> listMemoryItems(NotesDb &db, QString sceneUuid, bool includeInactive = false);

// The live card with that uuid, or nothing (deleted cards are not found).
QCoro::Task<std::optional<MemoryItem>> memoryItemByUuid(NotesDb &db, QString uuid);

// A custom scene placed after every live scene (sort_order 10 past the
// largest, 100 when there is none), with a slug made from the name's Latin
// letters and digits ("Deep Work!" -> "deep-work"; "scene-" and six
// characters of its uuid when there are none; four more uuid characters when
// a live scene holds the slug already). A blank name is refused before
// anything is written.
QCoro::Task<MemoryScene> createMemoryScene(NotesDb &db, NewMemoryScene scene);

// Changes what update holds; the category and the slug never change.
QCoro::Task<> updateMemoryScene(NotesDb &db, QString uuid, MemorySceneUpdate update);

// Moves the scene and its live cards to the trash with one stamp; cards
// deleted before keep their own values.
QCoro::Task<> deleteMemoryScene(NotesDb &db, QString uuid);

// A new active card written by the user. A blank title is refused before
// anything is written.
QCoro::Task<MemoryItem> createMemoryItem(NotesDb &db, NewMemoryItem item);

// Changes what update holds, on the row with that uuid whether live or not.
// Restoring from the history is status active; archiving is status archived
// and pinned false.
QCoro::Task<> updateMemoryItem(NotesDb &db, QString uuid, MemoryItemUpdate update);

// Soft delete; a pending card that the user dismisses goes this way.
QCoro::Task<> deleteMemoryItem(NotesDb &db, QString uuid);

// Replaces the live card uuid with a new active card in the same scene and
// from the same source note; the old card becomes superseded, points at the
// new one and loses its pin. Fails with "原记忆不存在：<uuid>"/"Original
// memory item not found: <uuid>" when no live card has that uuid, and with
// the title error (leaving the old card alone) when the new title is blank.
QCoro::Task<MemoryItem> supersedeMemoryItem(NotesDb &db, QString uuid, MemoryItemReplacement replacement);

// Makes the live card uuid active with what approval changes, and clears its
// superseded_by. When that named another card for replacement, and that card
// is a live card of the same scene, it becomes superseded by the approved
// card (keeping its pin) with a second stamp; any other name (a card of
// another scene, a deleted or unknown one, the card itself) is dropped
// without touching anything. Does nothing when no live card has that uuid.
QCoro::Task<> approveMemoryItem(NotesDb &db, QString uuid, MemoryItemApproval approval = {});

} // namespace MemoryStore
