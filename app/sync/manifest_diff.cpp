/*
 * Compares this device's rows with the summaries another device sent, and finds for each kind
 * which rows to give and which to ask for. writeSummaries writes the lists that compute reads on
 * the receiving side, under the same names. compute gathers its result in m_kinds, which
 * writeAnswer turns into the reply. missingLocalMedia lists the files that rows name and the media
 * folders lack, in the form writeAnswer takes as needMedia.
 */
#include "app/sync/manifest_diff.h"

#include "app/data/row_fingerprints.h"
#include "app/data/sync_rows.h"
#include "app/sync/remote_apply.h"
#include "app/sync/row_versions.h"
#include "app/sync/sync_kinds.h"

#include <QHash>
#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;
using WireJson::Json;

namespace {

// One received summary: the clock text (or change time) and fingerprint.
struct Summary {
    // Either hlc or updatedAt is filled, as the kind is compared by clock text or by time; the
    // other keeps its default.
    QString hlc;
    qint64 updatedAt = 0;
    std::optional<QString> h;
};

qint64 _updatedAt(const QVariant &value)
{
    return RowVersions::truncatedNumber(value).value_or(0);
}

} // namespace

// The lists are written as members of an object that the caller has already begun and ends itself.
QCoro::Task<> ManifestDiff::writeSummaries(NotesDb &db, JsonText &manifest)
{
    for (const SyncKind &kind : SyncKinds::all()) {
        // A kind without markSynced is versioned by its change time. compute makes the same
        // choice, and both must agree or the version would be sought under the wrong name.
        const bool byTime = kind.markSynced == nullptr;
        // A co_await inside a range-for's range loses its temporary with g++ 12.
        const QList<RowFingerprints::Summary> rows =
            co_await RowFingerprints::summaries(db, *kind.table, kind.fingerprint);
        manifest.key(kind.rowsKey);
        manifest.beginArray();
        for (const RowFingerprints::Summary &row : rows) {
            manifest.beginObject();
            manifest.key("uuid");
            manifest.value(row.uuid);
            if (byTime) {
                manifest.key("updated_at");
                manifest.value(row.updatedAt);
            } else {
                manifest.key("hlc");
                manifest.value(row.hlc);
            }
            manifest.key("h");
            manifest.value(row.h);
            manifest.endObject();
        }
        manifest.endArray();
    }
}

