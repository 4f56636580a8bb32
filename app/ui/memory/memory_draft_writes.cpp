/*
 * Copies a dialog's draft into the store's four write types through one template, so a field added
 * there reaches each of them.
 */
#include "app/ui/memory/memory_draft_writes.h"

namespace MemoryDraftWrites {

namespace {

// The card fields every write takes from the dialog's draft.
template <class Write>
Write _cardFields(const MemoryItemDraft &draft)
{
    // Write needs these five members under the same names. The braces value-initialise it, so
    // members not assigned below, such as the scene that newItem and update add, do not start out
    // indeterminate.
    Write write{};
    write.kind = draft.kind;
    write.title = draft.title;
    write.content = draft.content;
    write.rationale = draft.rationale;
    write.pinned = draft.pinned;
    return write;
}

} // namespace

NewMemoryItem newItem(const MemoryItemDraft &draft)
{
    NewMemoryItem item = _cardFields<NewMemoryItem>(draft);
    item.sceneUuid = draft.sceneUuid;
    return item;
}

MemoryItemUpdate update(const MemoryItemDraft &draft)
{
    MemoryItemUpdate update = _cardFields<MemoryItemUpdate>(draft);
    update.sceneUuid = draft.sceneUuid;
    return update;
}

MemoryItemReplacement replacement(const MemoryItemDraft &draft)
{
    return _cardFields<MemoryItemReplacement>(draft);
}

MemoryItemApproval approval(const MemoryItemDraft &draft)
{
    return _cardFields<MemoryItemApproval>(draft);
}

} // namespace MemoryDraftWrites
