#pragma once

#include "app/sync/manifest/received_manifest.h"

// Reads any JSON text as a manifest through the JSON library's events: the
// summary lists straight into summaries, every other member of the object
// into head. Throws WireJson::Invalid as ReceivedManifest::parse says.
ReceivedManifest readManifestEvents(const QByteArray &body);