QCoro::Task<ManifestDiff> ManifestDiff::compute(NotesDb &db, const Json &manifest)
{
    ManifestDiff diff;
    // Every summary is checked before anything is compared.
    std::array<QList<QPair<QString, Summary>>, 5> received;
    for (int k = 0; k < 5; ++k) {
        const SyncKind &kind = SyncKinds::all()[size_t(k)];
        const bool byTime = kind.markSynced == nullptr;
        for (const Json &entry : WireJson::arrayOrEmpty(manifest, kind.rowsKey)) {
            const std::optional<QString> uuid = WireJson::optionalText(entry, "uuid");
            // One bad entry refuses the whole manifest, and this loop runs to its end before the
            // store is read.
            if (!entry.is_object() || !uuid)
                throw WireJson::Invalid(std::string("a summary of ") + kind.rowsKey + " has no uuid");
            Summary summary;
            summary.h = WireJson::optionalText(entry, "h");
            if (byTime)
                summary.updatedAt = entry.contains("updated_at") ? _updatedAt(WireJson::toVariant(entry["updated_at"])) : 0;
            else
                summary.hlc = WireJson::text(entry, "hlc");
            received[size_t(k)].append({*uuid, summary});
        }
    }

    for (int k = 0; k < 5; ++k) {
        const SyncKind &kind = SyncKinds::all()[size_t(k)];
        const bool byTime = kind.markSynced == nullptr;
        QHash<QString, Summary> remote;
        remote.reserve(received[size_t(k)].size());
        // insert replaces, so of two summaries with the same uuid the later one is compared.
        for (const auto &[uuid, summary] : std::as_const(received[size_t(k)]))
            remote.insert(uuid, summary);
        // Only the rows the other device holds too are compared, so only
        // theirs need a fingerprint.
        QSet<QString> compared;
        compared.reserve(remote.size());
        for (auto it = remote.cbegin(); it != remote.cend(); ++it)
            compared.insert(it.key());
        const QList<RowFingerprints::Summary> rows =
            co_await RowFingerprints::summaries(db, *kind.table, kind.fingerprint, std::move(compared));
        // The reference stays good across the co_awaits below because diff lives in the
        // coroutine's frame.
        KindDiff &out = diff.m_kinds[size_t(k)];
        QStringList give;
        QSet<QString> local;
        local.reserve(rows.size());
        for (const RowFingerprints::Summary &row : rows) {
            local.insert(row.uuid);
            const auto found = remote.constFind(row.uuid);
            // With rows a and b here and b and c there, a is given unseen, b is compared, and c is
            // found missing by the loop after this one.
            if (found == remote.cend()) {
                give.append(row.uuid);
                continue;
            }
            const int order =
                byTime ? RowVersions::compareAnnotationVersions(row.updatedAt, row.h, found->updatedAt, found->h)
                       : RowVersions::compareVersions(row.hlc, row.h, found->hlc, found->h);
            // A positive order means that our row is the newer and is given, a negative one that
            // theirs is needed. At 0 the two are alike and the row goes into neither list.
            if (order > 0)
                give.append(row.uuid);
            else if (order < 0)
                out.need.append(row.uuid);
        }
        // Walking the received list instead of the hash keeps the sender's order. A uuid sent
        // twice is needed once, since the first pass over it adds it to local.
        for (const auto &[uuid, summary] : std::as_const(received[size_t(k)])) {
            if (!local.contains(uuid)) {
                local.insert(uuid);
                out.need.append(uuid);
            }
        }
        // Whole rows are read only now, for the uuids to give; the comparison needed no more than
        // summaries.
        out.give = co_await RowFingerprints::rows(db, *kind.table, give, kind.fingerprint);
        // Notes alone are changed into the form in which they are sent.
        if (k == SyncKinds::Notes)
            out.give = co_await RemoteApply::notesAsSent(db, std::move(out.give));
    }
    co_return diff;
}

// Like writeSummaries, this adds members to an object the caller has open. Each kind writes both
// its lists even when they are empty, and need_media follows those of the notes.
void ManifestDiff::writeAnswer(JsonText &answer, const QStringList &needMedia) const
{
    for (int k = 0; k < 5; ++k) {
        const SyncKind &kind = SyncKinds::all()[size_t(k)];
        const KindDiff &lists = m_kinds[size_t(k)];
        answer.key(kind.giveKey);
        answer.beginArray();
        for (const QVariantMap &row : lists.give)
            answer.rowObject(row, kind.wireKeys());
        answer.endArray();
        answer.key(kind.needKey);
        answer.beginArray();
        for (const QString &uuid : lists.need)
            answer.value(uuid);
        answer.endArray();
        if (k == SyncKinds::Notes) {
            answer.key("need_media");
            answer.beginArray();
            for (const QString &name : needMedia)
                answer.value(name);
            answer.endArray();
        }
    }
}

QCoro::Task<QStringList> ManifestDiff::missingLocalMedia(NotesDb &db)
{
    // A set, so that a file named by several rows is looked up and asked for once.
    QSet<QString> referenced;
    // A co_await inside a range-for's range loses its temporary with g++ 12.
    const QList<QVariantMap> live = co_await SyncRows::liveMediaSources(db);
    for (const QVariantMap &row : live) {
        for (const QString &name : RowVersions::mediaNamesOf(row))
            referenced.insert(name);
    }
    // With nothing referenced the folder listing is spared.
    if (referenced.isEmpty())
        co_return QStringList();
    const QSet<QString> present = co_await SyncRows::localMediaNames(db);
    QStringList missing;
    for (const QString &name : std::as_const(referenced)) {
        if (!present.contains(name))
            missing.append(name);
    }
    // A QSet has no fixed order; sorting gives the same list for the same missing files.
    std::sort(missing.begin(), missing.end());
    co_return missing;
}
