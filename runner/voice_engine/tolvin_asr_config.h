#pragma once

#include "runner/voice_engine/sherpa_onnx_api.h"

#include <cstdint>
#include <string>

// The recognizer configuration for a Qwen3-ASR folder (its path as the file
// system spells it), with the texts it points to. Not copyable: the
// configuration points into its own members. Plain C++: the recognition
// helper links no Qt.
class TolvinAsrConfig {
public:
    TolvinAsrConfig(const std::string &folder, int32_t threads);
    TolvinAsrConfig(const TolvinAsrConfig &) = delete;
    TolvinAsrConfig &operator=(const TolvinAsrConfig &) = delete;

    const SherpaOnnxOfflineRecognizerConfig *get() const { return &m_config; }

private:
    std::string m_convFrontend;
    std::string m_encoder;
    std::string m_decoder;
    std::string m_tokenizer;
    SherpaOnnxOfflineRecognizerConfig m_config{};
};
