#pragma once

#include <QString>

// The verdict of one quick sync with the reachable trusted devices.
struct QuickSyncResult {
    // At least one device synced.
    bool ok = false;
    // A summary or the first error, in the interface language, ready to show.
    QString message{};
    // No trusted device at all: the caller offers pairing instead of the message.
    bool noPeers = false;
};
