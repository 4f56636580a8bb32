/*
 * Supplies the table that lets the exchange treat its five kinds of rows alike: for each kind, the
 * JSON keys it travels under and the functions that read, fingerprint, apply and mark its rows.
 * Callers loop over all() and keep their per-kind results at the same index.
 */
#include "app/sync/sync_kinds.h"

#include "app/data/sync_rows.h"
#include "app/sync/row_versions.h"
#include "app/sync/wire_json.h"

namespace SyncKinds {

const std::array<SyncKind, 5> &all()
{
    // The order matters: SyncKinds::Notes and the outcomes of RemoteApply index by position, so a
    // new or moved entry must keep them in step. Annotations have no mark function, hence callers
    // test markSynced before using it.
    static const std::array<SyncKind, 5> kinds = {{
        {"notes", "give", "need", "accepted", &WireJson::noteKeys, &SyncRows::allRowsRaw, &SyncRows::rowByUuid,
         &RowVersions::rowFingerprint, &RemoteApply::applyRemote, &SyncRows::markSynced},
        {"projects", "give_projects", "need_projects", "accepted_projects", &WireJson::projectKeys,
         &SyncRows::allProjectRowsRaw, &SyncRows::projectRowByUuid, &RowVersions::projectFingerprint,
         &RemoteApply::applyRemoteProject, &SyncRows::markProjectsSynced},
        {"memory_scenes", "give_memory_scenes", "need_memory_scenes", "accepted_memory_scenes", &WireJson::sceneKeys,
         &SyncRows::allMemorySceneRowsRaw, &SyncRows::memorySceneRowByUuid, &RowVersions::memorySceneFingerprint,
         &RemoteApply::applyRemoteMemoryScene, &SyncRows::markMemoryScenesSynced},
        {"memory_items", "give_memory_items", "need_memory_items", "accepted_memory_items", &WireJson::itemKeys,
         &SyncRows::allMemoryItemRowsRaw, &SyncRows::memoryItemRowByUuid, &RowVersions::memoryItemFingerprint,
         &RemoteApply::applyRemoteMemoryItem, &SyncRows::markMemoryItemsSynced},
        {"annotations", "give_annotations", "need_annotations", "accepted_annotations", &WireJson::annotationKeys,
         &SyncRows::allAnnotationRowsRaw, &SyncRows::annotationRowByUuid, &RowVersions::annotationFingerprint,
         &RemoteApply::applyRemoteAnnotation, nullptr},
    }};
    return kinds;
}

} // namespace SyncKinds
