#pragma once

#include "runner/voice_engine/sherpa_onnx_api.h"

#include <QByteArray>
#include <cstdint>
#include <optional>

struct SherpaOnnxApi;

// One piece of 16-bit little-endian PCM through a built recognizer, in a
// fresh stream destroyed before returning: the recognizer's raw text bytes
// (empty when it gave no result), or nothing when the library gave no
// stream. A trailing odd byte is ignored; an empty `language` sets no stream
// option. The engine calls it in its own process and the check helper in
// its, so both give the same text for the same audio.
std::optional<QByteArray> decodePcmPiece(const SherpaOnnxApi &sherpa, const SherpaOnnxOfflineRecognizer *recognizer,
                                         const QByteArray &pcm, int32_t rate, const QByteArray &language);
