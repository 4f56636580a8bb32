#include "runner/voice_engine/asr_helper_wire.h"

#include "runner/voice_engine/engine_values.h"

#include <QtEndian>

namespace {

QByteArray encodeNumbers(std::initializer_list<int32_t> numbers)
{
    QByteArray bytes(qsizetype(numbers.size()) * 4, Qt::Uninitialized);
    char *at = bytes.data();
    for (const int32_t number : numbers) {
        qToLittleEndian<int32_t>(number, at);
        at += 4;
    }
    return bytes;
}

} // namespace

QByteArray encodeAsrRequestHeader(const AsrRequestHeader &header)
{
    return encodeNumbers({header.rate, header.languageBytes, header.pcmBytes});
}

QByteArray encodeAsrReplyHeader(const AsrReplyHeader &header)
{
    return encodeNumbers({int32_t(header.status), header.textBytes});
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
    if (status < int32_t(AsrReplyStatus::Text) || status > int32_t(AsrReplyStatus::OutOfMemory))
        return false;
    header->status = AsrReplyStatus(status);
    header->textBytes = readLE32(bytes + 4);
    return header->textBytes >= 0 && header->textBytes <= kAsrWireMaxText;
}
