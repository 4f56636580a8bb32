/*
 * Lets two devices find where their rows differ without listing them all. Each kind's rows fall
 * into 256 ranges by a hash of their uuid, and a range is summed up as a row count and a sum of
 * row hashes. One side sends the digests from read or readKept as JSON; the other parses them and
 * passes them with its own to differing, which names the ranges whose rows need a closer look.
 * Both sides must hash alike, so a change to the hashed bytes or the range rule makes equal rows
 * look different.
 */
#include "app/sync/manifest/manifest_ranges.h"

#include "app/data/sync/row_fingerprints.h"
#include "app/sync/exchange/sync_kinds.h"

#include <charconv>
#include <string>

#define XXH_INLINE_ALL
#include <xxhash.h>

using WireJson::Json;

namespace ManifestRanges {

namespace {

// Bounds each loop over the kinds here, so SyncKinds::all() must hold at least this many.
constexpr size_t kindCount = 5;

// One row's summary as hashed: uuid, version and fingerprint, each ended
// by a unit separator, which none of them holds.
quint64 _hashOf(const RowFingerprints::SummaryView &row, bool byTime, std::string &buffer)
{
    // Reuses the caller's buffer, so its memory serves row after row. The separators keep fields
    // apart: without them "a1" and "2" would hash like "a" and "12".
    buffer.assign(row.uuid);
    buffer += '\x1f';
    if (byTime)
        buffer += std::to_string(row.updatedAt);
    else
        buffer += row.hlc;
    buffer += '\x1f';
    buffer += row.h;
    buffer += '\x1f';
    return XXH3_64bits(buffer.data(), buffer.size());
}

std::string _hex(quint64 value, int digits)
{
    std::string text(size_t(digits), '0');
    // Fills from the right and leaves leading zeros in place: 10 with two digits becomes "0a".
    // Bits beyond the given digits are dropped.
    for (int i = digits - 1; i >= 0 && value != 0; --i, value >>= 4)
        text[size_t(i)] = "0123456789abcdef"[value & 0xf];
    return text;
}

// Exactly digits lower-case hex digits.
bool _parseHex(std::string_view text, int digits, quint64 &value)
{
    if (text.size() != size_t(digits))
        return false;
    value = 0;
    for (const char c : text) {
        int nibble = 0;
        if (c >= '0' && c <= '9')
            nibble = c - '0';
        else if (c >= 'a' && c <= 'f')
            nibble = c - 'a' + 10;
        else
            return false;
        // Each digit moves the earlier ones up four bits: "1f" gives 1, then 16 + 15 = 31. Sixteen
        // digits just fill the 64 bits.
        value = (value << 4) | quint64(nibble);
    }
    return true;
}

Range _range(const Json &key)
{
    quint64 value = 0;
    // Exactly two lower-case digits keep the value within 0 to 255 and give each range a single
    // spelling; "a" and "0A" are both refused.
    if (!key.is_string() || !_parseHex(key.get_ref<const std::string &>(), 2, value))
        throw WireJson::Invalid("invalid range");
    return Range(value);
}

// The member of a kind in json when it is there (not null), checked to be
// of type; json must be an object.
const Json *_kindMember(const Json &json, const SyncKind &kind, Json::value_t type)
{
    if (!json.is_object())
        throw WireJson::Invalid("invalid ranges");
    const auto found = json.find(kind.rowsKey);
    // A kind left out or null is no fault: the callers leave its set or hash empty.
    if (found == json.end() || found->is_null())
        return nullptr;
    if (found->type() != type)
        throw WireJson::Invalid("invalid ranges");
    return &*found;
}

// "<rows>-<sum>": rows a positive decimal number, sum sixteen hex digits.
Digest _digest(const Json &value)
{
    if (!value.is_string())
        throw WireJson::Invalid("invalid range digest");
    const std::string_view text = value.get_ref<const std::string &>();
    const size_t dash = text.find('-');
    Digest digest;
    // Without a dash the span to parse is empty, so from_chars reports an error instead of reading
    // on.
    const char *rowsEnd = text.data() + (dash == std::string_view::npos ? 0 : dash);
    const auto [end, error] = std::from_chars(text.data(), rowsEnd, digest.rows);
    // "12-00000000000000ff" gives 12 rows and the sum 255. Comparing end with rowsEnd refuses
    // "12x-", and a count too large for rows comes back as an error. The dash is tested first
    // because substr relies on it.
    if (dash == std::string_view::npos || dash == 0 || error != std::errc() || end != rowsEnd || digest.rows <= 0 ||
        !_parseHex(text.substr(dash + 1), 16, digest.sum))
        throw WireJson::Invalid("invalid range digest");
    return digest;
}

} // namespace

Range rangeOf(std::string_view uuid)
{
    // The top byte of the hash: one that starts with 0xa3 puts the row in range 0xa3. ManifestDiff
    // picks rows by this same function, so the digests and the listed rows cover the same ranges.
    return Range(XXH3_64bits(uuid.data(), uuid.size()) >> 56);
}

namespace {

// The digests of every range; with unknown, only of the rows that have
// a fingerprint kept, the ranges of those without going to unknown.
QCoro::Task<Digests> _read(NotesDb &db, Ranges *unknown)
{
    Digests digests;
    // One buffer per kind, kept in this coroutine's frame because the visitors refer to it, as
    // they do to digests, until the visit below has finished.
    std::array<std::string, kindCount> buffers;
    QList<RowFingerprints::TableVisit> visits;
    for (size_t k = 0; k < kindCount; ++k) {
        const SyncKind &kind = SyncKinds::all()[k];
        const bool byTime = !kind.hasClock;
        QHash<Range, Digest> &out = digests[k];
        QSet<Range> *lacking = unknown ? &(*unknown)[k] : nullptr;
        std::string &buffer = buffers[k];
        // Summed on the store's thread while this waits.
        const auto sum = [&out, &buffer, byTime, lacking](const RowFingerprints::SummaryView &row) {
            const Range range = rangeOf(row.uuid);
            if (lacking && row.h.empty()) {
                lacking->insert(range);
                return;
            }
            Digest &digest = out[range];
            ++digest.rows;
            // The sum wraps at 64 bits and does not depend on the order of the rows, so two stores
            // that read the same rows in different orders still agree.
            digest.sum += _hashOf(row, byTime, buffer);
        };
        RowFingerprints::FingerprintWanted wanted;
        // Asks for no fingerprint to be made; a row without a kept one then arrives with an empty
        // h and marks its range as unknown.
        if (unknown)
            wanted = [](const QString &) { return false; };
        visits.append({*kind.table, kind.fingerprint, sum, wanted});
    }
    co_await RowFingerprints::visitSummariesOf(db, std::move(visits));
    // Has to wait for the whole visit, as a range's other rows may be summed before or after the
    // one that lacks a fingerprint. With two of three rows summed, the digest would describe a
    // range that does not exist.
    if (unknown) {
        for (size_t k = 0; k < kindCount; ++k) {
            for (const Range range : std::as_const((*unknown)[k]))
                digests[k].remove(range);
        }
    }
    co_return digests;
}

} // namespace

QCoro::Task<Digests> read(NotesDb &db)
{
    co_return co_await _read(db, nullptr);
}

QCoro::Task<Kept> readKept(NotesDb &db)
{
    Kept kept;
    kept.digests = co_await _read(db, &kept.unknown);
    co_return kept;
}

Json keptJson(const Kept &kept)
{
    return Json{{"digests", digestsJson(kept.digests)}, {"unknown", rangesJson(kept.unknown)}};
}

Kept keptFrom(const Json &json)
{
    // The lookups below need both members: on a const Json, operator[] with a missing key is
    // undefined.
    if (!json.is_object() || !json.contains("digests") || !json.contains("unknown"))
        throw WireJson::Invalid("invalid range digests");
    return Kept{digestsFrom(json["digests"]), rangesFrom(json["unknown"])};
}

Json digestsJson(const Digests &digests)
{
    Json json = Json::object();
    for (size_t k = 0; k < kindCount; ++k) {
        Json ranges = Json::object();
        // Only ranges that hold rows are written, for example "0a": "12-00000000000000ff", while
        // each kind gets its member even when empty.
        for (auto it = digests[k].cbegin(); it != digests[k].cend(); ++it)
            ranges[_hex(it.key(), 2)] = std::to_string(it->rows) + '-' + _hex(it->sum, 16);
        json[SyncKinds::all()[k].rowsKey] = std::move(ranges);
    }
    return json;
}

Digests digestsFrom(const Json &json)
{
    Digests digests;
    for (size_t k = 0; k < kindCount; ++k) {
        if (const Json *ranges = _kindMember(json, SyncKinds::all()[k], Json::value_t::object)) {
            for (auto it = ranges->begin(); it != ranges->end(); ++it)
                digests[k].insert(_range(Json(it.key())), _digest(*it));
        }
    }
    return digests;
}

Ranges differing(const Digests &ours, const Kept &theirs)
{
    // Ranges the other side could not sum up always count as differing, as there is no digest to
    // compare.
    Ranges ranges = theirs.unknown;
    for (size_t k = 0; k < kindCount; ++k) {
        const QHash<Range, Digest> &told = theirs.digests[k];
        for (auto it = ours[k].cbegin(); it != ours[k].cend(); ++it) {
            const auto found = told.constFind(it.key());
            if (found == told.cend() || !(*found == *it))
                ranges[k].insert(it.key());
        }
        // The first loop misses ranges where only the other side has rows. With ours 0a and 1f,
        // theirs 1f and 20, and 1f alike, it adds 0a and this one adds 20.
        for (auto it = told.cbegin(); it != told.cend(); ++it) {
            if (!ours[k].contains(it.key()))
                ranges[k].insert(it.key());
        }
    }
    return ranges;
}

Json rangesJson(const Ranges &ranges)
{
    Json json = Json::object();
    for (size_t k = 0; k < kindCount; ++k) {
        // A QSet has no fixed order; sorting makes equal sets give equal text.
        QList<Range> sorted(ranges[k].cbegin(), ranges[k].cend());
        std::sort(sorted.begin(), sorted.end());
        Json list = Json::array();
        for (const Range range : std::as_const(sorted))
            list.push_back(_hex(range, 2));
        json[SyncKinds::all()[k].rowsKey] = std::move(list);
    }
    return json;
}

Ranges rangesFrom(const Json &json)
{
    Ranges ranges;
    for (size_t k = 0; k < kindCount; ++k) {
        // Repeated ranges merge in the set. A kind left out ends up empty, and
        // ManifestDiff::compute then reads no stored rows for it.
        if (const Json *list = _kindMember(json, SyncKinds::all()[k], Json::value_t::array)) {
            for (const Json &range : *list)
                ranges[k].insert(_range(range));
        }
    }
    return ranges;
}

} // namespace ManifestRanges
