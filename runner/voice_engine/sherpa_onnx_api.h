#pragma once

// Our own declarations of the part of the sherpa-onnx C API the recognizer
// uses (library 1.13.8, x86_64 Linux). The library ships no header we use:
// the layout below was checked against the binary, and the static_asserts at
// the end hold it in place. Only the members we set are named; the model
// families we never configure are kept as opaque, zero-filled bytes. The
// functions give their types to SherpaOnnxApi (speech_library_loader.h), which
// is how they are called: the program does not link the library.

#include <cstddef>
#include <cstdint>

extern "C" {

struct SherpaOnnxOfflineRecognizer;
struct SherpaOnnxOfflineStream;

struct SherpaOnnxFeatureConfig {
    int32_t sample_rate;
    int32_t feature_dim;
};

struct SherpaOnnxQwen3AsrModelConfig {
    const char *conv_frontend;
    const char *encoder;
    const char *decoder;
    const char *tokenizer; // a folder holding vocab.json, merges.txt, tokenizer_config.json
    int32_t max_total_len;
    int32_t max_new_tokens;
    float temperature;
    float top_p;
    int32_t seed;
    const char *hotwords;
};

struct SherpaOnnxOfflineModelConfig {
    unsigned char leading_families[96]; // transducer, paraformer, nemo_ctc, whisper, tdnn
    const char *tokens;
    int32_t num_threads;
    int32_t debug;
    const char *provider;
    const char *model_type;
    const char *modeling_unit;
    const char *bpe_vocab;
    const char *telespeech_ctc;
    unsigned char middle_families[256]; // sense_voice … fire_red_asr_ctc
    SherpaOnnxQwen3AsrModelConfig qwen3_asr;
    unsigned char trailing_families[32]; // cohere_transcribe
};

struct SherpaOnnxOfflineLmConfig {
    const char *model;
    float scale;
};

struct SherpaOnnxHomophoneReplacerConfig {
    const char *dict_dir;
    const char *lexicon;
    const char *rule_fsts;
};

struct SherpaOnnxOfflineRecognizerConfig {
    SherpaOnnxFeatureConfig feat_config;
    SherpaOnnxOfflineModelConfig model_config;
    SherpaOnnxOfflineLmConfig lm_config;
    const char *decoding_method;
    int32_t max_active_paths;
    const char *hotwords_file;
    float hotwords_score;
    const char *rule_fsts;
    const char *rule_fars;
    float blank_penalty;
    SherpaOnnxHomophoneReplacerConfig hr;
};

// Allocated by the library; we only ever read `text`, its first member.
struct SherpaOnnxOfflineRecognizerResult {
    const char *text;
};

// Null when the configuration is refused (a missing file and the like).
// Beware: a file that exists but is not a usable network ends the process.
const SherpaOnnxOfflineRecognizer *SherpaOnnxCreateOfflineRecognizer(const SherpaOnnxOfflineRecognizerConfig *config);
void SherpaOnnxDestroyOfflineRecognizer(const SherpaOnnxOfflineRecognizer *recognizer);

const SherpaOnnxOfflineStream *SherpaOnnxCreateOfflineStream(const SherpaOnnxOfflineRecognizer *recognizer);
void SherpaOnnxDestroyOfflineStream(const SherpaOnnxOfflineStream *stream);
void SherpaOnnxOfflineStreamSetOption(const SherpaOnnxOfflineStream *stream, const char *key, const char *value);
void SherpaOnnxAcceptWaveformOffline(const SherpaOnnxOfflineStream *stream, int32_t sample_rate, const float *samples,
                                     int32_t n);
void SherpaOnnxDecodeOfflineStream(const SherpaOnnxOfflineRecognizer *recognizer,
                                   const SherpaOnnxOfflineStream *stream);

const SherpaOnnxOfflineRecognizerResult *SherpaOnnxGetOfflineStreamResult(const SherpaOnnxOfflineStream *stream);
void SherpaOnnxDestroyOfflineRecognizerResult(const SherpaOnnxOfflineRecognizerResult *result);

} // extern "C"

static_assert(sizeof(void *) == 8, "the layout below is the LP64 one");
static_assert(sizeof(SherpaOnnxFeatureConfig) == 8);
static_assert(sizeof(SherpaOnnxQwen3AsrModelConfig) == 64);
static_assert(offsetof(SherpaOnnxQwen3AsrModelConfig, max_total_len) == 32);
static_assert(offsetof(SherpaOnnxQwen3AsrModelConfig, seed) == 48);
static_assert(offsetof(SherpaOnnxQwen3AsrModelConfig, hotwords) == 56);
static_assert(sizeof(SherpaOnnxOfflineModelConfig) == 504);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, tokens) == 96);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, num_threads) == 104);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, provider) == 112);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, telespeech_ctc) == 144);
static_assert(offsetof(SherpaOnnxOfflineModelConfig, qwen3_asr) == 408);
static_assert(sizeof(SherpaOnnxOfflineLmConfig) == 16);
static_assert(sizeof(SherpaOnnxHomophoneReplacerConfig) == 24);
static_assert(sizeof(SherpaOnnxOfflineRecognizerConfig) == 608);
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, model_config) == 8);
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, model_config.num_threads) == 112);
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, model_config.qwen3_asr) == 416);
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, model_config.qwen3_asr.temperature) == 456);
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, lm_config) == 512);
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, decoding_method) == 528);
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, max_active_paths) == 536);
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, hotwords_file) == 544);
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, blank_penalty) == 576);
static_assert(offsetof(SherpaOnnxOfflineRecognizerConfig, hr) == 584);
