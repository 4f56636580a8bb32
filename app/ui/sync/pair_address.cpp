/*
 * Turns typed text into a host and port, and turns codes and peers into text for the screen. parse
 * starts with the whole text as host and splits it only once the tail has passed both checks, so
 * "nas:5000" becomes "nas" and 5000. No function here keeps state.
 */
#include "app/ui/sync/pair_address.h"

#include <QStringList>

#include <algorithm>

PairAddress PairAddress::parse(const QString &text)
{
    PairAddress address{text, defaultPort};
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return address;
    const QString tail = text.mid(colon + 1);
    bool isNumber = !tail.isEmpty();
    for (const QChar c : tail)
        isNumber = isNumber && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    // toInt leaves this false when the digits overflow an int; the text then stays whole.
    bool fits = false;
    const int port = isNumber ? tail.toInt(&fits) : 0;
    if (!isNumber || !fits)
        return address;
    address.host = text.left(colon);
    address.port = port;
    return address;
}

QString spacedCode(const QString &code)
{
    QStringList characters;
    for (const QChar c : code)
        characters << QString(c);
    return characters.join(QLatin1Char(' '));
}

QString shownPeerAddress(const Peer &peer, const QList<Peer> &listed)
{
    // A listed peer matches itself once, so only a second match means a shared host.
    const bool hostShared = std::count_if(listed.begin(), listed.end(),
                                          [&](const Peer &other) { return other.host == peer.host; }) > 1;
    if (peer.port == PairAddress::defaultPort && !hostShared)
        return peer.host;
    // An IPv6 address keeps its colons apart from the port's.
    const QString host = peer.host.contains(u':') ? u'[' + peer.host + u']' : peer.host;
    return host + u':' + QString::number(peer.port);
}
