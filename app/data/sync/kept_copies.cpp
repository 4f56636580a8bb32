/*
 * Remembers the latest copy kept for each note until it is taken once, and announces every new one
 * by signal.
 */
#include "app/data/sync/kept_copies.h"

KeptCopies &KeptCopies::instance()
{
    static KeptCopies copies;
    return copies;
}

void KeptCopies::record(const QString &noteUuid, const QString &copyUuid, const QString &copyTitle)
{
    // Stored before the signal, so a directly connected slot can already take it.
    m_copyOf.insert(noteUuid, copyUuid);
    Q_EMIT kept(noteUuid, copyUuid, copyTitle);
}

std::optional<QString> KeptCopies::take(const QString &noteUuid)
{
    const auto found = m_copyOf.constFind(noteUuid);
    if (found == m_copyOf.cend())
        return std::nullopt;
    const QString copy = found.value();
    m_copyOf.erase(found);
    return copy;
}
