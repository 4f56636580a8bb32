#pragma once

#include "app/data/sync/trusted_device.h"
#include "app/sync/exchange/wire_json.h"

#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class NotesDb;

// A group secret and its clock text, with whether the call created or
// changed it.
struct MeshSecret {
    bool changed = false;
    QString hlc;
    QString secret;
};

// The sync group as this device keeps it: one group secret shared by every
// member (from which any two members derive their pair secret) and the list
// of members, passed on in pairing answers and manifests. Competing group
// secrets are settled by clock text, then secret text, so every device picks
// the same one on its own.
class MeshGroup {
public:
    MeshGroup(NotesDb &db, QString ownId);

    // The stored group secret; empty when there is none.
    QCoro::Task<QString> secret();
    // The stored group secret, made now when missing (changed = created).
    QCoro::Task<MeshSecret> ensureSecret();
    // Settles the local group secret against a peer's (either may be
    // absent; empty counts as absent). changed = the local secret changed.
    QCoro::Task<MeshSecret> reconcile(std::optional<QString> remoteSecret, std::optional<QString> remoteHlc);
    // Every peers row as a member entry, oldest pairing first; tombstones
    // only unless activeOnly. Secrets never leave.
    QCoro::Task<WireJson::Json> exportMembers(bool activeOnly = false);
    // Takes a peer's member list in; true when membership changed or a
    // missing name was learnt.
    QCoro::Task<bool> mergeMembers(QString groupSecret, WireJson::Json entries);
    // The active trusted devices; when there is none the group is forgotten.
    QCoro::Task<QList<TrustedDevice>> normalizedActivePeers();

private:
    NotesDb &m_db;
    QString m_ownId;
};
