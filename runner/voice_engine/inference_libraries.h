#pragma once

#include "runner/voice_engine/speech_library_loader.h"

#include <QString>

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
