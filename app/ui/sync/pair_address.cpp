#include "app/ui/sync/pair_address.h"

#include <QStringList>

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
