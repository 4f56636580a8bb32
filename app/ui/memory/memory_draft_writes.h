#pragma once

#include "app/data/memory/memory_store.h"
#include "app/ui/memory/memory_item_form.h"

// What a card dialog's draft writes through the store, for each way a card
// is written: a new card, a change of a card, the card replacing another,
// and an agent's proposal as the user approves it. The draft's scene is
// used only where the write can move a card (a new card, a change).
namespace MemoryDraftWrites {

NewMemoryItem newItem(const MemoryItemDraft &draft);
MemoryItemUpdate update(const MemoryItemDraft &draft);
MemoryItemReplacement replacement(const MemoryItemDraft &draft);
MemoryItemApproval approval(const MemoryItemDraft &draft);

} // namespace MemoryDraftWrites
