#pragma once

#include "runner/voice_engine/sherpa_onnx_api.h"

struct SherpaOnnxApi;

// The helper's side of asr_helper_wire.h: announces the built recognizer on
// `out`, then answers each piece read from `in` until the engine closes it.
// Answers the helper's exit code: kAsrCheckBuilds when the engine let go,
// kAsrCheckUsage when the stream broke off inside a request or made no sense.
int serveRecognition(const SherpaOnnxApi &sherpa, const SherpaOnnxOfflineRecognizer *recognizer, int in, int out);
