#pragma once

#include "app/sync/manifest/received_manifest.h"

#include <optional>

// Reads a manifest of the plain shape every device writes: names and
// summary texts of printable ASCII without escapes, whole numbers, and
// any member outside the summary lists as one value that the JSON parser
// reads on its own. Nothing at anything else: such a body is read as any
// JSON text instead (readManifestEvents). So it never accepts a body that
// reading would refuse, and reads what it accepts the same way.
std::optional<ReceivedManifest> readPlainManifest(const QByteArray &body);
