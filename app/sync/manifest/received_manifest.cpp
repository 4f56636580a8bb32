/*
 * Tries the quick plain reading first and gives a body it turns down to the event reading.
 */
#include "app/sync/manifest/received_manifest.h"

#include "app/sync/manifest/manifest_events.h"
#include "app/sync/manifest/plain_manifest.h"

ReceivedManifest ReceivedManifest::parse(const QByteArray &body)
{
    if (std::optional<ReceivedManifest> plain = readPlainManifest(body))
        return std::move(*plain);
    return readManifestEvents(body);
}
