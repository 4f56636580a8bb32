#pragma once

#include "app/data/sync/trusted_device.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

class NotesDb;

// The devices this device trusts for synchronisation (table peers). A
// removed device stays as a tombstone (removed_at set) that the sync engine
// passes on in the group's member list, until the group's secret changes or
// the group is forgotten.
//
// Pair secrets live in the credential store, one item per peer id; the
// secret column holds the empty text. Every write stores the given secret
// in the item, every read fills it in from there. A secret still found in
// the column (written before secrets moved) is stored as an item at its
// first read, and only then emptied in the table. A device whose secret is
// missing or empty is not paired: peers() and peerById() never return it.
//
// None of these writes stamps: no write hook, no revision change. Database
// and credential-store failures propagate as AppError. Call from the UI
// thread with the store open.
namespace TrustedDevices {

// Paired active devices, oldest pairing first.
QCoro::Task<QList<TrustedDevice>> peers(NotesDb &db);
// The paired active device with that id; nothing for a tombstone, an
// unknown id or a device without a secret.
QCoro::Task<std::optional<TrustedDevice>> peerById(NotesDb &db, QString id);
// Stores the device, replacing any row of its id (a removed device that
// pairs again gets a fresh row). Refuses an empty id or secret.
QCoro::Task<> addPeer(NotesDb &db, TrustedDevice device);
// Marks the device removed at removedAt (default now). When no paired
// active device is left, the sync group is forgotten (clearSyncGroup).
QCoro::Task<> removePeer(NotesDb &db, QString id, std::optional<qint64> removedAt = std::nullopt);
// Records an exchange now; also the host and the name when they are not
// empty. An unknown id changes nothing.
QCoro::Task<> touchPeer(NotesDb &db, QString id, QString host = {}, QString name = {});

// A whole raw peers row (the group's member lists): peer_id text, name,
// secret and last_host text or null, trusted_at a number, last_sync_at and
// removed_at numbers or null. A row with any other value is refused with
// InvalidArgumentError before anything is stored.
QCoro::Task<> upsertPeerRaw(NotesDb &db, QVariantMap row);
// The raw row with that id, tombstone or not, with its secret filled in.
QCoro::Task<std::optional<QVariantMap>> peerRowRaw(NotesDb &db, QString id);
// Every raw row, tombstones included, oldest pairing first.
QCoro::Task<QList<QVariantMap>> allPeerRowsRaw(NotesDb &db);
// Deletes the tombstones and their secrets.
QCoro::Task<> clearPeerTombstones(NotesDb &db);
// The latest exchange with any active device; nothing when none has
// synchronised.
QCoro::Task<std::optional<qint64>> latestSyncAt(NotesDb &db);

// Forgets the sync group: its meta values (group_id, mesh_secret,
// mesh_hlc) and stored group secret, then every peers row, tombstones
// included, with their secrets. Notes keep their clock columns.
QCoro::Task<> clearSyncGroup(NotesDb &db);

} // namespace TrustedDevices
