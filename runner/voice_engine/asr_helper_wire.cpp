/*
 * Packs and unpacks the fixed-size message headers by hand, one 32-bit little-endian field at a
 * time, so neither struct padding nor the host's byte order reaches the stream. Each decoder reads
 * at its encoder's offsets; a field moved in one must move in the other.
 */
#include "runner/voice_engine/asr_helper_wire.h"

#include "runner/voice_engine/little_endian.h"

std::array<char, kAsrRequestHeaderSize> encodeAsrRequestHeader(const AsrRequestHeader &header)
{
    std::array<char, kAsrRequestHeaderSize> bytes;
    writeLE32(header.rate, bytes.data());
    writeLE32(header.languageBytes, bytes.data() + 4);
    writeLE32(header.pcmBytes, bytes.data() + 8);
    return bytes;
}

std::array<char, kAsrReplyHeaderSize> encodeAsrReplyHeader(const AsrReplyHeader &header)
{
    std::array<char, kAsrReplyHeaderSize> bytes;
    writeLE32(int32_t(header.status), bytes.data());
    writeLE32(header.textBytes, bytes.data() + 4);
    return bytes;
}

bool decodeAsrRequestHeader(const char *bytes, AsrRequestHeader *header)
{
    header->rate = readLE32(bytes);
    header->languageBytes = readLE32(bytes + 4);
    header->pcmBytes = readLE32(bytes + 8);
    // The engine is the helper's parent; its pieces are bounded where they
    // come in (TolvinAsr::maxSamples).
    return header->languageBytes >= 0 && header->pcmBytes >= 0;
}

bool decodeAsrReplyHeader(const char *bytes, AsrReplyHeader *header)
{
    const int32_t status = readLE32(bytes);
    // Compared as a plain number before the cast, so a damaged value such as 3 or -1 is refused
    // without becoming an AsrReplyStatus, and `header` is left as it was.
    if (status < int32_t(AsrReplyStatus::Text) || status > int32_t(AsrReplyStatus::OutOfMemory))
        return false;
    header->status = AsrReplyStatus(status);
    header->textBytes = readLE32(bytes + 4);
    return header->textBytes >= 0 && header->textBytes <= kAsrWireMaxText;
}
