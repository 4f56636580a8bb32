#pragma once

#include "app/data/sync/row_fingerprints.h"
#include "app/sync/manifest/received_manifest.h"

#include <string_view>

// How a row of the store stands against the asker's summary of the same
// uuid, read from the store's bytes as they are passed.
namespace ManifestMatch {

// Whether both hold the very same version: the same clock text, of the
// plain shape that always parses (or, byTime, the same change time), and
// the same fingerprint or none sent. Such a row is neither given nor
// needed; telling so takes no copy of its texts. When false, order tells.
bool sameVersion(const RowFingerprints::SummaryView &row, const ReceivedSummary &theirs, bool byTime);

// RowVersions' order of the row against theirs: positive when the row is
// newer, negative when older, 0 when they are equal.
int order(const RowFingerprints::SummaryView &row, const ReceivedSummary &theirs, bool byTime);

// Whether text is a clock text of the plain shape: two parts of 1 to 15
// digits and a device part without "-", each part within Hlc's bounds.
bool isPlainClock(std::string_view text);

} // namespace ManifestMatch
