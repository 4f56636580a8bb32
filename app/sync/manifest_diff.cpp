#include "app/sync/manifest_diff.h"

#include "app/data/row_values.h"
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

const QString uuidKey = u"uuid"_s;
const QString hlcKey = u"hlc"_s;
const QString updatedAtKey = u"updated_at"_s;

// One received summary: the clock text (or change time) and fingerprint.
struct Summary {
    QString hlc;
    qint64 updatedAt = 0;
    std::optional<QString> h;
};

qint64 _updatedAt(const QVariantMap &row)
{
    return RowVersions::truncatedNumber(row.value(updatedAtKey)).value_or(0);
}

} // namespace

QCoro::Task<> ManifestDiff::writeSummaries(NotesDb &db, Json &manifest)
{
    for (const SyncKind &kind : SyncKinds::all()) {
        const bool byTime = kind.markSynced == nullptr;
        Json list = Json::array();
        // A co_await inside a range-for's range loses its temporary with g++ 12.
        const QList<QVariantMap> rows = co_await kind.allRows(db);
        for (const QVariantMap &row : rows) {
            Json entry = Json::object();
            entry["uuid"] = RowValues::text(row, uuidKey).toStdString();
            if (byTime)
                entry["updated_at"] = _updatedAt(row);
            else
                entry["hlc"] = RowValues::text(row, hlcKey).toStdString();
            entry["h"] = kind.fingerprint(row).toStdString();
            list.push_back(std::move(entry));
        }
        manifest[kind.rowsKey] = std::move(list);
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
            if (!entry.is_object() || !uuid)
                throw WireJson::Invalid(std::string("a summary of ") + kind.rowsKey + " has no uuid");
            Summary summary;
            summary.h = WireJson::optionalText(entry, "h");
            if (byTime)
                summary.updatedAt = entry.contains("updated_at")
                                        ? RowVersions::truncatedNumber(WireJson::toVariant(entry["updated_at"])).value_or(0)
                                        : 0;
            else
                summary.hlc = WireJson::text(entry, "hlc");
            received[size_t(k)].append({*uuid, summary});
        }
    }

    for (int k = 0; k < 5; ++k) {
        const SyncKind &kind = SyncKinds::all()[size_t(k)];
        const bool byTime = kind.markSynced == nullptr;
        QHash<QString, Summary> remote;
        for (const auto &[uuid, summary] : std::as_const(received[size_t(k)]))
            remote.insert(uuid, summary);
        KindDiff &out = diff.m_kinds[size_t(k)];
        QList<QVariantMap> rows = co_await kind.allRows(db);
        QSet<QString> local;
        for (const QVariantMap &row : std::as_const(rows)) {
            const QString uuid = RowValues::text(row, uuidKey);
            local.insert(uuid);
            const auto found = remote.constFind(uuid);
            if (found == remote.cend()) {
                out.give.append(row);
                continue;
            }
            const QString h = kind.fingerprint(row);
            const int order = byTime ? RowVersions::compareAnnotationVersions(_updatedAt(row), h,
                                                                              found->updatedAt, found->h)
                                     : RowVersions::compareVersions(RowValues::text(row, hlcKey), h, found->hlc,
                                                                    found->h);
            if (order > 0)
                out.give.append(row);
            else if (order < 0)
                out.need.append(uuid);
        }
        for (const auto &[uuid, summary] : std::as_const(received[size_t(k)])) {
            if (!local.contains(uuid)) {
                local.insert(uuid);
                out.need.append(uuid);
            }
        }
        if (k == SyncKinds::Notes) {
            out.give = co_await RemoteApply::notesAsSent(db, std::move(out.give));
            diff.m_localNotes = std::move(rows);
        }
    }
    co_return diff;
}

void ManifestDiff::writeAnswer(Json &answer, const QStringList &needMedia) const
{
    for (int k = 0; k < 5; ++k) {
        const SyncKind &kind = SyncKinds::all()[size_t(k)];
        const KindDiff &lists = m_kinds[size_t(k)];
        Json give = Json::array();
        for (const QVariantMap &row : lists.give)
            give.push_back(WireJson::rowObject(row, kind.wireKeys()));
        Json need = Json::array();
        for (const QString &uuid : lists.need)
            need.push_back(uuid.toStdString());
        answer[kind.giveKey] = std::move(give);
        answer[kind.needKey] = std::move(need);
        if (k == SyncKinds::Notes) {
            Json media = Json::array();
            for (const QString &name : needMedia)
                media.push_back(name.toStdString());
            answer["need_media"] = std::move(media);
        }
    }
}

QCoro::Task<QStringList> ManifestDiff::missingLocalMedia(NotesDb &db, QList<QVariantMap> rows)
{
    QSet<QString> referenced;
    for (const QVariantMap &row : std::as_const(rows)) {
        if (!RowValues::isAbsent(row.value(u"deleted_at"_s)))
            continue;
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
