#pragma once

#include <QtGlobal>

// What an HttpServer allows its clients. A deadline runs from the first
// byte of a request's head, or from the start of its body, to its end; bytes
// arriving on the way never restart it, so a client that trickles a byte at
// a time is closed as surely as one that sends nothing.
struct HttpServerLimits {
    // A new connection that sends no byte of its first request within this
    // is closed: clients send at once, so only one holding a slot waits.
    int firstByteTimeoutMs = 4000;
    // A connection that sends nothing while its next request is awaited (or,
    // after its last answer, while it is expected to close) is closed.
    int idleTimeoutMs = 30000;
    // From a request's first byte until its head is complete.
    int headTimeoutMs = 10000;
    // A body must be in within this floor plus its length (its cap when the
    // length is not declared) at bodyBytesPerSecond: 84 s for a 64 MiB body,
    // 170 s for a 150 MiB clipped video, 220 s for a 200 MiB media file.
    int bodyFloorMs = 20000;
    qint64 bodyBytesPerSecond = 1024 * 1024;
    // Connections open at once, in all and from one address. A new one
    // beyond either cap takes the place of the longest-idle connection
    // (of its own address, for that cap) that never authenticated a
    // request, so idle clients cannot hold the service; only when every
    // connection has authenticated is the new one answered
    // 503 {"error": "busy"} and closed.
    int maxConnections = 64;
    int maxConnectionsPerAddress = 16;
    // Bytes held at once, over all connections, for requests whose sender is
    // not yet known: heads until the handler admits them, and the bodies of
    // requests it admits without authenticating their sender. A request that
    // would hold more is answered 503 {"error": "busy"}.
    qint64 unauthenticatedBytes = 16LL * 1024 * 1024;

    // The deadline of a body of bytes (a declared length or a cap).
    int bodyTimeoutMs(qint64 bytes) const;
};
