#pragma once

#include "app/sync/exchange/packed_texts.h"
#include "app/sync/exchange/wire_json.h"
#include "app/sync/transport/json_text.h"
#include "app/sync/manifest/manifest_ranges.h"
#include "app/sync/manifest/received_manifest.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>
#include <array>
#include <optional>
#include <qcoro/qcorotask.h>

class NotesDb;

// Both sides of the manifest: the summaries a device sends of everything it
// holds, and the answering device's comparison of them with its own rows —
// for each kind the rows it gives (the asker lacks them or holds them older)
// and the uuids it needs (it lacks them or holds them older).
class ManifestDiff {
public:
    // One summary per stored row of each kind, as members of an open
    // manifest object under the kinds' keys: {"uuid", "hlc", "h"}, for
    // annotations {"uuid", "updated_at", "h"}. With only, the summaries of
    // the rows in those ranges alone, after a "ranges" member naming them.
    static QCoro::Task<> writeSummaries(NotesDb &db, JsonText &manifest,
                                        std::optional<ManifestRanges::Ranges> only = std::nullopt);

    // Compares a received manifest with the store. A manifest that names
    // its "ranges" is compared with the rows of those ranges alone: the
    // others were found alike before it was sent.
    static QCoro::Task<ManifestDiff> compute(NotesDb &db, const ReceivedManifest &manifest);

    // The uuids of the rows of a kind (by SyncKinds::Index) to give, in
    // store order, and those to ask for; packed, as a whole library's may
    // be listed.
    const PackedTexts &give(int kind) const { return m_kinds[size_t(kind)].give; }
    const PackedTexts &need(int kind) const { return m_kinds[size_t(kind)].need; }
    // The media files that the live notes refer to and that are missing
    // here, sorted.
    static QCoro::Task<QStringList> missingLocalMedia(NotesDb &db);

private:
    struct KindDiff {
        PackedTexts give;
        PackedTexts need;
    };
    std::array<KindDiff, 5> m_kinds;
};
