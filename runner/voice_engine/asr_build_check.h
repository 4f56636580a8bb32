#pragma once

#include <QString>
#include <cstdint>

// sherpa-onnx ends the whole process (abort or exit) when a model file exists
// but is not a network it can use; it only returns null for missing files.
// So before the engine builds a recognizer in the program, a small helper
// program (tessaline-asr-check, installed beside it) builds one from the same
// folder with the same configuration. When the helper dies, the set is bad
// and the program never touches it.
//
// That costs a second model load, paid once per set: asr_check_memory.h
// remembers the sets that built (measured by bench_engine).

// The helper's file name; it lives in the same folder as the program.
inline constexpr const char *kAsrCheckProgramName = "tessaline-asr-check";

// Exit codes of the helper.
inline constexpr int kAsrCheckBuilds = 0;
inline constexpr int kAsrCheckRefused = 1;
inline constexpr int kAsrCheckUsage = 2;

// Runs the helper at `program` on the folder. Answers an empty text when the
// recognizer builds, else the failure message for the "loadAsr" reply.
QString checkAsrBuildsInHelper(const QString &program, const QString &folder, int32_t threads);

// The message when the library refuses the set (or dies on it).
QString asrCreateFailedMessage();
