#include "app/sync/exchange/remote_apply.h"

#include "app/data/store/hlc.h"
#include "app/data/notes/note_lineage.h"
#include "app/data/store/notes_db.h"
#include "app/data/sync/kept_copies.h"
#include "app/data/sync/peer_row_values.h"
#include "app/data/store/row_values.h"
#include "app/data/sync/sync_batch.h"
#include "app/data/sync/sync_rows.h"
#include "app/sync/exchange/row_versions.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace RemoteApply {

namespace {

const QString uuidKey = u"uuid"_s;
const QString hlcKey = u"hlc"_s;
const QString updatedAtKey = u"updated_at"_s;

struct Decision {
    bool remoteWins = false;
    bool tie = false;
};

// Clock-ordered kinds; local is none when the peer's row is new here.
Decision _byClock(const QVariantMap &row, const Hlc &remoteClock, const QVariantMap *local, const SyncKind &kind)
{
    if (!local)
        return {true, false};
    const QString remoteHlc = RowValues::text(row, hlcKey);
    const QString localHlc = RowValues::text(*local, hlcKey);
    const QString localH = kind.fingerprint(*local);
    const QString remoteH = kind.fingerprint(row);
    const std::optional<Hlc> localClock = Hlc::parse(localHlc);
    const bool tie = localClock && *localClock == remoteClock && localH != remoteH;
    return {RowVersions::compareVersions(remoteHlc, remoteH, localHlc, localH) > 0, tie};
}

qint64 _changeTime(const QVariantMap &row)
{
    return RowVersions::truncatedNumber(row.value(updatedAtKey)).value_or(0);
}

Decision _byTime(const QVariantMap &row, const QVariantMap *local)
{
    if (!local)
        return {true, false};
    const qint64 remoteAt = _changeTime(row);
    const qint64 localAt = _changeTime(*local);
    const QString remoteH = RowVersions::annotationFingerprint(row);
    const QString localH = RowVersions::annotationFingerprint(*local);
    const bool tie = remoteAt == localAt && remoteH != localH;
    return {RowVersions::compareAnnotationVersions(remoteAt, remoteH, localAt, localH) > 0, tie};
}

// The local copy is an edit of this device that the peer's version was not
// made from, so taking the peer's version would lose it. Whether the edit
// has been sent to some device meanwhile does not matter: that device may
// have passed it on, or been overwritten without keeping it, before the
// peer's version came along. The peer's row names the version it was
// edited from as its "sync_hlc"; when that is not the local version (or
// unknown), the edit is kept.
bool _keepsLocalEdit(const QVariantMap &local, const QVariantMap &remote)
{
    if (!local.value(SyncBatch::ownEditKey).toBool())
        return false;
    const QString doc = u"doc"_s;
    if (RowValues::text(local, u"kind"_s) != doc && RowValues::text(remote, u"kind"_s) != doc)
        return false;
    if (!RowValues::isAbsent(local.value(u"deleted_at"_s)) || !RowValues::isAbsent(remote.value(u"deleted_at"_s)))
        return false;
    const QVariant base = remote.value(u"sync_hlc"_s);
    return !RowValues::isText(base) || base.toString() != RowValues::text(local, hlcKey);
}

// The uuid of a row that can be applied at all; empty otherwise.
QString _applicableUuid(const QVariantMap &row, bool byTime)
{
    const QString uuid = RowValues::text(row, uuidKey);
    if (uuid.isEmpty() || byTime || Hlc::parse(RowValues::text(row, hlcKey)))
        return uuid;
    return QString();
}

// One kind's rows decided against the local copies: the writes, and for
// each write the place of its row.
struct KindWrites {
    SyncBatch::TableWrites writes;
    QList<qsizetype> rowOf;
};

KindWrites _decideKind(NotesDb &db, SyncKinds::Index index, const QList<QVariantMap> &rows,
                       QHash<QString, QVariantMap> local, QList<ApplyOutcome> &outcomes)
{
    const SyncKind &kind = SyncKinds::of(index);
    const bool byTime = !kind.hasClock;
    KindWrites out;
    out.writes.table = *kind.table;
    out.writes.fingerprint = kind.fingerprint;
    // The uuids that come more than once: only a row that a later one of
    // its uuid meets needs to stand in for the local copy.
    QSet<QString> seen;
    QSet<QString> repeated;
    for (const QVariantMap &row : rows) {
        const QString uuid = RowValues::text(row, uuidKey);
        if (seen.contains(uuid))
            repeated.insert(uuid);
        seen.insert(uuid);
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariantMap &row = rows[i];
        const QString uuid = _applicableUuid(row, byTime);
        if (uuid.isEmpty())
            continue;
        const auto found = local.constFind(uuid);
        const QVariantMap *localRow = found == local.cend() ? nullptr : &*found;
        Decision decision;
        if (byTime) {
            decision = _byTime(row, localRow);
        } else {
            const QString remoteHlc = RowValues::text(row, hlcKey);
            db.observeHlc(remoteHlc);
            decision = _byClock(row, *Hlc::parse(remoteHlc), localRow, kind);
        }
        outcomes[i].tie = decision.tie;
        if (!decision.remoteWins)
            continue;
        SyncBatch::RowWrite write;
        write.row = row;
        if (localRow) {
            write.replacedVersion = byTime ? QVariant(_changeTime(*localRow)) : localRow->value(hlcKey);
            if (index == SyncKinds::Notes && _keepsLocalEdit(*localRow, row))
                write.conflictCopy = SyncRows::conflictCopy(db, *localRow);
        }
        // A later row of the same uuid meets this one as stored: a peer's
        // version, no edit of this device.
        if (repeated.contains(uuid)) {
            QVariantMap stored = row;
            if (!byTime)
                stored.insert(u"sync_hlc"_s, row.value(hlcKey));
            stored.remove(SyncBatch::ownEditKey);
            local.insert(uuid, stored);
        }
        out.writes.writes.append(std::move(write));
        out.rowOf.append(i);
    }
    return out;
}

} // namespace

