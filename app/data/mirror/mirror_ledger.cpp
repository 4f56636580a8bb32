/*
 * Keeps the record of written notes in step with its index by name group, and gives Space
 * listings, text hashes and the time zone in forms that a later run can compare.
 */
#include "app/data/mirror/mirror_ledger.h"

#include <algorithm>
#include <ctime>

void MirrorLedger::setNote(qint64 id, std::optional<NoteFile> file)
{
    // The old group is read from notes before that entry changes; otherwise a renamed note would
    // stay indexed under its former group too.
    if (const auto old = notes.constFind(id); old != notes.cend())
        groups.remove(old->group, id);
    if (!file) {
        notes.remove(id);
        return;
    }
    groups.insert(file->group, id);
    notes.insert(id, std::move(*file));
}

void MirrorLedger::setListed(qint64 id, std::optional<Listed> entry)
{
    if (entry)
        listed.insert(id, std::move(*entry));
    else
        listed.remove(id);
}

QList<qint64> MirrorLedger::listedIn(const QString &space) const
{
    QList<qint64> ids;
    for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
        if (it->space == space)
            ids.append(it.key());
    }
    // Hash order is arbitrary, so the row id settles ties and equal contents list identically.
    std::sort(ids.begin(), ids.end(), [this](qint64 a, qint64 b) {
        const Listed &x = *listed.constFind(a);
        const Listed &y = *listed.constFind(b);
        if (x.pinned != y.pinned)
            return x.pinned;
        if (x.createdAt != y.createdAt)
            return x.createdAt > y.createdAt;
        return a < b;
    });
    return ids;
}

size_t MirrorLedger::hashOf(QByteArrayView bytes)
{
    return qHash(bytes, size_t(0x6d6972726f72));
}

QByteArray MirrorLedger::currentZone()
{
    tzset();
    // Central European time, for example, gives "CET/CEST/-3600", the seconds counted west of UTC.
    return QByteArray(tzname[0]) + '/' + QByteArray(tzname[1]) + '/' + QByteArray::number(qint64(timezone));
}
