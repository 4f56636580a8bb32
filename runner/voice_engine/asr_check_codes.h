#pragma once

// The names and exit codes the engine and its recognition helper share.
// Plain C++: the helper links no Qt (see asr_build_check.h).

// The helper's file name; it lives in the same folder as the program.
inline constexpr const char *kAsrCheckProgramName = "tessaline-asr-check";

// Exit codes of the helper.
inline constexpr int kAsrCheckBuilds = 0;
inline constexpr int kAsrCheckRefused = 1;
inline constexpr int kAsrCheckUsage = 2;
