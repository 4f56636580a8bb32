#pragma once

#include "app/sync/pairing/peer.h"

#include <QList>
#include <QString>

// The other device's address as the user types it into the pairing dialog:
// "host" or "host:port". The text after the last ":" is the port only when
// that ":" is not the first character and the rest reads as a whole number;
// otherwise the whole text is the host and the port the sync service's 47821.
struct PairAddress {
    static constexpr int defaultPort = 47821;

    QString host;
    int port = defaultPort;

    // text is taken as it is; the dialog trims it first.
    static PairAddress parse(const QString &text);

    friend bool operator==(const PairAddress &, const PairAddress &) = default;
};

// The four-digit verification code with single spaces between its
// characters ("4 8 2 7"), as both screens show it.
QString spacedCode(const QString &code);

// The address under a found device's name: its host, with the port after it
// when that is not the sync service's usual one or when another listed device
// shares the host (two libraries on one computer), so no two rows read alike.
QString shownPeerAddress(const Peer &peer, const QList<Peer> &listed);
