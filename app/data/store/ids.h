#pragma once

#include <QString>

// Identifiers and fingerprints. Random values come from the system's secure
// random source.

// This device's id: 16 lower-case hex digits.
QString newDeviceId();

// A random (version 4) uuid, "xxxxxxxx-xxxx-4xxx-[89ab]xxx-xxxxxxxxxxxx".
QString newUuidV4();

// A name-based uuid (version 5 layout over SHA-256 of the UTF-8 text): equal
// texts give equal ids on every device.
QString deterministicUuid(const QString &text);

// Whether id has the shape of a row's identity: 1 to 64 ASCII letters,
// digits, "-" and "_". That holds the uuids made here and by peers
// (8-4-4-4-12 hex) and the ids the paper page gives annotations
// ("hl_1714000000000_k3j9x2"), and keeps out anything that could change
// what a line of text, a file name or a header says: spaces, line breaks,
// control and bidi characters, quotes, colons, slashes.
bool isWellFormedUuid(const QString &id);

// The sync group's id for its shared secret.
QString groupIdOf(const QString &secret);

// 32 random bytes in standard Base64 with padding (44 characters).
QString newSecret();

// A content fingerprint: the length in UTF-16 code units, "-", and a 32-bit
// FNV-1a hash over those code units (low byte first) as 8 hex digits.
QString stableHash(const QString &text);
