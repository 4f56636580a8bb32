/*
 * Settles, for one row received from a peer, whether it replaces the row stored here under the
 * same uuid, and writes it if so. Clock-ordered kinds share _decide, which gets its store access
 * and fingerprint as function pointers in a ClockKind; _applyClockKind then adds the plain write.
 * Notes call _decide too but write for themselves, because a copy of the local row may have to be
 * stored in between. Annotations go a separate way, ordered by their updated_at number.
 */
#include "app/sync/remote_apply.h"

#include "app/data/hlc.h"
#include "app/data/notes_db.h"
#include "app/data/row_values.h"
#include "app/data/sync_rows.h"
#include "app/sync/row_versions.h"

using namespace Qt::StringLiterals;

namespace RemoteApply {

namespace {

const QString uuidKey = u"uuid"_s;
const QString hlcKey = u"hlc"_s;

using Reader = QCoro::Task<std::optional<QVariantMap>> (*)(NotesDb &, QString);
using Writer = QCoro::Task<> (*)(NotesDb &, QVariantMap);
using Fingerprint = QString (*)(const QVariantMap &);

// How one clock-ordered kind is read, written and fingerprinted.
struct ClockKind {
    Reader read;
    Writer write;
    Fingerprint fingerprint;
};

// The decision shared by every clock-ordered kind: the local row (none when
// the peer's row is new here) and whether the peer's copy wins.
struct Decision {
    bool valid = false;
    std::optional<QVariantMap> local;
    bool remoteWins = false;
    bool tie = false;
};

// Holds db and row by reference across suspensions, so the caller has to keep both alive until the
// task is done. The callers here own row in their coroutine frame and await at once.
QCoro::Task<Decision> _decide(NotesDb &db, const QVariantMap &row, ClockKind kind)
{
    Decision decision;
    const QString uuid = RowValues::text(row, uuidKey);
    const QString remoteHlc = RowValues::text(row, hlcKey);
    const std::optional<Hlc> remoteClock = Hlc::parse(remoteHlc);
    if (uuid.isEmpty() || !remoteClock)
        co_return decision;
    decision.valid = true;
    // The peer's clock is observed even if its row then loses, but only once it has parsed.
    db.observeHlc(remoteHlc);
    decision.local = co_await kind.read(db, uuid);
    if (!decision.local) {
        decision.remoteWins = true;
        co_return decision;
    }
    const QString localHlc = RowValues::text(*decision.local, hlcKey);
    const QString localH = kind.fingerprint(*decision.local);
    const QString remoteH = kind.fingerprint(row);
    const std::optional<Hlc> localClock = Hlc::parse(localHlc);
    // A tie is reported whichever side wins, so it can go along with a written row. A local clock
    // that does not parse never makes a tie.
    decision.tie = localClock && *localClock == *remoteClock && localH != remoteH;
    // Only a result above zero replaces the local row, so a version equal in clock and fingerprint
    // is not written again.
    decision.remoteWins = RowVersions::compareVersions(remoteHlc, remoteH, localHlc, localH) > 0;
    co_return decision;
}

QCoro::Task<ApplyOutcome> _applyClockKind(NotesDb &db, QVariantMap row, ClockKind kind)
{
    const Decision decision = co_await _decide(db, row, kind);
    if (!decision.remoteWins)
        co_return ApplyOutcome{false, false, decision.tie};
    co_await kind.write(db, std::move(row));
    co_return ApplyOutcome{true, false, decision.tie};
}

// The local copy holds edits the peer's copy never saw.
bool _keepsLocalEdit(const QVariantMap &local, const QVariantMap &remote)
{
    // With sync_hlc A, local A and remote B, nothing was edited here since the exchange. With
    // local B and remote C both sides moved on from A, and the checks on kind and deletion decide.
    const QVariant syncHlc = local.value(u"sync_hlc"_s);
    if (RowValues::isAbsent(syncHlc))
        return false;
    const QString synced = syncHlc.toString();
    if (synced == RowValues::text(local, hlcKey) || synced == RowValues::text(remote, hlcKey))
        return false;
    const QString doc = u"doc"_s;
    if (RowValues::text(local, u"kind"_s) != doc && RowValues::text(remote, u"kind"_s) != doc)
        return false;
    return RowValues::isAbsent(local.value(u"deleted_at"_s)) && RowValues::isAbsent(remote.value(u"deleted_at"_s));
}

QCoro::Task<> _upsertNote(NotesDb &db, QVariantMap row)
{
    return SyncRows::upsertRemote(db, std::move(row));
}

} // namespace

QCoro::Task<ApplyOutcome> applyRemote(NotesDb &db, QVariantMap row)
{
    const ClockKind kind{&SyncRows::rowByUuid, &_upsertNote, &RowVersions::rowFingerprint};
    const Decision decision = co_await _decide(db, row, kind);
    if (!decision.remoteWins)
        co_return ApplyOutcome{false, false, decision.tie};
    const bool copy = decision.local && _keepsLocalEdit(*decision.local, row);
    // The clone has to be finished before the upsert replaces the local row. If it throws, the
    // upsert is not reached and the local text is still in place.
    if (copy)
        co_await SyncRows::cloneAsConflict(db, *decision.local);
    co_await SyncRows::upsertRemote(db, std::move(row));
    co_return ApplyOutcome{true, copy, decision.tie};
}

QCoro::Task<ApplyOutcome> applyRemoteProject(NotesDb &db, QVariantMap row)
{
    return _applyClockKind(db, std::move(row),
                           {&SyncRows::projectRowByUuid, &SyncRows::upsertRemoteProject,
                            &RowVersions::projectFingerprint});
}

QCoro::Task<ApplyOutcome> applyRemoteMemoryScene(NotesDb &db, QVariantMap row)
{
    return _applyClockKind(db, std::move(row),
                           {&SyncRows::memorySceneRowByUuid, &SyncRows::upsertRemoteMemoryScene,
                            &RowVersions::memorySceneFingerprint});
}

QCoro::Task<ApplyOutcome> applyRemoteMemoryItem(NotesDb &db, QVariantMap row)
{
    return _applyClockKind(db, std::move(row),
                           {&SyncRows::memoryItemRowByUuid, &SyncRows::upsertRemoteMemoryItem,
                            &RowVersions::memoryItemFingerprint});
}

QCoro::Task<ApplyOutcome> applyRemoteAnnotation(NotesDb &db, QVariantMap row)
{
    const QString uuid = RowValues::text(row, uuidKey);
    if (uuid.isEmpty())
        co_return ApplyOutcome{};
    const qint64 remoteAt = RowVersions::truncatedNumber(row.value(u"updated_at"_s)).value_or(0);
    const std::optional<QVariantMap> local = co_await SyncRows::annotationRowByUuid(db, uuid);
    if (!local) {
        co_await SyncRows::upsertRemoteAnnotation(db, std::move(row));
        co_return ApplyOutcome{true, false, false};
    }
    const qint64 localAt = RowVersions::truncatedNumber(local->value(u"updated_at"_s)).value_or(0);
    const QString remoteH = RowVersions::annotationFingerprint(row);
    const QString localH = RowVersions::annotationFingerprint(*local);
    const bool tie = remoteAt == localAt && remoteH != localH;
    // Local 1000 against remote 1200 writes the peer's row; at 1000 on both sides the fingerprints
    // decide, and full equality keeps the local row.
    if (RowVersions::compareAnnotationVersions(remoteAt, remoteH, localAt, localH) <= 0)
        co_return ApplyOutcome{false, false, tie};
    co_await SyncRows::upsertRemoteAnnotation(db, std::move(row));
    co_return ApplyOutcome{true, false, tie};
}

} // namespace RemoteApply
