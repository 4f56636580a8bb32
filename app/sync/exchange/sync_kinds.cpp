/*
 * Binds each synchronised kind of row to its wire keys, its table and the functions that read and
 * fingerprint its rows, so that callers can loop over kinds instead of naming them. rowsIn walks
 * the same array to split one message into a list per kind. A kind's position in the array is its
 * Index, and that number also picks its list in RowsByKind.
 */
#include "app/sync/exchange/sync_kinds.h"

#include "app/data/sync/peer_row_values.h"
#include "app/data/sync/sync_rows.h"
#include "app/sync/exchange/row_versions.h"
#include "app/sync/exchange/wire_json.h"

using namespace SyncNames;

namespace SyncKinds {

const std::array<SyncKind, 5> &all()
{
    // The entries must stand in the order of the Index enum, because of() and RowsByKind reach
    // them by number: Scenes is 2, so memory_scenes has to stay third.
    static const std::array<SyncKind, 5> kinds = {{
        {"notes", "give", "need", "accepted", &WireJson::noteKeys, &notesTable, &SyncRows::allRowsRaw, &SyncRows::rowByUuid,
         &RowVersions::rowFingerprint, true},
        {"projects", "give_projects", "need_projects", "accepted_projects", &WireJson::projectKeys, &projectsTable,
         &SyncRows::allProjectRowsRaw, &SyncRows::projectRowByUuid, &RowVersions::projectFingerprint, true},
        {"memory_scenes", "give_memory_scenes", "need_memory_scenes", "accepted_memory_scenes", &WireJson::sceneKeys, &scenesTable,
         &SyncRows::allMemorySceneRowsRaw, &SyncRows::memorySceneRowByUuid, &RowVersions::memorySceneFingerprint, true},
        {"memory_items", "give_memory_items", "need_memory_items", "accepted_memory_items", &WireJson::itemKeys, &itemsTable,
         &SyncRows::allMemoryItemRowsRaw, &SyncRows::memoryItemRowByUuid, &RowVersions::memoryItemFingerprint, true},
        {"annotations", "give_annotations", "need_annotations", "accepted_annotations", &WireJson::annotationKeys, &annotationsTable,
         &SyncRows::allAnnotationRowsRaw, &SyncRows::annotationRowByUuid, &RowVersions::annotationFingerprint, false},
    }};
    return kinds;
}

RowsByKind rowsIn(const WireJson::Json &message, const char *SyncKind::*listKey)
{
    RowsByKind rows;
    for (size_t k = 0; k < all().size(); ++k) {
        // With &SyncKind::giveKey and k = 1 this reads "give_projects".
        const char *key = all()[k].*listKey;
        for (const WireJson::Json &row : WireJson::arrayOrEmpty(message, key)) {
            // One bad row gives up the whole message: the throw leaves before rows is returned, so
            // the caller gets no partial result.
            if (!row.is_object())
                throw WireJson::Invalid(std::string("a row of ") + key + " is not an object");
            rows[k].append(WireJson::toVariant(row).toMap());
        }
    }
    return rows;
}

} // namespace SyncKinds
