#pragma once

#include "app/sync/pairing/peer.h"

#include <QString>
#include <qcoro/qcorotask.h>

class SyncEngine;

// The asking side of pairing: sends this device's id, name and the code
// shown on both screens to the other device, waits for the user there (up
// to 65 s), stores the new trusted device and joins its group. When this
// device already had trusted devices, an exchange with the new one follows
// at once.
namespace PairingClient {

// The new device's display name (its host when it has none). Throws
// AppError with a text to show.
QCoro::Task<QString> requestPair(SyncEngine &engine, Peer peer, QString code);

} // namespace PairingClient
