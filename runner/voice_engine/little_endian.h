#pragma once

#include <cstdint>

// Signed little-endian numbers in byte buffers, as the engine's audio and its
// helper's wire carry them. Plain C++: the recognition helper links no Qt.

inline int32_t readLE32(const char *at)
{
    const auto *b = reinterpret_cast<const unsigned char *>(at);
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

inline int16_t readLE16(const char *at)
{
    const auto *b = reinterpret_cast<const unsigned char *>(at);
    return int16_t(uint16_t(b[0] | b[1] << 8));
}

inline void writeLE32(int32_t value, char *at)
{
    const auto bits = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        at[i] = char((bits >> (8 * i)) & 0xff);
}
