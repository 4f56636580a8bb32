#pragma once

#include "runner/voice_engine/asr_check_codes.h"
#include "runner/voice_engine/asr_helper_process.h"

#include <QString>
#include <functional>
#include <memory>

// sherpa-onnx ends the whole process (abort or exit) when a model file exists
// but is not a network it can use; it only returns null for missing files.
// So the first time the engine meets a set, a small helper program
// (tessaline-asr-check, installed beside it) builds the recognizer from the
// folder with the same configuration. When the helper dies, the set is bad
// and the program never touches it. When it builds, the helper stays and
// serves recognition (asr_helper_process.h): the check is the load, and the
// set is read once.
//
// asr_check_memory.h remembers the sets that built; from the next start on
// they are built in the program itself (measured by bench_engine).

// What the check made of a set: refused (the message for the "loadAsr"
// reply), built by a helper that now serves it, or, with neither, known to
// build, so the engine builds it in its own process. A helper's success is
// remembered by `rememberVerdict`, which nobody waits for: the engine runs it
// once the load is answered.
struct AsrCheckOutcome {
    QString refusal;
    std::unique_ptr<AsrHelperProcess> helper;
    std::function<void()> rememberVerdict;
};

// The message when the library refuses the set (or dies on it).
QString asrCreateFailedMessage();
