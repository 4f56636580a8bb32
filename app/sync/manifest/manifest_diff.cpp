#include "app/sync/manifest/manifest_diff.h"

#include "app/data/sync/row_fingerprints.h"
#include "app/data/sync/sync_rows.h"
#include "app/sync/manifest/manifest_match.h"
#include "app/sync/exchange/remote_apply.h"
#include "app/sync/exchange/row_versions.h"
#include "app/sync/exchange/sync_kinds.h"

#include <QHash>
#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;
using WireJson::Json;

namespace {

// About the text of one summary: a uuid, a clock text, a fingerprint and
// their names.
constexpr qsizetype bytesPerSummary = 120;

// UTF-8 bytes of the store, valid for the call that passes them, without a
// copy.
QByteArray _bytes(std::string_view text)
{
    return QByteArray::fromRawData(text.data(), qsizetype(text.size()));
}

} // namespace

QCoro::Task<> ManifestDiff::writeSummaries(NotesDb &db, JsonText &manifest,
                                          std::optional<ManifestRanges::Ranges> only)
{
    if (only) {
        manifest.key("ranges");
        manifest.value(ManifestRanges::rangesJson(*only));
    }
    for (size_t k = 0; k < SyncKinds::all().size(); ++k) {
        const SyncKind &kind = SyncKinds::all()[k];
        const bool byTime = !kind.hasClock;
        manifest.key(kind.rowsKey);
        manifest.beginArray();
        const QSet<ManifestRanges::Range> *ranges = only ? &(*only)[k] : nullptr;
        if (ranges && ranges->isEmpty()) {
            manifest.endArray();
            continue;
        }
        // Written on the store's thread while this waits, from the texts as
        // the store holds them, into memory taken at once for all of them.
        const auto expect = [&manifest, ranges](qsizetype rows) {
            if (!ranges)
                manifest.reserve(rows * bytesPerSummary);
        };
        co_await RowFingerprints::visitSummaries(
            db, *kind.table, kind.fingerprint,
            [&manifest, byTime, ranges](const RowFingerprints::SummaryView &row) {
                if (ranges && !ranges->contains(ManifestRanges::rangeOf(row.uuid)))
                    return;
                manifest.beginObject();
                manifest.key("uuid");
                manifest.utf8Value(row.uuid);
                if (byTime) {
                    manifest.key("updated_at");
                    manifest.value(row.updatedAt);
                } else {
                    manifest.key("hlc");
                    manifest.utf8Value(row.hlc);
                }
                manifest.key("h");
                manifest.utf8Value(row.h);
                manifest.endObject();
            },
            expect);
        manifest.endArray();
    }
}

QCoro::Task<ManifestDiff> ManifestDiff::compute(NotesDb &db, const ReceivedManifest &manifest)
{
    ManifestDiff diff;
    std::optional<ManifestRanges::Ranges> only;
    if (const auto named = manifest.head.find("ranges"); named != manifest.head.end() && !named->is_null())
        only = ManifestRanges::rangesFrom(*named);
    for (int k = 0; k < 5; ++k) {
        const SyncKind &kind = SyncKinds::all()[size_t(k)];
        const bool byTime = !kind.hasClock;
        const QList<ReceivedSummary> &received = manifest.summaries[size_t(k)];
        const QSet<ManifestRanges::Range> *ranges = only ? &(*only)[size_t(k)] : nullptr;
        // By uuid, the place of its summary in received: of a uuid sent
        // twice, the last. The keys share the summaries' bytes.
        QHash<QByteArray, qsizetype> remote;
        remote.reserve(received.size());
        for (qsizetype i = 0; i < received.size(); ++i)
            remote.insert(received[i].uuid, i);
        KindDiff &out = diff.m_kinds[size_t(k)];
        PackedTexts &give = out.give;
        QList<bool> held(received.size(), false);
        // Each row is compared on the store's thread while this waits, as
        // it is read. A row both hold in the same version, as most are,
        // costs no copy of its texts.
        const auto compare = [&](const RowFingerprints::SummaryView &row) {
            if (ranges && !ranges->contains(ManifestRanges::rangeOf(row.uuid)))
                return;
            const auto found = remote.constFind(_bytes(row.uuid));
            if (found == remote.cend()) {
                give.append(_bytes(row.uuid));
                return;
            }
            held[*found] = true;
            const ReceivedSummary &theirs = received[*found];
            if (ManifestMatch::sameVersion(row, theirs, byTime))
                return;
            const int order = ManifestMatch::order(row, theirs, byTime);
            if (order > 0)
                give.append(_bytes(row.uuid));
            else if (order < 0)
                out.need.append(_bytes(row.uuid));
        };
        // Only the rows the other device holds too are compared, so only
        // theirs need a fingerprint.
        const auto compared = [&remote](const QString &uuid) { return remote.contains(uuid.toUtf8()); };
        if (!ranges || !ranges->isEmpty())
            co_await RowFingerprints::visitSummaries(db, *kind.table, kind.fingerprint, compare, {}, compared);
        for (const ReceivedSummary &summary : received) {
            const qsizetype place = remote.value(summary.uuid);
            if (!held[place]) {
                held[place] = true;
                out.need.append(summary.uuid);
            }
        }
    }
    co_return diff;
}

QCoro::Task<QStringList> ManifestDiff::missingLocalMedia(NotesDb &db)
{
    QSet<QString> referenced;
    // A co_await inside a range-for's range loses its temporary with g++ 12.
    const QList<QVariantMap> live = co_await SyncRows::liveMediaSources(db);
    for (const QVariantMap &row : live) {
        for (const QString &name : RowVersions::mediaNamesOf(row))
            referenced.insert(name);
    }
    if (referenced.isEmpty())
        co_return QStringList();
    const QSet<QString> present = co_await SyncRows::localMediaNames(db);
    QStringList missing;
    for (const QString &name : std::as_const(referenced)) {
        if (!present.contains(name))
            missing.append(name);
    }
    std::sort(missing.begin(), missing.end());
    co_return missing;
}
