#pragma once

#include "app/common/result.h"

#include <QString>
#include <QVariantMap>
#include <optional>

// A device this device trusts for synchronisation: one active row of table
// peers, with the pair secret that signs the requests between the two.
// An empty secret means the pair is not usable: such a device is never
// handed out as trusted (see TrustedDevices).
struct TrustedDevice {
    QString id;                       // the peer's device id, 16 hex digits
    QString name;                     // shown for the device
    QString secret;                   // the pair's shared secret (Base64)
    qint64 trustedAt = 0;             // ms when the pairing was made
    std::optional<qint64> lastSyncAt; // ms of the last completed exchange
    QString lastHost;                 // network address last used; empty for none
    std::optional<qint64> removedAt;  // set for a removed device (a tombstone)

    // The device of a raw peers row. Fails when peer_id or secret is not
    // text; other columns fall back to empty values.
    static Result<TrustedDevice> fromRow(const QVariantMap &row);
    // The raw peers row: its seven columns, NULL for what is not set.
    QVariantMap toRow() const;

    friend bool operator==(const TrustedDevice &, const TrustedDevice &) = default;
};
