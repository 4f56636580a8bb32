/*
 * Converts between a raw peers row and a TrustedDevice. Reading insists only on text for peer_id
 * and secret and returns an Error instead of throwing; writing gives a map with all seven columns.
 */
#include "app/data/sync/trusted_device.h"

#include "app/common/tr.h"
#include "app/data/store/row_values.h"

using namespace Qt::StringLiterals;

namespace {

Error _unreadable(const QString &column)
{
    return Error{u"bad-row"_s,
                 trPair(u"无法读取受信任设备：%1 缺失或类型不对"_s.arg(column),
                        u"Cannot read a trusted device: %1 is missing or of the wrong type"_s.arg(column))};
}

// Only an unset value becomes NULL; a time of 0 stays 0.
QVariant _orNull(const std::optional<qint64> &value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

Result<TrustedDevice> TrustedDevice::fromRow(const QVariantMap &row)
{
    const QVariant id = row.value(u"peer_id"_s);
    if (!RowValues::isText(id))
        return _unreadable(u"peer_id"_s);
    // Only the type is checked here. An empty secret passes, and _pairedDevices later leaves such
    // a device out.
    const QVariant secret = row.value(u"secret"_s);
    if (!RowValues::isText(secret))
        return _unreadable(u"secret"_s);
    TrustedDevice device;
    device.id = id.toString();
    device.name = RowValues::text(row, u"name"_s);
    device.secret = secret.toString();
    device.trustedAt = RowValues::integer(row.value(u"trusted_at"_s)).value_or(0);
    device.lastSyncAt = RowValues::integer(row.value(u"last_sync_at"_s));
    device.lastHost = RowValues::text(row, u"last_host"_s);
    device.removedAt = RowValues::integer(row.value(u"removed_at"_s));
    return device;
}

QVariantMap TrustedDevice::toRow() const
{
    QVariantMap row;
    row.insert(u"peer_id"_s, id);
    row.insert(u"name"_s, name);
    row.insert(u"secret"_s, secret);
    row.insert(u"trusted_at"_s, trustedAt);
    row.insert(u"last_sync_at"_s, _orNull(lastSyncAt));
    // No host is stored as NULL, which fromRow reads back as empty text, so a device survives the
    // round trip unchanged.
    row.insert(u"last_host"_s, lastHost.isEmpty() ? QVariant() : QVariant(lastHost));
    row.insert(u"removed_at"_s, _orNull(removedAt));
    return row;
}
