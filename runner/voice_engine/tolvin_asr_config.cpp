/*
 * Fills the recognizer configuration from a model folder and a thread count; the paths are built
 * first, because the configuration only borrows their characters.
 */
#include "runner/voice_engine/tolvin_asr_config.h"

TolvinAsrConfig::TolvinAsrConfig(const std::string &folder, int32_t threads)
    : m_convFrontend(folder + "/conv_frontend.onnx")
    , m_encoder(folder + "/encoder.int8.onnx")
    , m_decoder(folder + "/decoder.int8.onnx")
    , m_tokenizer(folder + "/tokenizer")
{
    // Everything not set here stays zero, which leaves the library's default.
    m_config.feat_config.sample_rate = 16000;
    m_config.feat_config.feature_dim = 80;
    m_config.model_config.num_threads = threads;
    SherpaOnnxQwen3AsrModelConfig &qwen = m_config.model_config.qwen3_asr;
    // These pointers hold only while this object lives and its strings stay unchanged. For folder
    // /m the encoder is /m/encoder.int8.onnx.
    qwen.conv_frontend = m_convFrontend.c_str();
    qwen.encoder = m_encoder.c_str();
    qwen.decoder = m_decoder.c_str();
    qwen.tokenizer = m_tokenizer.c_str();
    qwen.max_total_len = 512;
    qwen.max_new_tokens = 512;
    qwen.temperature = 0.0f;
    qwen.top_p = 1.0f;
    qwen.seed = 0;
    m_config.decoding_method = "";
    m_config.max_active_paths = 4;
}
