/*
 * Keeps the trusted devices in two places: the peers table holds everything but the secret, which
 * is a credential store item named after the peer id. Reads go through _rowsWithSecrets, which
 * joins the two; peers and peerById then pass the rows to _pairedDevices, while the raw readers
 * return them as they are, tombstones included. Writes of whole rows go through _writeRow.
 * Database work runs as jobs and the credential store is awaited between them, so an operation
 * touching both is not one transaction and its order of steps matters.
 */
#include "app/data/sync/trusted_devices.h"

#include "app/common/app_error.h"
#include "app/common/clock.h"
#include "app/common/tr.h"
#include "app/data/store/notes_db.h"
#include "app/data/store/row_values.h"
#include "app/data/sync/sync_secrets.h"

using namespace Qt::StringLiterals;

namespace TrustedDevices {

namespace {

const QString peerIdColumn = u"peer_id"_s;
const QString secretColumn = u"secret"_s;

// Since this never returns, callers such as _optionalNumber can use their value right after the
// check without a return of their own.
[[noreturn]] void _refuseRow(const QString &column)
{
    throw InvalidArgumentError(trPair(u"受信任设备的数据无效：%1 缺失或类型不对"_s.arg(column),
                                      u"Invalid trusted-device row: %1 is missing or of the wrong type"_s.arg(column)));
}

QVariant _optionalText(const QVariantMap &row, const QString &column)
{
    const QVariant value = row.value(column);
    if (RowValues::isAbsent(value))
        return {};
    if (!RowValues::isText(value))
        _refuseRow(column);
    return value;
}

// An absent value gives a null variant and leaves the decision to the caller: _storedValues
// refuses it for trusted_at but stores NULL for last_sync_at. A value that is present but not a
// whole number is refused.
QVariant _optionalNumber(const QVariantMap &row, const QString &column)
{
    const QVariant value = row.value(column);
    if (RowValues::isAbsent(value))
        return {};
    const std::optional<qint64> number = RowValues::wholeNumber(value);
    if (!number)
        _refuseRow(column);
    return *number;
}

// The row's values as they are stored: secret empty (it goes to the
// credential store), NULL where the row has nothing.
QVariantList _storedValues(const QVariantMap &row)
{
    const QString id = RowValues::text(row, peerIdColumn);
    if (!RowValues::isText(row.value(peerIdColumn)) || id.isEmpty())
        _refuseRow(peerIdColumn);
    // Called only for its type check. The result is dropped because the secret does not go into
    // the table.
    _optionalText(row, secretColumn);
    const QVariant trustedAt = _optionalNumber(row, u"trusted_at"_s);
    if (trustedAt.isNull())
        _refuseRow(u"trusted_at"_s);
    const QVariant name = _optionalText(row, u"name"_s);
    // The order must match the column list of the INSERT in _writeRow, which binds these by
    // position.
    return {id,
            name.isNull() ? QString() : name.toString(),
            QString(),
            trustedAt,
            _optionalNumber(row, u"last_sync_at"_s),
            _optionalText(row, u"last_host"_s),
            _optionalNumber(row, u"removed_at"_s)};
}

QCoro::Task<> _writeRow(NotesDb &db, QVariantMap row)
{
    // Checked before the first write, so a refused row leaves both the credential store and the
    // table as they were.
    const QVariantList values = _storedValues(row);
    // The secret first: a row is never stored without the secret it names.
    const QString item = SyncSecrets::peerSecretItem(values.first().toString());
    const QString secret = RowValues::text(row, secretColumn);
    // An absent or empty secret makes this call delete the item, so writing a row without a secret
    // also drops the one stored before.
    co_await SyncSecrets::write(item, secret);
    auto job = [values](SqliteConnection &connection) {
        // The row is replaced, not merged: a last_host absent from the given row ends up NULL
        // instead of keeping its old value.
        connection.execute(u"INSERT OR REPLACE INTO peers(peer_id, name, secret, trusted_at, "
                           u"last_sync_at, last_host, removed_at) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                           values);
    };
    co_await db.run(std::move(job));
}

// row with its secret filled in from the credential store. A secret still
// held by the table is stored as an item first and only then emptied in the
// table (unless the row changed meanwhile).
QCoro::Task<QVariantMap> _withSecret(NotesDb &db, QVariantMap row)
{
    const QVariant id = row.value(peerIdColumn);
    if (!RowValues::isText(id))
        co_return row; // reading it as a device reports the fault
    const QString item = SyncSecrets::peerSecretItem(id.toString());
    const QString legacy = RowValues::text(row, secretColumn);
    // An empty column is the normal state after _writeRow; the secret is then read from the store,
    // and stays empty if there is no item.
    if (legacy.isEmpty()) {
        const QString secret = co_await SyncSecrets::read(item);
        row.insert(secretColumn, secret);
        co_return row;
    }
    co_await SyncSecrets::write(item, legacy);
    const QString peerId = id.toString();
    auto job = [peerId, legacy](SqliteConnection &connection) {
        // Matching on the old secret guards the wait for the store: if the column went from "A" to
        // "B" meanwhile, the update finds no row and "B" stays for the next read to move.
        connection.rawUpdate(u"UPDATE peers SET secret = '' WHERE peer_id = ? AND secret = ?"_s, {peerId, legacy});
    };
    co_await db.run(std::move(job));
    // The row still carries the secret it was read with, so the caller gets it filled in on this
    // path too.
    co_return row;
}

// where is SQL text with a placeholder for each entry of args; values from outside belong in args.
QCoro::Task<QList<QVariantMap>> _rowsWithSecrets(NotesDb &db, QString where, QVariantList args)
{
    auto job = [where, args](SqliteConnection &connection) {
        return connection.query(u"peers"_s, {}, where, args, u"trusted_at ASC"_s);
    };
    const SqlRows rows = co_await db.run(std::move(job));
    QList<QVariantMap> filled;
    // The credential store is asked row by row once the database job is done. A failure at any row
    // throws, so no partly filled list is returned.
    for (const SqlRow &row : rows) {
        const QVariantMap withSecret = co_await _withSecret(db, row);
        filled.append(withSecret);
    }
    co_return filled;
}

// The paired devices among rows; a row that cannot be read fails the call.
QList<TrustedDevice> _pairedDevices(const QList<QVariantMap> &rows)
{
    QList<TrustedDevice> devices;
    for (const QVariantMap &row : rows) {
        Result<TrustedDevice> device = TrustedDevice::fromRow(row);
        if (!device)
            throw AppError(device.error().message);
        // An empty secret would sign with an empty key: not paired.
        if (!device->secret.isEmpty())
            devices.append(std::move(device).value());
    }
    return devices;
}

QCoro::Task<> _removeSecrets(QStringList peerIds)
{
    for (const QString &peerId : std::as_const(peerIds)) {
        const QString item = SyncSecrets::peerSecretItem(peerId);
        co_await SyncSecrets::remove(item);
    }
}

// Deletes the rows matching where and yields their ids.
QStringList _deleteRows(SqliteConnection &connection, const QString &where)
{
    QStringList ids;
    for (const SqlRow &row : connection.query(u"peers"_s, {peerIdColumn}, where))
        ids.append(row.value(peerIdColumn).toString());
    connection.remove(u"peers"_s, where);
    return ids;
}

} // namespace

QCoro::Task<QList<TrustedDevice>> peers(NotesDb &db)
{
    const QList<QVariantMap> rows = co_await _rowsWithSecrets(db, u"removed_at IS NULL"_s, QVariantList());
    co_return _pairedDevices(rows);
}

// A removed device and one with an empty secret both come back as none, the same as an unknown id.
QCoro::Task<std::optional<TrustedDevice>> peerById(NotesDb &db, QString id)
{
    QVariantList args;
    args.append(id);
    const QList<QVariantMap> rows = co_await _rowsWithSecrets(db, u"peer_id = ? AND removed_at IS NULL"_s, args);
    const QList<TrustedDevice> devices = _pairedDevices(rows);
    if (devices.isEmpty())
        co_return std::nullopt;
    co_return devices.first();
}

QCoro::Task<> addPeer(NotesDb &db, TrustedDevice device)
{
    // Only this path refuses an empty secret; upsertPeerRaw accepts such a row, and peers then
    // leaves it out.
    if (device.secret.isEmpty()) {
        throw InvalidArgumentError(trPair(u"配对密钥不能为空"_s, u"The pair secret cannot be empty"_s));
    }
    const QVariantMap row = device.toRow();
    co_await _writeRow(db, row);
}

// Marks the row as a tombstone instead of deleting it. The row and its secret item stay until
// clearPeerTombstones or clearSyncGroup deletes them.
QCoro::Task<> removePeer(NotesDb &db, QString id, std::optional<qint64> removedAt)
{
    const qint64 at = removedAt.value_or(Clock::instance().nowMs());
    auto job = [id, at](SqliteConnection &connection) {
        connection.rawUpdate(u"UPDATE peers SET removed_at = ? WHERE peer_id = ?"_s, {at, id});
    };
    co_await db.run(std::move(job));
    // The last device gone ends the group.
    const QList<TrustedDevice> remaining = co_await peers(db);
    // peers counts neither tombstones nor rows with an empty secret. When nothing else is left,
    // clearSyncGroup deletes those rows as well, including the tombstone just written.
    if (remaining.isEmpty())
        co_await clearSyncGroup(db);
}

QCoro::Task<> touchPeer(NotesDb &db, QString id, QString host, QString name)
{
    const qint64 now = Clock::instance().nowMs();
    auto job = [id, host, name, now](SqliteConnection &connection) {
        // Text and args grow together, so each placeholder meets its value. With a host and no
        // name this becomes "SET last_sync_at = ?, last_host = ? WHERE peer_id = ?" with now,
        // host, id. An empty host or name keeps the stored one.
        QString sql = u"UPDATE peers SET last_sync_at = ?"_s;
        QVariantList args{now};
        if (!host.isEmpty()) {
            sql += u", last_host = ?"_s;
            args.append(host);
        }
        if (!name.isEmpty()) {
            sql += u", name = ?"_s;
            args.append(name);
        }
        sql += u" WHERE peer_id = ?"_s;
        args.append(id);
        // When a peer was last seen is written again at the next exchange:
        // an exchange that changed nothing waits for no disk flush.
        connection.inUnflushedTransaction([&] { connection.rawUpdate(sql, args); });
    };
    co_await db.run(std::move(job));
}

QCoro::Task<> upsertPeerRaw(NotesDb &db, QVariantMap row)
{
    co_await _writeRow(db, row);
}

// Unlike peerById, this also finds tombstones and rows whose secret is empty.
QCoro::Task<std::optional<QVariantMap>> peerRowRaw(NotesDb &db, QString id)
{
    QVariantList args;
    args.append(id);
    const QList<QVariantMap> rows = co_await _rowsWithSecrets(db, u"peer_id = ?"_s, args);
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first();
}

QCoro::Task<QList<QVariantMap>> allPeerRowsRaw(NotesDb &db)
{
    const QList<QVariantMap> rows = co_await _rowsWithSecrets(db, QString(), QVariantList());
    co_return rows;
}

QCoro::Task<> clearPeerTombstones(NotesDb &db)
{
    auto job = [](SqliteConnection &connection) { return _deleteRows(connection, u"removed_at IS NOT NULL"_s); };
    const QStringList removed = co_await db.run(std::move(job));
    // The items go after the rows, using the ids the job returned, because nothing in the table
    // names them any more.
    co_await _removeSecrets(removed);
}

QCoro::Task<std::optional<qint64>> latestSyncAt(NotesDb &db)
{
    auto job = [](SqliteConnection &connection) {
        // MAX skips NULL, so devices that never synced do not count: 100, NULL and 300 give 300.
        // With no matching device SQL still returns one row, holding NULL.
        const SqlRows rows =
            connection.rawQuery(u"SELECT MAX(last_sync_at) AS m FROM peers WHERE removed_at IS NULL"_s);
        return rows.isEmpty() ? std::optional<qint64>() : RowValues::integer(rows.first().value(u"m"_s));
    };
    const std::optional<qint64> latest = co_await db.run(std::move(job));
    co_return latest;
}

QCoro::Task<> clearSyncGroup(NotesDb &db)
{
    auto forgetGroup = [](SqliteConnection &connection) {
        // mesh_secret is included because an older row may still be there; left behind, its next
        // read through metaGet would move it into the credential store again.
        connection.remove(u"meta"_s, u"key IN ('group_id', 'mesh_secret', 'mesh_hlc')"_s);
    };
    co_await db.run(std::move(forgetGroup));
    const QString groupItem = SyncSecrets::groupSecretItem();
    co_await SyncSecrets::remove(groupItem);
    // The empty condition matches every row, so tombstones go too.
    auto forgetPeers = [](SqliteConnection &connection) { return _deleteRows(connection, QString()); };
    const QStringList removed = co_await db.run(std::move(forgetPeers));
    co_await _removeSecrets(removed);
}

} // namespace TrustedDevices
