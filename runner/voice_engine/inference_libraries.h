#pragma once

#include "runner/voice_engine/onnx_runtime_api.h"
#include "runner/voice_engine/sherpa_onnx_api.h"

#include <QString>

// The sherpa-onnx functions the engine calls, taken from the loaded library.
struct SherpaOnnxApi {
    decltype(&SherpaOnnxCreateOfflineRecognizer) CreateOfflineRecognizer = nullptr;
    decltype(&SherpaOnnxDestroyOfflineRecognizer) DestroyOfflineRecognizer = nullptr;
    decltype(&SherpaOnnxCreateOfflineStream) CreateOfflineStream = nullptr;
    decltype(&SherpaOnnxDestroyOfflineStream) DestroyOfflineStream = nullptr;
    decltype(&SherpaOnnxOfflineStreamSetOption) OfflineStreamSetOption = nullptr;
    decltype(&SherpaOnnxAcceptWaveformOffline) AcceptWaveformOffline = nullptr;
    decltype(&SherpaOnnxDecodeOfflineStream) DecodeOfflineStream = nullptr;
    decltype(&SherpaOnnxGetOfflineStreamResult) GetOfflineStreamResult = nullptr;
    decltype(&SherpaOnnxDestroyOfflineRecognizerResult) DestroyOfflineRecognizerResult = nullptr;
};

// The speech libraries, ONNX Runtime and sherpa-onnx, which lie beside the
// program. They are loaded the first time speech is used rather than linked
// to the program: mapping and linking them would cost every start about
// 1.5 ms, and most starts never speak. Safe to call from any thread; the
// libraries stay loaded for the life of the process.
namespace InferenceLibraries {

// The sherpa-onnx functions, or null when the libraries cannot be loaded.
const SherpaOnnxApi *sherpa();
// The runtime's entry point, or null likewise.
const OrtApiBase *ortApiBase();
// Why loading failed; empty when it did not.
QString loadError();

} // namespace InferenceLibraries
