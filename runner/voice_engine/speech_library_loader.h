#pragma once

#include "runner/voice_engine/onnx_runtime_api.h"
#include "runner/voice_engine/sherpa_onnx_api.h"

#include <string>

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

// The speech libraries, ONNX Runtime and sherpa-onnx, opened from one
// folder. Plain C++, so that the recognition helper, which links no Qt, opens
// them as the engine does (inference_libraries.h).
struct SpeechLibraries {
    SherpaOnnxApi sherpa;
    const OrtApiBase *ortBase = nullptr;
    // Why opening failed (the loader's own words); empty when it did not.
    std::string error;
};

// Opens the runtime, then sherpa-onnx, from `folder`. They stay loaded for
// the life of the process.
SpeechLibraries loadSpeechLibraries(const std::string &folder);

// The folder of the running program, whichever program links the engine;
// empty when it cannot be told.
std::string runningProgramFolder();
