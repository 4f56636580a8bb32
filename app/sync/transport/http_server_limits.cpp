/*
 * Turns a body's length into a deadline, a fixed floor plus transfer time, kept within the range
 * of int.
 */
#include "app/sync/transport/http_server_limits.h"

#include <algorithm>
#include <limits>

int HttpServerLimits::bodyTimeoutMs(qint64 bytes) const
{
    // Whole seconds of transfer are exact enough.
    const qint64 seconds = std::max<qint64>(0, bytes) / std::max<qint64>(1, bodyBytesPerSecond);
    // Capped before multiplying so the product fits 64 bits; 1.5 MiB at the defaults counts as 1
    // s, giving 21000 ms in all.
    const qint64 transferMs = std::min<qint64>(seconds, std::numeric_limits<int>::max()) * 1000;
    return int(std::min<qint64>(qint64(bodyFloorMs) + transferMs, std::numeric_limits<int>::max()));
}
