#pragma once

#include "app/sync/exchange/wire_json.h"

#include <QHash>
#include <QSet>
#include <array>
#include <qcoro/qcorotask.h>
#include <string_view>

class NotesDb;

// A library's rows cut into 256 ranges by a hash of their uuids (so that
// uuids sharing a beginning still spread), and a digest of each range: the
// number of its rows and a sum of a hash of each row's summary (uuid,
// version, fingerprint), so that the order in which a store holds them does
// not matter. Two devices whose digests of a range are equal hold that range
// alike; only the rows of the ranges whose digests differ need to be
// compared, and a library that did not change since the last exchange sends
// no summary at all.
//
// A device that knows ranges answers "/manifest/ranges" with its digests
// (computed while the asker computes its own); the asker then sends a
// manifest of the summaries of the ranges that differ only, naming them
// under "ranges". A device that does not know the route answers it
// otherwise (404), and gets the whole manifest as before.
namespace ManifestRanges {

// A range: the top byte of the uuid's 64-bit XXH3 hash.
using Range = quint8;
Range rangeOf(std::string_view uuid);

struct Digest {
    qint64 rows = 0;
    quint64 sum = 0;
    bool operator==(const Digest &other) const = default;
};
// By kind (SyncKinds::Index), the digest of every range that holds rows.
using Digests = std::array<QHash<Range, Digest>, 5>;
// By kind, a set of ranges.
using Ranges = std::array<QSet<Range>, 5>;

// The digests of the store's rows, read as the manifest's summaries are.
QCoro::Task<Digests> read(NotesDb &db);

// What the answering device tells without computing a fingerprint: the
// digests of the ranges whose rows all have one kept, and the ranges that
// hold a row without, which differ from the asker's whatever they hold (a
// library that was never synchronised has none kept).
struct Kept {
    Digests digests;
    Ranges unknown;
};
QCoro::Task<Kept> readKept(NotesDb &db);
// {"digests": digestsJson, "unknown": rangesJson}.
WireJson::Json keptJson(const Kept &kept);
// Throws WireJson::Invalid for anything but that shape.
Kept keptFrom(const WireJson::Json &json);
// The ranges of each kind whose digests differ, that one side lacks, or
// that the other side could not tell.
Ranges differing(const Digests &ours, const Kept &theirs);

// {"notes": {"<range>": "<rows>-<sum>", ...}, "projects": ..., ...}: a
// range as two lower-case hex digits, the sum as sixteen.
WireJson::Json digestsJson(const Digests &digests);
// Throws WireJson::Invalid for anything but that shape.
Digests digestsFrom(const WireJson::Json &json);

// {"notes": ["<range>", ...], ...}, every kind present.
WireJson::Json rangesJson(const Ranges &ranges);
// Throws WireJson::Invalid for anything but that shape; an absent kind
// holds no range.
Ranges rangesFrom(const WireJson::Json &json);

} // namespace ManifestRanges
