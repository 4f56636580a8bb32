#pragma once

#include <array>
#include <cstdint>

// What the engine and a serving check helper (asr_helper_process.h) say over
// the helper's standard input and output. Numbers are 32-bit little-endian.
//
// Once the recognizer is built the helper writes the one byte
// kAsrHelperReady. Then, for each piece of audio, the engine writes a
// request header (rate, language length, PCM length), the language's UTF-8
// bytes and the 16-bit PCM; the helper answers with a reply header (status,
// text length) and the recognizer's raw text bytes. The engine closing the
// helper's input ends the helper.

inline constexpr char kAsrHelperReady = 'R';
inline constexpr int kAsrRequestHeaderSize = 12;
inline constexpr int kAsrReplyHeaderSize = 8;

// The longest text the engine takes from a helper, far above any real
// transcript: the helper runs a library that might write to the wrong
// stream, and a damaged length must not make the engine allocate gigabytes.
inline constexpr int32_t kAsrWireMaxText = 16 << 20;

// NoStream: the library gave no stream; OutOfMemory: the helper ran out of
// memory on the piece and lives on, as the engine does in its own process.
enum class AsrReplyStatus : int32_t { Text = 0, NoStream = 1, OutOfMemory = 2 };

struct AsrRequestHeader {
    int32_t rate = 0;
    int32_t languageBytes = 0;
    int32_t pcmBytes = 0;
};

struct AsrReplyHeader {
    AsrReplyStatus status = AsrReplyStatus::Text;
    int32_t textBytes = 0;
};

std::array<char, kAsrRequestHeaderSize> encodeAsrRequestHeader(const AsrRequestHeader &header);
std::array<char, kAsrReplyHeaderSize> encodeAsrReplyHeader(const AsrReplyHeader &header);

// The header at `bytes` (of the header's size), or false when a length is
// negative or out of bounds, or the status unknown.
bool decodeAsrRequestHeader(const char *bytes, AsrRequestHeader *header);
bool decodeAsrReplyHeader(const char *bytes, AsrReplyHeader *header);