QCoro::Task<QList<QVariantMap>> notesAsSent(NotesDb &db, QList<QVariantMap> notes)
{
    if (notes.isEmpty())
        co_return notes;
    const QHash<QString, QString> bases = co_await NoteLineage::exchangedBases(db);
    co_return notesAsSent(bases, std::move(notes));
}

QList<QVariantMap> notesAsSent(const QHash<QString, QString> &bases, QList<QVariantMap> notes)
{
    if (bases.isEmpty())
        return notes;
    for (QVariantMap &row : notes) {
        const auto base = bases.constFind(RowValues::text(row, uuidKey));
        if (base != bases.cend() && RowValues::text(row, u"sync_hlc"_s) == RowValues::text(row, hlcKey))
            row.insert(u"sync_hlc"_s, *base);
    }
    return notes;
}

QCoro::Task<Outcomes> applyReceived(NotesDb &db, SyncKinds::RowsByKind received)
{
    // A malformed uuid refuses the whole batch before any of its rows is
    // read against the store or moves the clock.
    for (const SyncKinds::Index index : SyncKinds::applyOrder) {
        for (const QVariantMap &row : received[index]) {
            if (const QString uuid = RowValues::text(row, uuidKey); !uuid.isEmpty())
                PeerRowValues::checkUuid(*SyncKinds::of(index).table, uuid);
        }
    }
    Outcomes outcomes;
    QList<SyncKinds::Index> kinds;
    QList<KindWrites> decided;
    for (const SyncKinds::Index index : SyncKinds::applyOrder) {
        const QList<QVariantMap> &rows = received[index];
        outcomes[index].resize(rows.size());
        if (rows.isEmpty())
            continue;
        const bool byTime = !SyncKinds::of(index).hasClock;
        QStringList uuids;
        for (const QVariantMap &row : rows) {
            if (const QString uuid = _applicableUuid(row, byTime); !uuid.isEmpty())
                uuids.append(uuid);
        }
        QHash<QString, QVariantMap> local = co_await SyncBatch::localRows(db, *SyncKinds::of(index).table, uuids);
        kinds.append(index);
        decided.append(_decideKind(db, index, rows, std::move(local), outcomes[index]));
    }

    QList<SyncBatch::TableWrites> batch;
    for (const KindWrites &kind : std::as_const(decided))
        batch.append(kind.writes);
    const QList<QList<bool>> written = co_await SyncBatch::write(db, batch);
    for (qsizetype k = 0; k < kinds.size(); ++k) {
        const KindWrites &kind = decided[k];
        for (qsizetype w = 0; w < kind.rowOf.size(); ++w) {
            ApplyOutcome &outcome = outcomes[kinds[k]][kind.rowOf[w]];
            outcome.applied = written[k][w];
            const SyncBatch::RowWrite &write = kind.writes.writes[w];
            outcome.conflictCopy = outcome.applied && write.conflictCopy.has_value();
            if (outcome.conflictCopy) {
                KeptCopies::instance().record(RowValues::text(write.row, uuidKey),
                                              RowValues::text(*write.conflictCopy, uuidKey),
                                              RowValues::text(*write.conflictCopy, u"title"_s));
            }
        }
    }
    co_return outcomes;
}

} // namespace RemoteApply
