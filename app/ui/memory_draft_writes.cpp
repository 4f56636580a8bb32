/*
 * Maps one card draft onto the four input types for memory card writes. These are plain field
 * copies without checks; the designated initializers must keep the order in which each type
 * declares its fields.
 */
#include "app/ui/memory_draft_writes.h"

namespace MemoryDraftWrites {

NewMemoryItem newItem(const MemoryItemDraft &draft)
{
    return {.sceneUuid = draft.sceneUuid,
            .kind = draft.kind,
            .title = draft.title,
            .content = draft.content,
            .rationale = draft.rationale,
            .pinned = draft.pinned};
}

// Sets every field listed, changed or not, without comparing with the stored card.
MemoryItemUpdate update(const MemoryItemDraft &draft)
{
    return {.sceneUuid = draft.sceneUuid,
            .kind = draft.kind,
            .title = draft.title,
            .content = draft.content,
            .rationale = draft.rationale,
            .pinned = draft.pinned};
}

// Leaves out the draft's sceneUuid, as approval() does, so a scene chosen there is not passed on.
MemoryItemReplacement replacement(const MemoryItemDraft &draft)
{
    return {.kind = draft.kind,
            .title = draft.title,
            .content = draft.content,
            .rationale = draft.rationale,
            .pinned = draft.pinned};
}

MemoryItemApproval approval(const MemoryItemDraft &draft)
{
    return {.kind = draft.kind,
            .title = draft.title,
            .content = draft.content,
            .rationale = draft.rationale,
            .pinned = draft.pinned};
}

} // namespace MemoryDraftWrites
