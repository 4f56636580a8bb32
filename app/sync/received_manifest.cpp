/*
 * Parses a manifest body with readPlainManifest, and falls back to readManifestEvents when that
 * returns nothing.
 */
#include "app/sync/received_manifest.h"

#include "app/sync/manifest_events.h"
#include "app/sync/plain_manifest.h"

ReceivedManifest ReceivedManifest::parse(const QByteArray &body)
{
    if (std::optional<ReceivedManifest> plain = readPlainManifest(body))
        return std::move(*plain);
    return readManifestEvents(body);
}
