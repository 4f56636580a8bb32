#pragma once

#include "app/data/memory/memory_store.h"

#include <QString>
#include <variant>

class NotesDb;

// One write of the memory scene page through the store, as an action asks
// for it once its dialog (if any) has answered. The page runs every write
// the same way: the write, then on success the cards and the home lists read
// again and the action's confirmation.
struct MemoryPageWrite {
    struct CreateItem {
        NewMemoryItem item;
    };
    struct ApproveItem {
        QString uuid;
        MemoryItemApproval approval;
    };
    struct DeleteItem {
        QString uuid;
    };
    struct UpdateItem {
        QString uuid;
        MemoryItemUpdate update;
    };
    struct SupersedeItem {
        QString uuid;
        MemoryItemReplacement replacement;
    };
    struct UpdateScene {
        QString uuid;
        MemorySceneUpdate update;
    };

    std::variant<CreateItem, ApproveItem, DeleteItem, UpdateItem, SupersedeItem, UpdateScene> what;
};

// Runs the write; fails as the store call fails.
QCoro::Task<> runMemoryPageWrite(NotesDb &db, MemoryPageWrite write);
