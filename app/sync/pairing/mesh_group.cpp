/*
 * Keeps a group's shared secret, the clock text that versions it, and the member list in step with
 * what other devices report. ensureSecret returns the stored secret or makes one; reconcile
 * chooses between the stored and a received secret, and turns to ensureSecret when none came.
 * exportMembers writes the entries that mergeMembers reads, in which a removed device can stay
 * with its removal time so that the removal spreads too. mergeMembers derives pair secrets from
 * the group secret it is given, so that must be the one the devices agreed on.
 */
#include "app/sync/pairing/mesh_group.h"

#include "app/common/clock.h"
#include "app/data/store/ids.h"
#include "app/data/store/notes_db.h"
#include "app/data/store/row_values.h"
#include "app/data/sync/sync_rows.h"
#include "app/data/sync/trusted_devices.h"
#include "app/sync/transport/request_signing.h"
#include "app/sync/exchange/row_versions.h"

using namespace Qt::StringLiterals;
using WireJson::Json;

namespace {

const QString secretKey = u"mesh_secret"_s;
const QString hlcKey = u"mesh_hlc"_s;

// Makes an empty text count as absent, so that callers have one case to test.
std::optional<QString> _nonEmpty(std::optional<QString> text)
{
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

std::optional<qint64> _number(const QVariant &value)
{
    return RowVersions::truncatedNumber(value);
}

// A member entry's number as an integer, fraction dropped.
std::optional<qint64> _entryNumber(const Json &entry, const char *key)
{
    const auto found = entry.find(key);
    if (found == entry.end() || !found->is_number())
        return std::nullopt;
    return RowVersions::truncatedNumber(WireJson::toVariant(*found));
}

QString _trimmedText(const Json &entry, const char *key)
{
    return WireJson::text(entry, key).trimmed();
}

} // namespace

MeshGroup::MeshGroup(NotesDb &db, QString ownId)
    : m_db(db)
    , m_ownId(std::move(ownId))
{
}

QCoro::Task<QString> MeshGroup::secret()
{
    co_return(co_await SyncRows::metaGet(m_db, secretKey)).value_or(QString());
}

QCoro::Task<MeshSecret> MeshGroup::ensureSecret()
{
    const QString secret = co_await this->secret();
    const QString hlc = (co_await SyncRows::metaGet(m_db, hlcKey)).value_or(QString());
    if (!secret.isEmpty()) {
        // The first field is true when this call set or replaced the stored secret. Here the
        // secret stays and at most its missing clock text is added, so it is false.
        if (!hlc.isEmpty())
            co_return MeshSecret{false, hlc, secret};
        const QString issued = m_db.issueSyncHlc();
        co_await SyncRows::metaSet(m_db, hlcKey, issued);
        co_return MeshSecret{false, issued, secret};
    }
    const QString fresh = newSecret();
    const QString issued = m_db.issueSyncHlc();
    // If only this first write takes place, the next call finds a secret without a clock text and
    // issues one.
    co_await SyncRows::metaSet(m_db, secretKey, fresh);
    co_await SyncRows::metaSet(m_db, hlcKey, issued);
    co_return MeshSecret{true, issued, fresh};
}

// The arguments are taken by value because a coroutine outlives its call's temporaries; references
// could dangle after the first co_await.
QCoro::Task<MeshSecret> MeshGroup::reconcile(std::optional<QString> remoteSecret, std::optional<QString> remoteHlc)
{
    remoteSecret = _nonEmpty(std::move(remoteSecret));
    remoteHlc = _nonEmpty(std::move(remoteHlc));
    const QString local = co_await secret();
    const QString localHlc = (co_await SyncRows::metaGet(m_db, hlcKey)).value_or(QString());
    if (!remoteSecret)
        co_return co_await ensureSecret();

    // With no secret of its own, the device takes the received one without comparing versions, and
    // keeps its clock text so that both sides hold the same version.
    if (local.isEmpty()) {
        const QString hlc = remoteHlc.value_or(m_db.issueSyncHlc());
        m_db.observeHlc(hlc);
        co_await SyncRows::metaSet(m_db, secretKey, *remoteSecret);
        co_await SyncRows::metaSet(m_db, hlcKey, hlc);
        co_return MeshSecret{true, hlc, *remoteSecret};
    }
    if (remoteHlc)
        m_db.observeHlc(*remoteHlc);
    // Equal secrets need no choice. An existing local clock text is kept even if the received one
    // differs; only a missing one is filled in.
    if (local == *remoteSecret) {
        if (!localHlc.isEmpty())
            co_return MeshSecret{false, localHlc, local};
        const QString hlc = remoteHlc.value_or(m_db.issueSyncHlc());
        co_await SyncRows::metaSet(m_db, hlcKey, hlc);
        co_return MeshSecret{false, hlc, local};
    }
    // Reached only when the two secrets differ. The peer tombstones go whichever secret wins.
    co_await TrustedDevices::clearPeerTombstones(m_db);
    // The secret takes the place a row's fingerprint has in this comparison, next to the clock
    // text. A missing remote clock text is compared as an empty one.
    if (RowVersions::compareVersions(localHlc, local, remoteHlc.value_or(QString()), *remoteSecret) < 0) {
        const QString hlc = remoteHlc.value_or(m_db.issueSyncHlc());
        co_await SyncRows::metaSet(m_db, secretKey, *remoteSecret);
        co_await SyncRows::metaSet(m_db, hlcKey, hlc);
        co_return MeshSecret{true, hlc, *remoteSecret};
    }
    co_return MeshSecret{false, localHlc.isEmpty() ? m_db.issueSyncHlc() : localHlc, local};
}

QCoro::Task<Json> MeshGroup::exportMembers(bool activeOnly)
{
    Json members = Json::array();
    const QList<QVariantMap> rows = co_await TrustedDevices::allPeerRowsRaw(m_db);
    for (const QVariantMap &row : rows) {
        const QVariant removed = row.value(u"removed_at"_s);
        // A row with a removal time is left out here even if it was trusted again later; the times
        // are not compared.
        if (activeOnly && !RowValues::isAbsent(removed))
            continue;
        Json entry = Json::object();
        entry["peer_id"] = RowValues::text(row, u"peer_id"_s).toStdString();
        entry["name"] = RowValues::text(row, u"name"_s).toStdString();
        entry["trusted_at"] = _number(row.value(u"trusted_at"_s)).value_or(0);
        // A removal time that is no number is sent as null, whereas a trusted time that is none is
        // sent as 0.
        entry["removed_at"] = WireJson::fromVariant(_number(removed) ? QVariant(*_number(removed)) : QVariant());
        const QVariant host = row.value(u"last_host"_s);
        entry["last_host"] = RowValues::isAbsent(host) ? Json(nullptr) : Json(host.toString().toStdString());
        members.push_back(std::move(entry));
    }
    co_return members;
}

// Both arguments are copies held in the coroutine's frame, since the loop suspends at the store
// while it walks entries.
QCoro::Task<bool> MeshGroup::mergeMembers(QString groupSecret, Json entries)
{
    const qint64 now = Clock::instance().nowMs();
    bool membershipChanged = false;
    bool nameFilled = false;
    if (!entries.is_array())
        co_return false;
    for (const Json &entry : entries) {
        if (!entry.is_object())
            continue;
        const QString id = _trimmedText(entry, "peer_id");
        // Other devices list this one among their members; skipping its id keeps it from becoming
        // its own peer.
        if (id.isEmpty() || id == m_ownId)
            continue;
        const QString name = _trimmedText(entry, "name");
        const qint64 trusted = _entryNumber(entry, "trusted_at").value_or(0);
        const std::optional<qint64> removed = _entryNumber(entry, "removed_at");
        const QString host = _trimmedText(entry, "last_host");
        const QVariant hostValue = host.isEmpty() ? QVariant() : QVariant(host);

        // Read anew for each entry, so a second entry for the same id is merged with what the
        // first one stored.
        std::optional<QVariantMap> local = co_await TrustedDevices::peerRowRaw(m_db, id);
        // An unknown member is stored even if it is already removed, so that the removal is kept,
        // but only one without a removal time counts as a change. A trusted time below 1 is
        // replaced by the present.
        if (!local) {
            QVariantMap row{{u"peer_id"_s, id},
                            {u"name"_s, name},
                            {u"secret"_s, RequestSigning::derivePairSecret(groupSecret, m_ownId, id)},
                            {u"trusted_at"_s, trusted >= 1 ? trusted : now},
                            {u"last_sync_at"_s, QVariant()},
                            {u"last_host"_s, hostValue},
                            {u"removed_at"_s, removed ? QVariant(*removed) : QVariant()}};
            co_await TrustedDevices::upsertPeerRaw(m_db, std::move(row));
            if (!removed)
                membershipChanged = true;
            continue;
        }
        QVariantMap row = *local;
        const qint64 localTrusted = _number(row.value(u"trusted_at"_s)).value_or(0);
        const std::optional<qint64> localRemoved = _number(row.value(u"removed_at"_s));
        // A removal holds if it is no older than the trust, so a tie counts as removed. The stamp
        // below is the later of the two times: trusted 100 and removed 150 is removed at 150,
        // while trusted 200 and removed 150 is active at 200.
        const bool remoteSaysRemoved = removed && *removed >= trusted;
        const bool localSaysRemoved = localRemoved && *localRemoved >= localTrusted;
        const qint64 remoteStamp = std::max(trusted, removed.value_or(trusted));
        const qint64 localStamp = std::max(localTrusted, localRemoved.value_or(localTrusted));
        const QString localHost = RowValues::text(row, u"last_host"_s);

        // Only a strictly newer stamp changes the membership. A local row trusted at 100 yields to
        // a removal at 150, and a later entry trusted at 200 brings it back through the next
        // branch; equal stamps leave it as it is.
        if (remoteStamp > localStamp && remoteSaysRemoved && !localSaysRemoved) {
            // The rest of the row stays, so the trusted time remains to be compared with this one
            // in later merges.
            row.insert(u"removed_at"_s, *removed);
            co_await TrustedDevices::upsertPeerRaw(m_db, std::move(row));
            membershipChanged = true;
        } else if (remoteStamp > localStamp && !remoteSaysRemoved && localSaysRemoved) {
            if (!name.isEmpty())
                row.insert(u"name"_s, name);
            // The pair secret is derived again, because the one in the removed row may come from
            // another group secret.
            row.insert(u"secret"_s, RequestSigning::derivePairSecret(groupSecret, m_ownId, id));
            row.insert(u"trusted_at"_s, trusted);
            row.insert(u"removed_at"_s, QVariant());
            if (localHost.isEmpty())
                row.insert(u"last_host"_s, hostValue);
            co_await TrustedDevices::upsertPeerRaw(m_db, std::move(row));
            membershipChanged = true;
        } else if (!localSaysRemoved) {
            // Here the local row is active and no newer removal came. Name and host only fill
            // gaps: what this device already has wins over what the entry says.
            const QString localName = RowValues::text(row, u"name"_s);
            const QString newName = localName.isEmpty() && !name.isEmpty() ? name : localName;
            const QString newHost = localHost.isEmpty() ? host : localHost;
            if (newName != localName || newHost != localHost) {
                row.insert(u"name"_s, newName);
                row.insert(u"last_host"_s, newHost.isEmpty() ? QVariant() : QVariant(newHost));
                co_await TrustedDevices::upsertPeerRaw(m_db, std::move(row));
                // A new host is stored but not reported, while a filled name makes the result true
                // just as a changed membership does.
                if (newName != localName)
                    nameFilled = true;
            }
        }
    }
    co_return membershipChanged || nameFilled;
}

QCoro::Task<QList<TrustedDevice>> MeshGroup::normalizedActivePeers()
{
    QList<TrustedDevice> active = co_await TrustedDevices::peers(m_db);
    // This read can also write: once no peer is left, the sync group is cleared with it.
    if (active.isEmpty())
        co_await TrustedDevices::clearSyncGroup(m_db);
    co_return active;
}
