/*
 * Orders, advances and converts hybrid clock values. tick and merge clamp their inputs and mostly
 * leave the step to next, which handles the carry, while parse refuses a part out of range instead
 * of clamping it.
 */
#include "app/data/store/hlc.h"

#include <QHashFunctions>
#include <QStringView>
#include <algorithm>

namespace {

qint64 bounded(qint64 part)
{
    return std::clamp(part, qint64(0), Hlc::maxPart);
}

bool isWithinBounds(qint64 part)
{
    return part >= 0 && part <= Hlc::maxPart;
}

} // namespace

Hlc::Hlc(qint64 millis, qint64 counter, QString device)
    : m_millis(millis)
    , m_counter(counter)
    , m_device(std::move(device))
{
}

Hlc Hlc::zero(const QString &device)
{
    return Hlc(0, 0, device);
}

std::optional<Hlc> Hlc::parse(const QString &text)
{
    // Split on "-" by position: opening the store parses the clock of every
    // row, and a list of parts would cost three strings each time.
    const qsizetype first = text.indexOf(QLatin1Char('-'));
    // For "5-0003-ab" first is 1 and second is 6, giving 5, 3 and "ab". A leading minus sign
    // counts as a separator too.
    const qsizetype second = first < 0 ? -1 : text.indexOf(QLatin1Char('-'), first + 1);
    if (second < 0 || text.indexOf(QLatin1Char('-'), second + 1) >= 0)
        return std::nullopt;
    const QStringView view(text);
    bool millisOk = false;
    bool counterOk = false;
    const qint64 millis = view.first(first).toLongLong(&millisOk);
    const qint64 counter = view.sliced(first + 1, second - first - 1).toLongLong(&counterOk);
    if (!millisOk || !counterOk || !isWithinBounds(millis) || !isWithinBounds(counter))
        return std::nullopt;
    return Hlc(millis, counter, text.sliced(second + 1));
}

QString Hlc::encode() const
{
    // The device is filled in last, so a "%1" inside it is not taken for a placeholder. Texts do
    // not sort like the values, as millis has no padding: "10-0000-a" sorts before "9-0000-a".
    // Compare with compareTo.
    return QStringLiteral("%1-%2-%3").arg(m_millis).arg(m_counter, 4, 10, QLatin1Char('0')).arg(m_device);
}

int Hlc::compareTo(const Hlc &other) const
{
    if (m_millis != other.m_millis)
        return m_millis < other.m_millis ? -1 : 1;
    if (m_counter != other.m_counter)
        return m_counter < other.m_counter ? -1 : 1;
    const int byDevice = QString::compare(m_device, other.m_device, Qt::CaseSensitive);
    return byDevice < 0 ? -1 : (byDevice > 0 ? 1 : 0);
}

// For example (5, maxPart) becomes (6, 0).
Hlc Hlc::next(qint64 millis, qint64 counter) const
{
    if (counter < maxPart)
        return Hlc(millis, counter + 1, m_device);
    if (millis < maxPart)
        return Hlc(millis + 1, 0, m_device);
    return Hlc(maxPart, maxPart, m_device);
}

// From (100, 3), now = 90 gives (100, 4) and now = 101 gives (101, 0), so a wall clock that runs
// backwards does not lower the value.
Hlc Hlc::tick(qint64 now) const
{
    const qint64 millis = bounded(m_millis);
    if (bounded(now) > millis)
        return Hlc(bounded(now), 0, m_device);
    return next(millis, bounded(m_counter));
}

// Ours (100, 2) and a remote (100, 7) at now = 90 give (100, 8), above both; at now = 101 they
// give (101, 0).
Hlc Hlc::merge(const Hlc &remote, qint64 now) const
{
    const qint64 localMillis = bounded(m_millis);
    const qint64 remoteMillis = bounded(remote.m_millis);
    const qint64 millis = std::max({localMillis, remoteMillis, bounded(now)});
    const bool localHolds = localMillis == millis;
    const bool remoteHolds = remoteMillis == millis;
    if (localHolds && remoteHolds)
        return next(millis, std::max(bounded(m_counter), bounded(remote.m_counter)));
    if (localHolds)
        return next(millis, bounded(m_counter));
    if (remoteHolds)
        return next(millis, bounded(remote.m_counter));
    return Hlc(millis, 0, m_device);
}

// Uses the same three fields as operator==, so equal values hash alike.
size_t qHash(const Hlc &value, size_t seed)
{
    return qHashMulti(seed, value.millis(), value.counter(), value.device());
}
