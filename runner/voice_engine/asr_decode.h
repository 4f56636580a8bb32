#pragma once

#include "runner/voice_engine/sherpa_onnx_api.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct SherpaOnnxApi;

// One piece of 16-bit little-endian PCM through a built recognizer, in a
// fresh stream destroyed before returning: the recognizer's raw text bytes
// (empty when it gave no result), or nothing when the library gave no
// stream. A trailing odd byte is ignored; an empty `language` sets no stream
// option. The engine calls it in its own process and the check helper in
// its, so both give the same text for the same audio. Plain C++: the helper
// links no Qt.
std::optional<std::string> decodePcmPiece(const SherpaOnnxApi &sherpa, const SherpaOnnxOfflineRecognizer *recognizer,
                                          std::string_view pcm, int32_t rate, const std::string &language);
