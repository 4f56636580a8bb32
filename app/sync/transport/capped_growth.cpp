/*
 * Reserves room ahead of an append, leaving the append and enforcement of the cap to the caller.
 */
#include "app/sync/transport/capped_growth.h"

namespace {

constexpr qsizetype smallBytes = 1024 * 1024;

} // namespace

void makeRoomWithinCap(QByteArray &bytes, qsizetype more, qint64 cap)
{
    const qsizetype needed = bytes.size() + more;
    if (needed <= bytes.capacity() || needed <= smallBytes)
        return;
    // When needed exceeds cap, needed wins, so the append still fits.
    bytes.reserve(qsizetype(std::max<qint64>(cap, needed)));
}
